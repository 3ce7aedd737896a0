#pragma once
// Whole levels from nothing: a room layout (grids of rooms of several sizes, corridors, L and T
// shapes, narrow doorways), bars in the walls between rooms, crowds, greys, keys and locks, searched
// toward a difficulty band and written as level sources. Near-copies (the same decision tree with
// bars renumbered, or the same room graph and numbers) of each other or of given levels are refused.
// Deterministic for a seed whatever the thread count: every attempt has its own random stream and
// the attempts are taken in order.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "level/generate/Explore.h"
#include "level/source/LevelSource.h"

namespace Tarn::LevelGen {

enum class Band { Easy, Medium, Hard, Expert };
std::optional<Band> BandNamed(std::string_view name);
const char* BandName(Band band);

// A band in the explorer's figures (assets/levels/FORMAT.md lists them).
struct BandRange {
    double pSafeMin, pSafeMax;  // pSafe20 in [min, max)
    int shortestMin, shortestMax;
    int deadFirstMovesMin;
    bool greedyLoses;  // the greedy player must not win
    int barsMin, barsMax;
};
BandRange RangeOf(Band band);
bool InBand(const Figures& f, Band band);

// Mechanics a generated level may use.
enum Mechanic : unsigned { kGrey = 1, kCarriedKey = 2, kFloorKey = 4, kOpenBar = 8, kAllMechanics = 15 };
// "grey,key,floorkey,open" or "plain" (none); nullopt for an unknown word.
std::optional<unsigned> MechanicsNamed(std::string_view list);

struct Options {
    Band band = Band::Medium;
    int count = 20;
    uint64_t seed = 1;
    int threads = 0;  // 0: every core
    unsigned mechanics = kAllMechanics;
    std::string prefix;                       // level names: PREFIX<Band>_<seed>_<nn>
    std::vector<LevelSource::Level> against;  // near-copies of these are refused too
    long maxAttempts = 0;                     // 0: 4000 per level asked for
    long maxStates = 60000;                   // positions a level may have (the checks replay them)
    std::function<void(const std::string&)> progress;
};

struct Generated {
    std::string name;
    std::string source;  // the .tarn text; it validates and its solution is the shortest win
    Figures figures;
    uint64_t roomHash = 0;
    long attempt = 0;
};

struct Result {
    std::vector<Generated> levels;  // in attempt order
    long attempts = 0;              // attempts taken in order (the count the result depends on)
    long copies = 0;                // in-band levels refused as near-copies
    long disagreements = 0;         // levels where the explorer disagreed with the checker or the analyzer (refused)
};

Result Generate(const Options& options);

// Near-copy keys of a level: its decision tree and its room graph.
struct CopyKeys {
    uint64_t tree = 0, rooms = 0;
};
CopyKeys KeysOf(const LevelSource::Level& level, long maxStates = 200000);

}  // namespace Tarn::LevelGen
