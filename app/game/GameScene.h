#pragma once
// The game scene, assembled in code the way a scene file would lay it out: the dispatcher with its
// controllers (data, services, the play field, game flow, UI, ads), the play-field group with its
// cameras, walkable area and touch gate, the UI group, the puzzle templates and the engine
// services.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/AdNetwork.h"

namespace engine {
class Runtime;
class Camera;
class WalkSurface;
}  // namespace engine
class TouchPlugDoor;
namespace _TarnModules {
class CheatCode;
}

namespace Tarn {

class EventController;
class DataController;
class ServicesController;
class ABTestController;
class GameController;
class UIController;
class AdsController;
class AdsView;
class ConsentController;
class ServicesConfig;
class GamePlayGroup;
class UIGroup;
struct GameConfig;
class Game;

struct GameSceneOptions {
    // Folder holding config/ and levels/; empty: $TARN_ASSETS_DIR, else the nearest "assets"
    // folder beside or above the executable (the build copies one there), else ./assets.
    std::filesystem::path assetsDir;
    // A configuration to use instead of loading one (tools and tests).
    std::shared_ptr<GameConfig> config;
    // Run switches of Game by field name ("isSlidingPlug" = "true", "levelVer" = "3"), applied
    // before anything starts.
    std::vector<std::pair<std::string, std::string>> gameSwitches;
    // The player's level for this run, set right after the player record is loaded (only when
    // the scene activates the dispatcher itself).
    std::optional<int> playerLevel;
    // The developer console's access code; empty: the built-in one.
    std::string consoleAccessCode;
    // The screen corners whose taps open the console (bit flags; 0: none); < 0: the default.
    int consoleCorners = -1;
    // Show the console's entry list from the start.
    bool consoleOpen = false;
    // Activate the dispatcher at the end (false: the caller activates it).
    bool activate = true;
    // Ads over a simulated ad network that behaves as this script says, with the consent screen
    // in front of the game; none: ads are off (every reward without an ad, no consent screen).
    std::optional<engine::AdScript> ads;
    // Switch the saved no-ads option on before anything starts.
    bool noAds = false;
    // Where the reminders are kept (shown on the desktop when due, also those that came due while
    // the game was closed, at this start); empty: the reminders module keeps its default backend.
    std::filesystem::path notificationsFile;
};

// The built game: its objects (they live in the runtime's scene) and what they point at. The
// configurations and the ad network are owned here, shared by every copy, and the runtime keeps a
// copy until its scene is gone, so no object of the scene can outlive what it points at, whatever
// the caller keeps. The device is the runtime's own service (a window front end sets its device
// before the build and takes it back before its window closes).
struct GameScene {
    EventController* dispatcher = nullptr;
    DataController* data = nullptr;
    ServicesController* services = nullptr;
    ABTestController* abTest = nullptr;
    GameController* gameController = nullptr;
    UIController* uiController = nullptr;
    AdsController* ads = nullptr;
    GamePlayGroup* gamePlay = nullptr;
    UIGroup* ui = nullptr;
    TouchPlugDoor* touchPlug = nullptr;
    engine::Camera* mapCamera = nullptr;
    engine::WalkSurface* surface = nullptr;
    // With ads on: what the player sees of the network, and the consent screen.
    AdsView* adsView = nullptr;
    ConsentController* consent = nullptr;
    _TarnModules::CheatCode* console = nullptr;

    std::shared_ptr<GameConfig> config;
    std::shared_ptr<ServicesConfig> servicesConfig;  // the services configuration asset
    std::shared_ptr<engine::SimulatedAdNetwork> adNetwork;  // with ads on
};

// Builds the game into rt's scene: the one assembly the game, its scripted runs, the level
// simulator, the tests and the benchmarks all use. Unknown switch names or unreadable values are
// logged and skipped (use SetGameSwitch beforehand to check them).
GameScene BuildGameScene(engine::Runtime& rt, const GameSceneOptions& options = {});

// The build's first step alone: the engine services, the puzzle templates, the configuration
// (options.config, else the assets') in the pool with the game switches applied. Scenes of loose
// game objects (the benchmarks) start from here. Returns the configuration.
std::shared_ptr<GameConfig> PrepareGameRuntime(engine::Runtime& rt, const GameSceneOptions& options = {});

// Sets one bool/int/float field of Game by name; false (and a message) for an unknown name or a
// value of the wrong kind.
bool SetGameSwitch(Game& game, const std::string& name, const std::string& value, std::string* error = nullptr);

// Where the game's assets are, by the rules of GameSceneOptions::assetsDir.
std::filesystem::path FindAssetsDir(const std::filesystem::path& hint = {});

}  // namespace Tarn
