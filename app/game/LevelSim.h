#pragma once
// Plays one level headless through the real game scene: the level becomes the only entry of the
// level list, the game controller generates it, and a move list is played by taps on plug doors,
// undo and the boosters, each move run until input returns or the level ends.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "level/ColorHuman.h"
#include "level/LevelDataAsset.h"

namespace Tarn {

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

struct SimResult {
    std::string outcome = "playing";  // "win", "lose" or "playing"
    bool mirrored = false;            // the game played the level mirrored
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
    // Play the level on a mirrored pass: it becomes the replayed part of a list of 17 levels and
    // the player's level is the first one past the end (playerLevel is not used).
    bool mirrored = false;
    double maxSecondsPerMove = 60;  // game time
    std::filesystem::path assetsDir;  // empty: found as the game finds it
};

// Splits "1,2,u,k" into tokens: plug-door numbers (1-based), u (undo), k (kill an enemy), a (add an
// ally), c (convert colours). nullopt with a message naming the bad token and its 1-based position.
std::optional<std::vector<std::string>> ParseMoveList(const std::string& list, std::string& error);

// Level data from a .json level data file or a .tarn level source; nullopt with a message.
std::optional<LevelDataAsset> LoadSimLevel(const std::filesystem::path& path, std::string& error);

// Plays the moves; nullopt with a message when the game configuration cannot be found or a move
// names a plug door the level does not have.
std::optional<SimResult> PlaySimLevel(const LevelDataAsset& level, const std::vector<std::string>& moves,
                                      const SimOptions& options, std::string& error);

// {"outcome", "moves": [{"token","connected","begin","end","beginCount","endCount"}...],
//  "crowds": [{"color","count"}...], "gameTime", "frames"} as one line of JSON ("mirrored": true
//  added on a mirrored play).
std::string SimResultJson(const SimResult& result);

}  // namespace Tarn
