/*
 * Builds a game configuration, steps the game scene with a fixed frame length and copies the
 * outcome from the live game objects into a plain result. Text input comes first: a move list is
 * split into tokens and a level file is read and checked, each giving nullopt and a message on bad
 * input. Both public play calls then share one routine, which checks the assets, swaps in a
 * temporary preference store, clears the pool and controllers, seeds the random generator and only
 * then builds the scene. All of these are reached through static calls, so runs must follow one
 * another, not overlap.
 */
#include "app/game/LevelSim.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "app/game/BarTap.h"
#include "app/game/GameScene.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Json.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/Game.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "level/LevelCheck.h"
#include "level/source/LevelSource.h"
#include "puzzle/Crowd.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"

namespace fs = std::filesystem;

namespace Tarn {

namespace {

// Game time advances by this fixed step whatever the real time taken, so a limit of 5 seconds is
// about 300 frames.
constexpr double kFrame = 1.0 / 60.0;
constexpr double kStartSeconds = 5.0;   // camera move in
constexpr double kEndingSeconds = 5.0;  // ending sequence until its event

// The limit of four digits keeps std::stoi from overflowing, here and where Play converts the
// token again. "0" is refused because doors count from 1, while "007" passes and means door 7.
bool IsDoorToken(const std::string& t) {
    if (t.empty() || t.size() > 4) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return std::stoi(t) >= 1;
}

const char* ColorName(ColorHuman c) {
    switch (c) {
        case ColorHuman::Green: return "green";
        case ColorHuman::Red: return "red";
        case ColorHuman::Gray: return "grey";
    }
    return "unknown";
}

// Every list of the configuration becomes the one level, so any levelVer plays it.
// With `copies` > 1 the list holds the level that many times.
void UseOnlyLevel(GameConfig& config, const LevelDataAsset& level, int copies) {
    // The level is copied once into a shared asset, so the configuration does not depend on the
    // caller's object staying alive, and every entry refers to that one copy.
    ListLevelDataConfig list;
    LevelDataRef ref;
    // Play names the level in its result by the same fallback; keep the two alike.
    ref.name = level.assetName.empty() ? level.rootLevelObj.name : level.assetName;
    ref.asset = std::make_shared<LevelDataAsset>(level);
    for (int i = 0; i < copies; ++i) list.dataLevels.push_back(ref);
    list.assetName = "tarn-sim";
    config.listDataLevels = list;
    for (auto& ver : config.listLevelVer) ver.listData = list;
}

struct TempPrefs {
    fs::path file;
    TempPrefs() {
        // The random part of the name keeps runs in separate processes from opening the same
        // database.
        file = fs::temp_directory_path() / ("tarn-sim-" + std::to_string(std::random_device{}()) + ".sqlite");
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(file));
    }
    ~TempPrefs() {
        // The temporary store is taken out of use before its file is deleted. The error_code form
        // of remove keeps a failed deletion from throwing out of the destructor.
        engine::Prefs::Use(nullptr);
        std::error_code ec;
        fs::remove(file, ec);
    }
};

}  // namespace

// Walks from comma to comma. For "2,u,5" start is 0, 2 and 4; the last search finds no comma, so
// "5" is stored and the loop ends. An empty list is valid and means no moves, but "1," is refused
// because an empty token follows at position 2. Whether a door exists is checked later, in Play.
std::optional<std::vector<std::string>> ParseMoveList(const std::string& list, std::string& error) {
    std::vector<std::string> tokens;
    if (list.empty()) return tokens;
    std::size_t start = 0;
    int position = 0;
    while (true) {
        std::size_t comma = list.find(',', start);
        std::string token = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        ++position;
        if (!(IsDoorToken(token) || token == "u" || token == "k" || token == "a" || token == "c")) {
            error = "bad move '" + token + "' at position " + std::to_string(position) +
                    " (expected a plug-door number from 1, u, k, a or c)";
            return std::nullopt;
        }
        tokens.push_back(token);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return tokens;
}

// The extension picks the reader: .tarn goes through the level source converter, anything else is
// read as JSON. In both cases the asset name becomes the file name without its extension.
std::optional<LevelDataAsset> LoadSimLevel(const fs::path& path, std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        error = "cannot read level " + path.string();
        return std::nullopt;
    }
    if (path.extension() == ".tarn") {
        try {
            // A source that does not parse or convert throws; the catch below turns that into the
            // message. Data that converts must still pass CheckData, of which only the first
            // problem is reported.
            LevelDataAsset data = LevelSource::Convert(LevelSource::ParseFile(path.string()));
            data.assetName = path.stem().string();
            auto problems = LevelCheck::CheckData(data);
            if (!problems.empty()) {
                error = LevelCheck::Format(path.string(), problems.front());
                return std::nullopt;
            }
            return data;
        } catch (const std::exception& e) {
            error = e.what();
            return std::nullopt;
        }
    }
    auto json = AssetLoader::ReadJsonFile(path);
    if (!json) {
        error = LevelCheck::Escape(path.string()) + ": not JSON";
        return std::nullopt;
    }
    LevelDataAsset data;
    std::vector<std::string> errors;
    if (!LevelCheck::ReadLevel(*json, path.string(), data, errors)) {
        // Unlike the .tarn branch this reports every problem, one a line. The lines are appended,
        // so text the caller left in error stays in front of them.
        for (const std::string& e : errors) error += (error.empty() ? "" : "\n") + e;
        return std::nullopt;
    }
    data.assetName = path.stem().string();
    return data;
}

namespace {

std::string NoConfig(const fs::path& assets) {
    return "cannot find the game configuration " + (assets / "config" / "GameConfig.json").string() +
           " (set TARN_ASSETS_DIR)";
}

}  // namespace

std::shared_ptr<GameConfig> OnlyLevelConfig(const LevelDataAsset& level, const fs::path& assetsDir, std::string& error) {
    const fs::path assets = FindAssetsDir(assetsDir);
    std::error_code ec;
    if (!fs::exists(assets / "config" / "GameConfig.json", ec)) {
        error = NoConfig(assets);
        return nullptr;
    }
    AssetLoader loader({assets});
    loader.LoadAll();
    // A copy of the loaded configuration, so it can be altered and can outlive the loader.
    auto config = std::make_shared<GameConfig>(loader.Get<GameConfig>("GameConfig"));
    UseOnlyLevel(*config, level, 1);
    return config;
}

namespace {

// A level file played "mirrored" is the replayed part of a list this long (past its end the game
// replays from the 17th level, mirrored on the first pass).
constexpr int kMirrorListLength = 17;

// level: the one level to play; null: the game picks from the configuration's level list.
std::optional<SimResult> Play(const LevelDataAsset* level, const std::vector<std::string>& moves,
                              const SimOptions& options, std::string& error) {
    fs::path assets = FindAssetsDir(options.assetsDir);
    std::error_code ec;
    if (!fs::exists(assets / "config" / "GameConfig.json", ec)) {
        error = NoConfig(assets);
        return std::nullopt;
    }
    AssetLoader loader({assets});
    loader.LoadAll();
    std::shared_ptr<GameConfig> config;
    std::vector<std::pair<std::string, std::string>> switches = options.gameSwitches;
    if (level) {
        config = std::make_shared<GameConfig>(loader.Get<GameConfig>("GameConfig"));
        UseOnlyLevel(*config, *level, options.mirrored ? kMirrorListLength : 1);
    } else {
        config = std::make_shared<GameConfig>(loader.LoadGameConfig());
        // Added after the caller's own switches, so it is applied later than a "levelVer" among
        // them.
        if (options.levelVer) switches.emplace_back("levelVer", std::to_string(*options.levelVer));
        // The version the run will use, found the way the scene applies the switches.
        Game probe;
        for (const auto& [name, value] : switches) SetGameSwitch(probe, name, value);
        // 1 and 2 both name the default list; a version past listLevelVer would fall back to it.
        const int versions = std::max<int>(2, static_cast<int>(config->listLevelVer.size()));
        if (probe.levelVer < 1 || probe.levelVer > versions) {
            error = "level list version " + std::to_string(probe.levelVer) + " is not in the configuration (1 to " +
                    std::to_string(versions) + ")";
            return std::nullopt;
        }
        // Being in range is not enough, as a version may have no list or an empty one.
        if (!config->ListLevelData(probe.levelVer) || config->LevelCount(probe.levelVer) == 0) {
            error = "level list version " + std::to_string(probe.levelVer) + " has no levels";
            return std::nullopt;
        }
    }

    // Declared outside the runtime's block, so it is destroyed after the runtime on every path,
    // early returns included, and the scene never runs without the temporary store.
    TempPrefs prefs;  // the player's own preference store is never touched
    // Pool and controllers outlive a run, so what an earlier one left must go before the new scene
    // registers its own objects. Seeding also comes before the build, so any random draw made
    // during it already follows options.seed.
    Pool::ClearAll();
    Controllers::Clear();
    engine::Random::InitState(options.seed);

    SimResult result;
    {
        engine::Runtime rt{std::make_unique<engine::ManualClock>()};
        GameSceneOptions sceneOptions;
        sceneOptions.config = config;
        sceneOptions.gameSwitches = switches;
        sceneOptions.gameSwitches.emplace_back("isDebugReset", "true");
        // For a mirrored run this is level 18, the first past the 17 copies made above.
        sceneOptions.playerLevel = options.mirrored ? kMirrorListLength + 1 : options.playerLevel;
        GameScene scene = BuildGameScene(rt, sceneOptions);
        GamePlayGroup* gamePlay = scene.gamePlay;
        BarTapper tapper(scene);

        auto ended = [&] { return gamePlay->levelCurrent && gamePlay->levelCurrent->IsEndGame(); };
        // An ended level counts as idle too; otherwise a move that finishes the level could wait
        // for input until its time limit.
        auto idle = [&] { return ended() || tapper.Ready(); };
        // Steps at least one frame before asking, even with a limit of 0. A tap or booster
        // therefore gets a frame to take effect before the idle state from before the move could
        // be mistaken for its end.
        auto runUntil = [&](const std::function<bool()>& done, double seconds) {
            double start = rt.time;
            do {
                rt.Step(kFrame);
                if (done()) return true;
            } while (rt.time - start < seconds);
            return false;
        };

        if (!runUntil(idle, kStartSeconds) || !gamePlay->levelCurrent) {
            error = gamePlay->levelCurrent ? "the level did not become playable" : "the level did not spawn";
            return std::nullopt;
        }
        // The moves and the result below all go through this one pointer, so nothing before the
        // end of the block may replace the level.
        LevelControl* lc = gamePlay->levelCurrent;
        if (level) {
            result.level.name = level->assetName.empty() ? level->rootLevelObj.name : level->assetName;
        } else {
            result.level.listIndex = gamePlay->levelIndex;
            const ListLevelDataConfig* list = config->ListLevelData(Pool::Get<Game>()->levelVer);
            const LevelDataRef& ref = list->dataLevels.at(static_cast<std::size_t>(gamePlay->levelIndex));
            result.level.name = ref.name.value_or("");
            result.level.file = (assets / "levels" / (result.level.name + ".json")).string();
        }
        result.level.mirrored = Pool::Get<Game>()->isFlipLevel;
        // The door count is known only once the level is generated. The whole list is checked
        // before the first move, so a bad number at the end means that no move is played at all.
        const int doorCount = static_cast<int>(lc->plugDoors.size());
        for (std::size_t i = 0; i < moves.size(); ++i) {
            if (IsDoorToken(moves[i]) && std::stoi(moves[i]) > doorCount) {
                error = "bad move '" + moves[i] + "' at position " + std::to_string(i + 1) + ": the level has " +
                        std::to_string(doorCount) + " plug doors";
                return std::nullopt;
            }
        }

        for (const std::string& token : moves) {
            // Moves left after the ending are dropped without a record, so result.moves can be
            // shorter than the list given.
            if (ended()) break;
            SimMove move;
            move.token = token;
            // The crowd indexes and sizes can still hold values from an earlier move. Comparing
            // both counters with these snapshots tells whether this move caused an encounter; if
            // not, the move keeps its defaults of -1 and 0.
            const int checksBefore = gamePlay->crowdRunCheckCount;
            const int showsBefore = gamePlay->numberShowCount;
            if (IsDoorToken(token)) {
                tapper.Tap(std::stoi(token));
            } else if (token == "u") {
                // An undo that is not possible does nothing, yet the token still runs its frames
                // and is recorded. The guards for "k" and "c" work the same way.
                if (lc->IsCanUndo()) lc->UndoLevel();
            } else if (token == "k") {
                if (lc->IsHaveEnemy()) lc->KillRandomEnemy(1);
            } else if (token == "a") {
                lc->AddAlly(1);
            } else if (token == "c") {
                if (!gamePlay->isBlockChangeColor) gamePlay->ConvertColorHuman();
            }
            if (!runUntil(idle, options.maxSecondsPerMove)) result.timedOut = true;
            if (gamePlay->crowdRunCheckCount > checksBefore && lc->indexCrowdBegin >= 0 &&
                gamePlay->numberShowCount > showsBefore) {
                move.connected = true;
                move.begin = lc->indexCrowdBegin;
                move.end = lc->indexCrowdEnd;
                move.beginCount = gamePlay->lastNumberBegin;
                move.endCount = gamePlay->lastNumberEnd;
            }
            result.moves.push_back(move);
            // The move that ran out of time is recorded first, then the rest are skipped because
            // input never came back.
            if (result.timedOut) break;
        }
        // Let an ending run to its event: the last runners may have a long way to go (a grey
        // encounter that ends the level still takes its humans when they arrive).
        if (ended())
            runUntil([] { return Pool::Get<Game>()->gameState != GameState::Playing; },
                     std::max(kEndingSeconds, options.maxSecondsPerMove));

        // Read after the ending has run. Any other state leaves the default "playing", as when the
        // moves run out before the level is decided.
        if (lc->stateLevel == StateLevel::Win) result.outcome = "win";
        else if (lc->stateLevel == StateLevel::GameOver) result.outcome = "lose";
        // Sizes are copied while the runtime still owns the crowds. Null entries are left out,
        // which shifts the positions of those after them.
        for (Crowd* c : lc->crowds)
            if (c) result.crowds.push_back({c->colorHumanGroup, static_cast<int>(c->listHuman.size())});
        result.gameTime = rt.time;
        result.frames = rt.frameCount;
    }
    // Placed after the inner block so that the runtime and scene are torn down first, while the
    // pool and controllers still hold their entries.
    Pool::ClearAll();
    Controllers::Clear();
    return result;
}

}  // namespace

std::optional<SimResult> PlaySimLevel(const LevelDataAsset& level, const std::vector<std::string>& moves,
                                      const SimOptions& options, std::string& error) {
    return Play(&level, moves, options, error);
}

std::optional<SimResult> PlaySimListLevel(const std::vector<std::string>& moves, const SimOptions& options,
                                          std::string& error) {
    return Play(nullptr, moves, options, error);
}

std::string SimResultJson(const SimResult& result) {
    engine::Json j = engine::Json::object();
    j["outcome"] = result.outcome;
    engine::Json moves = engine::Json::array();
    for (const auto& m : result.moves)
        moves.push_back({{"token", m.token},
                         {"connected", m.connected},
                         {"begin", m.begin},
                         {"end", m.end},
                         {"beginCount", m.beginCount},
                         {"endCount", m.endCount}});
    j["moves"] = moves;
    engine::Json crowds = engine::Json::array();
    for (const auto& c : result.crowds) crowds.push_back({{"color", ColorName(c.color)}, {"count", c.count}});
    j["crowds"] = crowds;
    j["gameTime"] = result.gameTime;
    j["frames"] = result.frames;
    // Present only when true; a reader should take a missing key as false.
    if (result.timedOut) j["timedOut"] = true;
    j["level"] = {{"listIndex", result.level.listIndex >= 0 ? engine::Json(result.level.listIndex) : engine::Json()},
                  {"name", result.level.name},
                  {"file", result.level.file},
                  {"mirrored", result.level.mirrored}};
    return j.dump();
}

}  // namespace Tarn
