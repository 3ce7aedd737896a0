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
};

struct GameScene {
    EventController* dispatcher = nullptr;
    DataController* data = nullptr;
    ServicesController* services = nullptr;
    GameController* gameController = nullptr;
    UIController* uiController = nullptr;
    AdsController* ads = nullptr;
    std::shared_ptr<ServicesConfig> servicesConfig;  // the services configuration asset
    GamePlayGroup* gamePlay = nullptr;
    UIGroup* ui = nullptr;
    TouchPlugDoor* touchPlug = nullptr;
    engine::Camera* mapCamera = nullptr;
    engine::WalkSurface* surface = nullptr;
    std::shared_ptr<GameConfig> config;
    // With ads on: the network, what the player sees of it, and the consent screen.
    engine::SimulatedAdNetwork* adNetwork = nullptr;
    AdsView* adsView = nullptr;
    ConsentController* consent = nullptr;
    _TarnModules::CheatCode* console = nullptr;
};

// The mediation identifiers of the simulated network.
struct AdsConfig;
AdsConfig SimulatedAdsConfig();

// Builds the scene into rt's scene. Unknown switch names or unreadable values are logged and
// skipped (use SetGameSwitch beforehand to check them).
GameScene BuildGameScene(engine::Runtime& rt, const GameSceneOptions& options = {});

// Sets one bool/int/float field of Game by name; false (and a message) for an unknown name or a
// value of the wrong kind.
bool SetGameSwitch(Game& game, const std::string& name, const std::string& value, std::string* error = nullptr);

// Where the game's assets are, by the rules of GameSceneOptions::assetsDir.
std::filesystem::path FindAssetsDir(const std::filesystem::path& hint = {});

}  // namespace Tarn
