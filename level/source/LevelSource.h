#pragma once
// Level sources: the designers' text form of a level (a header, an ASCII map, bar and crowd lines;
// see assets/levels/FORMAT.md), its parser with file:line:col errors, the converter into level
// data, and a small player of move lists over the map that checks the stated solution.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "level/ColorHuman.h"
#include "level/LevelDataAsset.h"

namespace Tarn::LevelSource {

struct SourceError : std::runtime_error {
    SourceError(std::string file, int line, int col, const std::string& message);
    std::string file;
    int line, col;
    std::string message;
};

struct Cell {
    int row = 0, col = 0;
    bool operator==(const Cell&) const = default;
};

enum class Dir { North, South, East, West };

struct Bar {
    int number = 0;           // 1-based; also its plug-door number
    std::vector<Cell> cells;  // the passage cells it blocks, in line order
    Dir dir = Dir::East;      // the way it slides from the passage into the wall
    int travel = 0;           // cells
    bool startOpen = false;   // starts slid into the wall
    bool locked = false;
    int line = 0, col = 0;    // of its declaration
};

struct Crowd {
    char letter = 'A';
    ColorHuman color = ColorHuman::Green;
    int count = 0;
    bool keyInside = false;          // carries its key among its humans
    std::optional<Cell> roadKey;     // its key lies on a path
    Cell cell;
    int nodeID = 0;
    int line = 0, col = 0;
};

struct Level {
    std::string file;
    std::string name;
    std::vector<int> solution;
    bool minimal = false;
    std::string notes;
    float cellSize = 1.0f;
    std::vector<std::string> rows;
    int mapLine = 0;  // source line of the first map row
    int mapCol = 0;   // source column of the first map character (1-based)
    std::vector<Bar> bars;       // by number
    std::vector<Crowd> crowds;   // declaration order = crowd list order
    std::vector<std::vector<int>> region;  // per cell: node number (1-based), 0 for none
    int regionCount = 0;
    std::string unchecked;  // why a check of the source was skipped; empty when all were made

    int width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
    int height() const { return static_cast<int>(rows.size()); }
    int TotalHumans() const;
};

// Parses and checks a source; throws SourceError at the first problem.
Level Parse(std::string_view text, const std::string& file);
// Reads a file and parses it (a missing file is an error at 1:1).
Level ParseFile(const std::string& path);

// Level data in the layout described in level/LevelDataAsset.h.
LevelDataAsset Convert(const Level& level);

// Plays a move list (plug-door numbers, 1-based; kUndo for an undo) by the game's rules and
// reports the outcome and the crowd sizes. A tap on a locked bar shakes it and changes nothing;
// an undo takes back the last move that started an encounter (crowds and bars, not keys).
inline constexpr int kUndo = 0;
struct PlayResult {
    enum class Outcome { Playing, Win, Lose, Refused } outcome = Outcome::Playing;
    int movesPlayed = 0;
    std::string message;  // what went wrong, for error messages
    std::vector<ColorHuman> colors;  // per crowd in list order, at the end
    std::vector<int> counts;
};
PlayResult Play(const Level& level, const std::vector<int>& moves);
// Length of the shortest winning move list, searching up to maxMoves; nullopt when none (or when
// too many positions lie within reach: FindShortestWin in LevelAnalysis.h tells the two apart).
std::optional<int> ShortestWin(const Level& level, int maxMoves);
// The shortest wins by the same rules (worked out by the level analyzer): the first one (bars in
// number order), how many move lists of that length win, and how many lose on the way.
struct SolveStats {
    std::vector<int> first;  // empty when nothing wins within maxMoves, or when not solved
    long wins = 0;
    long losses = 0;
    std::string unsolved;  // why the level was not solved (too many positions); empty when it was
};
// Positions the level analyzer visits at most before it gives up (each costs a few hundred bytes).
inline constexpr size_t kMaxPositions = 4000000;
SolveStats SolveLevel(const Level& level, int maxMoves, size_t maxStates = kMaxPositions);
// The level as a graph for the procedural solver: {"listNode", "listEdge", "listPinA", "listPinB"}
// (a node per room, an edge per pair of rooms a bar's passage joins, a pin per bar whose position A
// is its starting end) and the signed crowd value per node (green +, red -; grey and keys are not
// part of that model and count 0). Throws SourceError at the bar when one bar joins more than
// three pairs of rooms.
Json GraphJson(const Level& level);
std::vector<int> NodeNumbers(const Level& level);
// Refuses (SourceError at the key) a floor key the checker cannot decide: one in open floor (not
// in a corridor or doorway one cell wide), or where green humans stand from the start.
void CheckFloorKeys(const Level& level);
// Parse, check the floor keys, then check the stated solution wins and, when marked minimal, that nothing shorter does.
Level ParseAndCheck(std::string_view text, const std::string& file);

// Reads a level back from level data in the converter's layout (a grid of cells centred on the
// origin, wall boxes, plug doors with both ends, crowds in list order named A, B, ...). The result
// has no stated solution. Throws SourceError (at 1:1 of `file`) when the data is not in that layout.
Level FromLevelData(const LevelDataAsset& asset, const std::string& file);
// A .tarn source or a level data .json, by extension. A source is checked (its solution played)
// only when `checkSolution`.
Level LoadLevel(const std::string& path, bool checkSolution = true);

// Cells a bar blocks: at its passage when `inPassage`, else in its pocket.
std::vector<Cell> BarCellsAt(const Bar& bar, bool inPassage);

// The level as a generator template (members named like the ProceduralLevel fields): "dataGraph"
// with a node per room and capacities, an edge per pair of rooms a bar's passage joins, a pin per
// bar with its A triple (edges open while the bar is at its starting end) and B triple;
// "levelNumberInRoom", "listRoom" (the crowds' nodes in node order) and list limits. `problems`
// says why the model cannot express the level (grey crowds, keys, locks, crowds sharing a room or
// joined at the start, passages that need several bars, a bar joining more than three pairs);
// `notes` are warnings that do not stop the export.
struct GraphExport {
    Json templ;
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    bool ok() const { return problems.empty(); }
};
GraphExport ExportGraph(const Level& level);
// Where the crowd-list order (the game's) and the node order (the solver's) would join a different
// first pair of crowds on some move reachable in play: the reason; nullopt when they never differ.
std::optional<std::string> OrderClash(const Level& level);
// The solver's call budget written into exported templates.
inline constexpr int kGraphMaxTryCount = 20000000;
// Largest crowd whose formation fits in the room around `centre` (at most 60).
int FormationFit(const Level& level, Cell centre);

}  // namespace Tarn::LevelSource
