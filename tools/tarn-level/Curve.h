#pragma once
// tarn-level curve: how steadily difficulty rises along each level list the game can select.
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace TarnLevelTool {

struct CurveArgs {
    std::string config;               // GameConfig.json; empty: the game's
    std::vector<std::string> levels;  // folders of level sources or data; empty: the game's
    bool asJson = false;
    bool each = false;
    std::optional<double> min;
};

CLI::App* AddCurveCommand(CLI::App& app, CurveArgs& args, const std::string& footer);
int Curve(const CurveArgs& args);

// Spearman's rank correlation of position (1, 2, ...) with `hardness`, ties given their mean
// rank (+inf ranks above every finite value); null with fewer than two entries or when every
// hardness is the same.
std::optional<double> Spearman(const std::vector<double>& hardness);

}  // namespace TarnLevelTool
