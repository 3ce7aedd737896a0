// tarn-sim: plays a level headless through the game and prints what happened as one JSON line.
//
//   tarn-sim LEVEL.json|LEVEL.tarn --moves 1,2,u,k [--set NAME=VALUE ...] [--seed N] [--mirrored]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/game/GameScene.h"
#include "app/game/LevelSim.h"
#include "engine/core/Log.h"
#include "framework/Game.h"

namespace {

const char* kUsage =
    "usage: tarn-sim LEVEL.json|LEVEL.tarn --moves LIST [--set NAME=VALUE ...] [--seed N] [--assets DIR]\n"
    "                [--mirrored]\n"
    "  LIST: comma-separated moves: plug-door numbers (1-based, in the level's plug-door order),\n"
    "        u (undo), k (kill-enemy booster), a (add-ally booster), c (convert colours);\n"
    "        each move runs until input returns or the level ends; moves after the end are not played\n"
    "  --mirrored: play the level as a replay pass past the end of the list plays it, mirrored in x\n"
    "        (plug-door numbers stay the level's own)\n"
    "  --set: a Game switch by field name (bool, int or float), e.g. --set isHidenNumberHuman=true\n"
    "  prints {\"outcome\", \"moves\", \"crowds\", \"gameTime\", \"frames\"}; exit 2 on bad input\n";

int Fail(const std::string& message) {
    std::cerr << "tarn-sim: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string levelPath, moveList;
    bool haveMoves = false;
    Tarn::SimOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--moves") {
            const char* v = value("--moves");
            if (!v) return Fail("--moves needs a move list");
            moveList = v;
            haveMoves = true;
        } else if (arg == "--set") {
            const char* v = value("--set");
            if (!v) return Fail("--set needs NAME=VALUE");
            std::string s = v;
            auto eq = s.find('=');
            if (eq == std::string::npos || eq == 0) return Fail("--set needs NAME=VALUE, not '" + s + "'");
            std::string name = s.substr(0, eq), val = s.substr(eq + 1), error;
            Tarn::Game probe;
            if (!Tarn::SetGameSwitch(probe, name, val, &error)) return Fail(error);
            options.gameSwitches.emplace_back(name, val);
        } else if (arg == "--seed") {
            const char* v = value("--seed");
            char* end = nullptr;
            long n = v ? std::strtol(v, &end, 10) : 0;
            if (!v || !*v || *end) return Fail("--seed needs a whole number");
            options.seed = static_cast<int>(n);
        } else if (arg == "--mirrored") {
            options.mirrored = true;
        } else if (arg == "--assets") {
            const char* v = value("--assets");
            if (!v) return Fail("--assets needs a folder");
            options.assetsDir = v;
        } else if (!arg.empty() && arg[0] == '-') {
            return Fail("unknown option " + arg + "\n" + kUsage);
        } else if (levelPath.empty()) {
            levelPath = arg;
        } else {
            return Fail("more than one level given: " + arg);
        }
    }
    if (levelPath.empty()) return Fail(std::string("no level given\n") + kUsage);
    if (!haveMoves) return Fail("no --moves given");

    std::string error;
    auto moves = Tarn::ParseMoveList(moveList, error);
    if (!moves) return Fail(error);
    // Only warnings and errors reach the terminal; stdout carries the JSON alone.
    // TARN_SIM_VERBOSE=1 shows every log line of the game on stderr.
    const bool verbose = std::getenv("TARN_SIM_VERBOSE") != nullptr;
    engine::Log::SetSink([verbose](engine::LogType type, const std::string& message) {
        if (!verbose && type != engine::LogType::Log) std::cerr << message << "\n";
    });
    if (verbose)
        engine::Log::AddListener([](const std::string& message, const std::string&, engine::LogType) {
            std::cerr << message << "\n";
        });
    auto level = Tarn::LoadSimLevel(levelPath, error);
    if (!level) return Fail(error);
    auto result = Tarn::PlaySimLevel(*level, *moves, options, error);
    if (!result) return Fail(error);
    std::cout << Tarn::SimResultJson(*result) << std::endl;
    return 0;
}
