#pragma once
// Shared pieces of the level verification: the shipped level list, the level graph of a source,
// solver runs, the graph model's own play of a move list and the game's play of one (headless).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/game/LevelSim.h"
#include "level/source/LevelSource.h"
#include "procedural/ProceduralLevel.h"

namespace verify {

namespace fs = std::filesystem;

fs::path SourceDir();
fs::path BuildAssetsDir();
fs::path LevelSourcePath(const std::string& level);
fs::path TemplatePath(const std::string& level);  // assets/procedural/Procedural_<level>.json
fs::path RandomConfigPath();                       // assets/config/ListLevelRandomConfig.json

// Stems of assets/levels/*.tarn, sorted.
std::vector<std::string> ShippedLevels();
// Level names of the committed templates (assets/procedural/Procedural_*.json), sorted.
std::vector<std::string> CommittedTemplates();

std::string Join(const std::vector<int>& moves);  // "1 2 3"
std::vector<std::string> Tokens(const std::vector<int>& moves);

// The graph template of a level source; nullopt (problems filled) when the model cannot express it.
std::optional<nlohmann::json> GraphTemplate(const Tarn::LevelSource::Level& level, std::vector<std::string>* problems);

struct Solved {
    Tarn::SolveResult result;
    std::vector<int> pins;  // minSolution read back; empty when no win
    double ms = 0;
};
// Solves `templ` (optionally with other node numbers) with the generator's own solver run.
Solved Solve(const nlohmann::json& templ, const std::optional<std::vector<int>>& numbers = std::nullopt);

// What the graph model does with a move list: per move "a+b" for the merged crowd sizes or "-" for
// no merge, then the decided outcome ("win", "lose", "playing").
struct ModelPlay {
    std::vector<std::string> encounters;
    std::string outcome = "playing";
};
ModelPlay PlayModel(const nlohmann::json& templ, const std::vector<int>& numbers, const std::vector<int>& moves);

// The game's encounters in the same form ("a+b", sizes in ascending order, or "-").
std::vector<std::string> Encounters(const Tarn::SimResult& r);
std::string JoinText(const std::vector<std::string>& parts);

// Plays a converted level through the game; fails the current test (and returns nullopt) on a
// sim error.
std::optional<Tarn::SimResult> PlayGame(const Tarn::LevelDataAsset& level, const std::vector<int>& moves,
                                        const Tarn::SimOptions& options = {});
std::optional<Tarn::LevelDataAsset> ConvertedLevel(const std::string& level);

}  // namespace verify
