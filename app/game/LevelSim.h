#pragma once
// Plays one level headless through the real game scene: a given level becomes the only entry of
// the level list, or the game picks one from the configuration's list for the player's level as it
// always does; the game controller generates it, and a move list is played by taps on plug doors,
// undo and the boosters, each move run until input returns or the level ends.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "level/ColorHuman.h"
#include "level/LevelDataAsset.h"

namespace Tarn {

struct GameConfig;

struct SimMove {
    std::string token;
    bool connected = false;  // the move started an encounter of two crowds
    int begin = -1, end = -1;  // indexes of the running and the run-into crowd
    int beginCount = 0, endCount = 0;  // their sizes when they met
};

struct SimCrowd {
    ColorHuman color = ColorHuman::Red;
    int count = 0;
};

// The level the game generated.
struct SimLevel {
    int listIndex = -1;    // 0-based index in the configuration's level list; -1 for a given level
    std::string name;      // level data asset name
    std::string file;      // level data file, when known
    bool mirrored = false;  // a replay pass that plays the level mirrored
};

struct SimResult {
    SimLevel level;
    std::string outcome = "playing";  // "win", "lose" or "playing"
    std::vector<SimMove> moves;
    std::vector<SimCrowd> crowds;
    double gameTime = 0;
    int frames = 0;
    bool timedOut = false;  // a move did not give input back nor end the level in time
};

struct SimOptions {
    std::vector<std::pair<std::string, std::string>> gameSwitches;
    int seed = 1;
    int playerLevel = 1;
    // Play a level file on a mirrored pass: it becomes the replayed part of a list of 17 levels and
    // the player's level is the first one past the end (playerLevel is not used).
    bool mirrored = false;
    // The level list version (Game.levelVer) the level is picked from; empty: the game's default
    // or a "levelVer" game switch. Only for levels picked from the configuration's list.
    std::optional<int> levelVer;
    double maxSecondsPerMove = 60;  // game time
    std::filesystem::path assetsDir;  // empty: found as the game finds it
};

// Splits "1,2,u,k" into tokens: plug-door numbers (1-based), u (undo), k (kill an enemy), a (add an
// ally), c (convert colours). nullopt with a message naming the bad token and its 1-based position.
std::optional<std::vector<std::string>> ParseMoveList(const std::string& list, std::string& error);

// Level data from a .json level data file or a .tarn level source; nullopt with a message.
std::optional<LevelDataAsset> LoadSimLevel(const std::filesystem::path& path, std::string& error);

// The game's configuration (from assetsDir, found as the game finds it when empty) with every
// level list holding just `level`, so whichever list the game reads plays it; null with a message
// when the configuration cannot be found.
std::shared_ptr<GameConfig> OnlyLevelConfig(const LevelDataAsset& level, const std::filesystem::path& assetsDir,
                                            std::string& error);

// Plays the moves; nullopt with a message when the game configuration cannot be found or a move
// names a plug door the level does not have.
std::optional<SimResult> PlaySimLevel(const LevelDataAsset& level, const std::vector<std::string>& moves,
                                      const SimOptions& options, std::string& error);

// Plays the moves on the level the game picks for options.playerLevel from the configuration's
// level list of the level list version in use (mirrored passes included). nullopt with a message
// as above, or when that version has no level list.
std::optional<SimResult> PlaySimListLevel(const std::vector<std::string>& moves, const SimOptions& options,
                                          std::string& error);

// {"outcome", "moves": [{"token","connected","begin","end","beginCount","endCount"}...],
//  "crowds": [{"color","count"}...], "gameTime", "frames", ["timedOut",]
//  "level": {"listIndex" (null for a given level), "name", "file", "mirrored"}} as one line of JSON.
std::string SimResultJson(const SimResult& result);

}  // namespace Tarn
