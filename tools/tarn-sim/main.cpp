// tarn-sim: plays a level headless through the game and prints what happened as one JSON line.
//
//   tarn-sim LEVEL.json|LEVEL.tarn --moves 1,2,u,k [--set NAME=VALUE ...] [--seed N] [--mirrored]
//   tarn-sim --player-level N [--level-ver V] --moves 1,2   the level the game picks for level N
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "app/game/GameScene.h"
#include "app/game/LevelSim.h"
#include "engine/core/Log.h"
#include "framework/Game.h"
#include "engine/cli/Cli.h"

namespace {

constexpr const char* kSynopsis =
    "tarn-sim LEVEL.json|LEVEL.tarn --moves LIST [--set NAME=VALUE ...] [--seed N] [--assets DIR] [--mirrored]\n"
    "       tarn-sim --player-level N [--level-ver V] --moves LIST [--set NAME=VALUE ...] [--seed N] [--assets DIR]";

// Describes the JSON members and move letters that other code produces and reads, so it has to be
// changed along with them.
constexpr const char* kFooter =
    "LIST: comma-separated moves: plug-door numbers (1-based, in the level's plug-door order),\n"
    "      u (undo), k (kill-enemy booster), a (add-ally booster), c (convert colours);\n"
    "      each move runs until input returns or the level ends; moves after the end are not played.\n"
    "Without a level file the game picks the level for --player-level N from the configuration's\n"
    "level list of version V, as it does for a player: past the end of the list, levels replay from\n"
    "the 17th, mirrored on every other pass (a list of 16 or fewer loops whole, never mirrored).\n"
    "With a level file, --player-level is the player's level it is played at (default 1), and\n"
    "--mirrored plays it as the first replay pass past the end of a list does, mirrored in x\n"
    "(plug-door numbers stay the level's own).\n"
    "\n"
    "stdout: {\"outcome\", \"moves\", \"crowds\", \"gameTime\", \"frames\", \"level\": {\"listIndex\",\n"
    "\"name\", \"file\", \"mirrored\"}} on one line; listIndex is 0-based, null for a level file.\n"
    "Exit status: 0 played, 2 bad input or a bad command line.\n"
    "TARN_SIM_VERBOSE=1 shows every log line of the game on stderr.";

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays a level headless through the game and prints what happened as one JSON line.", "tarn-sim"};
    Tarn::Cli::Setup(app, kSynopsis);
    app.footer(kFooter);

    std::string levelPath;
    std::string moveList;
    std::vector<std::string> sets;
    // Optional, so that an absent option can be told from a typed level 1: without a level file
    // its presence is what selects the list.
    std::optional<int> playerLevel;
    Tarn::SimOptions options;
    std::string assets;
    // Not marked required, because --player-level can stand in for it; the tests after the parse
    // settle which combinations are allowed.
    app.add_option("LEVEL", levelPath, "Level data (.json) or level source (.tarn)")->type_name("");
    // The validator parses the list only to find errors: an empty string accepts it and any other
    // text is the message. The moves themselves are parsed again after the command line has been
    // accepted.
    app.add_option("--moves", moveList, "The moves to play, comma-separated (see below)")
        ->required()
        ->type_name("LIST")
        ->check(CLI::Validator(
            [](std::string& list) {
                std::string error;
                return Tarn::ParseMoveList(list, error) ? std::string() : error;
            },
            ""));
    // Each --set takes exactly one value, and repeats add up. Without the ban on extra arguments,
    // "--set A=1 LEVEL.tarn" could take the file name as a second value.
    app.add_option("--set", sets, "A Game switch by field name (bool, int or float), e.g. isHidenNumberHuman=true")
        ->type_name("NAME=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->check(CLI::Validator(
            [](std::string& s) -> std::string {
                auto eq = s.find('=');
                // The first '=' splits the text, so "A=b=c" means name A with value "b=c". An
                // empty name is refused here; an empty value is left to SetGameSwitch.
                if (eq == std::string::npos || eq == 0) return "expects NAME=VALUE, got '" + s + "'";
                std::string error;
                // A throwaway Game takes the assignment, so a wrong name or value is reported as a
                // command-line error before any level is loaded.
                Tarn::Game probe;
                return Tarn::SetGameSwitch(probe, s.substr(0, eq), s.substr(eq + 1), &error) ? std::string() : error;
            },
            ""));
    app.add_option("--seed", options.seed, "Random seed")->check(Tarn::Cli::Int())->capture_default_str();
    app.add_option("--assets", assets, "Folder holding config/ and levels/ (default: as the game finds it)")
        ->type_name("DIR");
    app.add_option("--player-level", playerLevel, "The player's level; without LEVEL, play the level the game picks")
        ->type_name("N")
        ->check(Tarn::Cli::Int(1, std::numeric_limits<int>::max(), "a level number"));
    app.add_option("--level-ver", options.levelVer, "Level list version to pick from (default: the game's)")
        ->type_name("V")
        ->check(Tarn::Cli::Int());
    app.add_flag("--mirrored", options.mirrored, "With LEVEL: play it on a mirrored replay pass");
    if (auto rc = Tarn::Cli::Parse(app, argc, argv)) return *rc;
    // These tests cover what the parser cannot express. A level file together with --player-level
    // passes: the number is then the level the player is at.
    if (levelPath.empty() && !playerLevel)
        return Tarn::Cli::Fail("tarn-sim", "no level given: a level file or --player-level N (see --help)");
    if (!levelPath.empty() && options.levelVer)
        return Tarn::Cli::Fail("tarn-sim", "--level-ver picks from the level list, so it takes no level file");
    if (levelPath.empty() && options.mirrored)
        return Tarn::Cli::Fail("tarn-sim", "--mirrored needs a level file (--player-level picks the pass itself)");
    std::string error;
    const std::vector<std::string> moves = *Tarn::ParseMoveList(moveList, error);  // checked by the parser
    if (playerLevel) options.playerLevel = *playerLevel;
    options.assetsDir = assets;
    for (const std::string& s : sets) {
        // Splits at the first '=' just as the validator did, which has already refused text
        // without one.
        auto eq = s.find('=');
        options.gameSwitches.emplace_back(s.substr(0, eq), s.substr(eq + 1));
    }

    // Only warnings and errors reach the terminal; stdout carries the JSON alone.
    // TARN_SIM_VERBOSE=1 shows every log line of the game on stderr.
    const bool verbose = std::getenv("TARN_SIM_VERBOSE") != nullptr;
    // Sink and listener take turns: in verbose mode the sink stays silent and the listener prints,
    // so no message appears twice. Being set is what counts for the variable, whatever its value.
    engine::Log::SetSink([verbose](engine::LogType type, const std::string& message) {
        if (!verbose && type != engine::LogType::Log) std::cerr << message << "\n";
    });
    if (verbose)
        engine::Log::AddListener([](const std::string& message, const std::string&, engine::LogType) {
            std::cerr << message << "\n";
        });
    // Every failure after the parse ends through this with status 2.
    auto fail = [](const std::string& message) {
        std::cerr << "tarn-sim: " << message << "\n";
        return 2;
    };
    std::optional<Tarn::SimResult> result;
    // Without a file the game picks the level from its list; with one, the level is loaded first
    // and then played.
    if (levelPath.empty()) {
        result = Tarn::PlaySimListLevel(moves, options, error);
    } else {
        auto data = Tarn::LoadSimLevel(levelPath, error);
        if (!data) return fail(error);
        result = Tarn::PlaySimLevel(*data, moves, options, error);
        // PlaySimLevel is given only the loaded data, so the path for the JSON is filled in here.
        if (result) result->level.file = levelPath;
    }
    // error holds the message of whichever play call returned no result.
    if (!result) return fail(error);
    // The outcome is told only in the JSON: a level that was played and lost also exits with 0.
    std::cout << Tarn::SimResultJson(*result) << std::endl;
    return 0;
}
