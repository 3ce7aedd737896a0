#include "app/game/GameScene.h"

#include <cstdlib>
#include <functional>
#include <map>

#include "app/game/LevelFraming.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Sound.h"
#include "engine/tween/Task.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "engine/world/Physics.h"
#include "engine/world/PointerEvents.h"
#include "engine/world/Swipe.h"
#include "framework/CameraHelper.h"
#include "framework/DataController.h"
#include "framework/EventController.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "procedural/ListLevelRandomConfigAsset.h"
#include "level/GameConfig.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/PuzzleTemplates.h"
#include "puzzle/PuzzleTypes.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/AdsController.h"
#include "services/ServicesController.h"
#include "ui/GameController.h"
#include "ui/UIBuilder.h"
#include "ui/UIController.h"
#include "ui/UIGroup.h"

namespace fs = std::filesystem;

namespace Tarn {

namespace {

constexpr int kUiLayer = 5;
// The map camera hangs on a rig tilted down at the level; the rig's scale turns the camera's
// local z (moved to -6.46 at every generation) into a distance of about 24.5 units, at which
// LevelFraming picks the field of view that fits the level to the screen's shape.
constexpr float kRigPitch = 65.0f;
constexpr float kRigScale = 3.8f;
constexpr float kCameraStartZ = -9.0f;

using Setter = std::function<bool(Game&, const std::string&)>;

bool ParseBool(const std::string& v, bool& out) {
    if (v == "true" || v == "1") return out = true, true;
    if (v == "false" || v == "0") return out = false, true;
    return false;
}
bool ParseInt(const std::string& v, int& out) {
    char* end = nullptr;
    long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end) return false;
    out = static_cast<int>(n);
    return true;
}
bool ParseFloat(const std::string& v, float& out) {
    char* end = nullptr;
    float f = std::strtof(v.c_str(), &end);
    if (v.empty() || *end) return false;
    out = f;
    return true;
}

template <class T, class P>
Setter Field(T Game::*member, P parse) {
    return [member, parse](Game& g, const std::string& v) {
        T value{};
        if (!parse(v, value)) return false;
        g.*member = value;
        return true;
    };
}

const std::map<std::string, std::pair<const char*, Setter>>& Switches() {
    static const std::map<std::string, std::pair<const char*, Setter>> table = [] {
        std::map<std::string, std::pair<const char*, Setter>> t;
        auto b = [&](const char* name, bool Game::*m) { t[name] = {"bool", Field(m, ParseBool)}; };
        auto i = [&](const char* name, int Game::*m) { t[name] = {"int", Field(m, ParseInt)}; };
        auto f = [&](const char* name, float Game::*m) { t[name] = {"float", Field(m, ParseFloat)}; };
        b("isDebugReset", &Game::isDebugReset);
        i("emptyData", &Game::emptyData);
        f("timeDelayFullAds", &Game::timeDelayFullAds);
        i("levelVer", &Game::levelVer);
        b("isAllGreenWin", &Game::isAllGreenWin);
        b("isHidenNumberHuman", &Game::isHidenNumberHuman);
        b("isCheckIgnoreNullLevel", &Game::isCheckIgnoreNullLevel);
        b("isFastForwardPull", &Game::isFastForwardPull);
        b("isShakePin", &Game::isShakePin);
        b("isVibrationPlug", &Game::isVibrationPlug);
        b("isLargerPull", &Game::isLargerPull);
        b("isHumanNighWall", &Game::isHumanNighWall);
        b("isVibrationMerge", &Game::isVibrationMerge);
        b("isMessageBubble", &Game::isMessageBubble);
        b("isDirectionPlug", &Game::isDirectionPlug);
        b("isSlidingPlug", &Game::isSlidingPlug);
        b("isShowRate", &Game::isShowRate);
        b("isInAppRating", &Game::isInAppRating);
        b("isUseLevelProcedural", &Game::isUseLevelProcedural);
        b("isFlipLevel", &Game::isFlipLevel);
        b("isHaveBtnAddAlly", &Game::isHaveBtnAddAlly);
        b("isHaveBtnKillEnemy", &Game::isHaveBtnKillEnemy);
        b("isHaveUndo", &Game::isHaveUndo);
        b("isAltModelTheme", &Game::isAltModelTheme);
        b("isUseAltIdle", &Game::isUseAltIdle);
        b("isHaveStartEffect", &Game::isHaveStartEffect);
        b("isHaveTutorial", &Game::isHaveTutorial);
        b("isLevelNoDecor", &Game::isLevelNoDecor);
        return t;
    }();
    return table;
}

fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

bool SetGameSwitch(Game& game, const std::string& name, const std::string& value, std::string* error) {
    const auto& table = Switches();
    auto it = table.find(name);
    if (it == table.end()) {
        if (error) *error = "unknown switch '" + name + "'";
        return false;
    }
    if (!it->second.second(game, value)) {
        if (error) *error = "switch '" + name + "' takes a " + it->second.first + " value, not '" + value + "'";
        return false;
    }
    return true;
}

fs::path FindAssetsDir(const fs::path& hint) {
    if (!hint.empty()) return hint;
    if (const char* env = std::getenv("TARN_ASSETS_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path dir = ExecutableDir();
    for (int up = 0; up < 5 && !dir.empty(); ++up) {
        if (fs::exists(dir / "assets" / "config" / "GameConfig.json", ec)) return dir / "assets";
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return "assets";
}

GameScene BuildGameScene(engine::Runtime& rt, const GameSceneOptions& options) {
    using namespace engine;
    GameScene out;
    Scene& scene = rt.scene();

    // Engine services, in input order: input, pointer presses on the plugs, physics, swipes, then
    // tweens, tasks and navigation.
    rt.Service<InputSystem>();
    auto& pointer = rt.Service<PointerEventSystem>();
    rt.Service<PhysicsWorld>();
    rt.Service<SwipeDetector>();
    rt.Service<TweenManager>();
    rt.Service<TaskScheduler>();
    rt.Service<NavSystem>();

    RegisterPuzzleTemplates();
    Button::onAnyPress = [] { PlaySound(SoundEffect::Button); };

    // Configuration, and the stored crowd-number lists the procedural switch reads.
    AssetLoader loader({FindAssetsDir(options.assetsDir)});
    loader.LoadAll();
    out.config = options.config ? options.config : std::make_shared<GameConfig>(loader.LoadGameConfig());
    Pool::Set<GameConfig>(out.config);
    if (const Json* lists = loader.ConfigJson(out.config->listLevelSpawnRandom))
        Pool::Set(LoadListLevelRandomConfig(nlohmann::json::parse(lists->dump()), scene, out.config->listLevelSpawnRandom));

    Game* game = Pool::Get<Game>();
    for (const auto& [name, value] : options.gameSwitches) {
        std::string error;
        if (!SetGameSwitch(*game, name, value, &error)) Log::Warning("Game switch ignored: " + error);
    }

    // The dispatcher, inactive while its controllers are put under it.
    Entity* root = scene.CreateInactive("EventController");
    Entity* dataGo = scene.CreateObject("DataController", root);
    out.data = dataGo->AddComponent<DataController>();
    out.data->SetGameConfig(out.config.get());
    Entity* servicesGo = scene.CreateObject("ServicesController", root);
    out.services = servicesGo->AddComponent<ServicesController>();

    // The play field sits under the dispatcher before the game controller, so its walkable area is
    // built before the first level is generated.
    Entity* playGo = scene.CreateObject("GamePlayGroup", root);
    GamePlayGroup* gamePlay = playGo->AddComponent<GamePlayGroup>();
    out.gamePlay = gamePlay;

    Entity* rig = scene.CreateObject("CameraRig", playGo);
    rig->transform().set_localEulerAngles({kRigPitch, 0, 0});
    rig->transform().set_localScale(Vector3::One() * kRigScale);
    Entity* mapGo = scene.CreateObject("CameraViewMap", rig);
    mapGo->tag = "MainCamera";
    mapGo->transform().set_localPosition({0, 0, kCameraStartZ});
    Camera* mapCamera = mapGo->AddComponent<Camera>();
    mapCamera->fieldOfView = 60;
    mapCamera->cullingMask = LayerMask::kEverything & ~LayerMask::Of(kUiLayer);
    out.mapCamera = mapCamera;
    auto* framing = mapGo->AddComponent<LevelFraming>();
    framing->camera = mapCamera;
    framing->gamePlay = gamePlay;

    Entity* uiCamGo = scene.CreateObject("CameraViewUi", playGo);
    Camera* uiCamera = uiCamGo->AddComponent<Camera>();
    uiCamera->orthographic = true;
    uiCamera->depth = 1;
    uiCamera->clearFlags = CameraClearFlags::Depth;
    uiCamera->cullingMask = LayerMask::Of(kUiLayer);

    Entity* doorGo = scene.CreateObject("CameraDoor", playGo);
    Camera* doorCamera = doorGo->AddComponent<Camera>();
    doorCamera->clearFlags = CameraClearFlags::Depth;
    doorGo->SetActive(false);

    Entity* navGo = scene.CreateObject("WalkSurface", playGo);
    auto* surface = navGo->AddComponent<WalkSurface>();
    surface->size = {14, 18};
    out.surface = surface;

    Entity* touchGo = scene.CreateObject("TouchPlugDoor", playGo);
    auto* touch = touchGo->AddComponent<TouchPlugDoor>();
    touch->cameraView = mapCamera;
    touch->layerPlug = LayerMask::Of(PuzzleLayers::kPlug);
    out.touchPlug = touch;

    // Confetti over the map while the win shows; a grey rain when the level is lost.
    Entity* effectWin = scene.CreateObject("EffectWin", playGo);
    auto* confetti = effectWin->AddComponent<ParticleSystem>();
    confetti->shape = ParticleSystem::Shape::Confetti;
    confetti->loop = true;
    confetti->count = 90;
    confetti->startSpeed = 2.2f;
    confetti->startSize = 0.2f;
    confetti->area = {7, 0, 10};
    effectWin->SetActive(false);
    Entity* effectLose = scene.CreateObject("EffectLose", playGo);
    auto* rain = effectLose->AddComponent<ParticleSystem>();
    rain->shape = ParticleSystem::Shape::Rain;
    rain->playOnAwake = false;
    rain->duration = 3;
    rain->count = 140;
    rain->startSpeed = 6;
    rain->startSize = 0.24f;
    rain->startColor = {0.62f, 0.7f, 0.9f, 0.9f};
    rain->area = {7, 0, 10};
    Entity* swipeInput = scene.CreateObject("SwipeInput", playGo);

    gamePlay->cameraViewMap = mapCamera;
    gamePlay->cameraViewUi = uiCamera;
    gamePlay->cameraDoor = doorCamera;
    gamePlay->touchPlug = touch;
    gamePlay->surfaces = surface;
    gamePlay->effectWin = effectWin;
    gamePlay->effectLose = rain;
    gamePlay->swipeInput = swipeInput;

    // GameController before UIController: the screens read the state it sets on the same event.
    Entity* gameGo = scene.CreateObject("GameController", root);
    out.gameController = gameGo->AddComponent<GameController>();
    Entity* uiControllerGo = scene.CreateObject("UIController", root);
    out.uiController = uiControllerGo->AddComponent<UIController>();
    Entity* adsGo = scene.CreateObject("AdsController", root);
    out.ads = adsGo->AddComponent<AdsController>();

    // The UI: its own root canvas.
    out.ui = BuildUIGroup(scene);
    framing->scaler = out.ui->canvasScaler;

    pointer.camera = mapCamera;
    pointer.eventMask = LayerMask::Of(PuzzleLayers::kPlug);
    CameraHelper::SetMainCam(mapCamera);

    out.dispatcher = root->AddComponent<EventController>();
    if (options.activate) {
        root->SetActive(true);  // creation calls: the player record is loaded here
        if (options.playerLevel) Pool::Get<PlayerSecret>()->level = *options.playerLevel;
    }
    return out;
}

}  // namespace Tarn
