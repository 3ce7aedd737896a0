/*
 * Compile-time names for EventController::RaiseEvent to send and for OnEventRaise handlers to test
 * against. Handlers receive the name as a std::string, so == against a constant compares
 * characters; comparing two of these pointers with each other would compare addresses instead. The
 * dispatcher checks nothing against this list, so a mistyped literal compiles, reaches the
 * listeners and matches no constant.
 */
#pragma once
// Every event name the game raises or handles. Listeners compare names with ==.

namespace Tarn {

struct EventList {
    static constexpr const char* NONE = "NONE";

    // The text repeats the struct's name as a prefix, so an equal member name in another group
    // would still be a different event: GamePlay.NEW_GAME could never match a Service.NEW_GAME.
    // Keep prefix and struct in step when adding names.
    struct GamePlay {
        static constexpr const char* RESET_CONFIG = "GamePlay.RESET_CONFIG";
        static constexpr const char* SPAWN_ALLY = "GamePlay.SPAWN_ALLY";
        static constexpr const char* SPAWN_ENEMY = "GamePlay.SPAWN_ENEMY";
        static constexpr const char* NEW_GAME = "GamePlay.NEW_GAME";
        static constexpr const char* LEVEL_WIN = "GamePlay.LEVEL_WIN";
        static constexpr const char* LEVEL_LOSE = "GamePlay.LEVEL_LOSE";
        static constexpr const char* END_LEVEL_ADS = "GamePlay.END_LEVEL_ADS";
        static constexpr const char* ON_START_MOVE_DOOR = "GamePlay.ON_START_MOVE_DOOR";
    };

    struct Service {
        static constexpr const char* LOAD_SCENE = "Service.LOAD_SCENE";
        static constexpr const char* INIT_DONE = "Service.INIT_DONE";
        static constexpr const char* LOGIN_DONE = "Service.LOGIN_DONE";
        static constexpr const char* PLATFORM_LOADED = "Service.PLATFORM_LOADED";
        static constexpr const char* SOCIAL_LOADED = "Service.SOCIAL_LOADED";
        static constexpr const char* INIT_AD_DONE = "Service.INIT_AD_DONE";
        static constexpr const char* COUNT_ONE_SEC = "Service.COUNT_ONE_SEC";
        static constexpr const char* REMOTE_CONFIG_LOADED = "Service.REMOTE_CONFIG_LOADED";
        static constexpr const char* UPDATE_TIME_SERVER = "Service.UPDATE_TIME_SERVER";
        static constexpr const char* SHOW_INTER_DONE = "Service.SHOW_INTER_DONE";
        static constexpr const char* SHOW_REWARD = "Service.SHOW_REWARD";
    };

    struct Leaderboard {
        static constexpr const char* SHOW_LEADERBOARD = "Leaderboard.SHOW_LEADERBOARD";
        static constexpr const char* LOAD_DATA_FROM_SERVER = "Leaderboard.LOAD_DATA_FROM_SERVER";
        static constexpr const char* PUSH_PLAYER_DATA = "Leaderboard.PUSH_PLAYER_DATA";
    };
};

}  // namespace Tarn
