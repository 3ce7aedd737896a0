#include "app/game/GameScene.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "app/game/AdsView.h"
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
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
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
#include "modules/CheatCode.h"
#include "modules/CheatCodeController.h"
#include "modules/DebugOverlays.h"
#include "modules/ModuleController.h"
#include "modules/Notification.h"
#include "modules/SheetToCSV.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/PuzzleTemplates.h"
#include "puzzle/PuzzleTypes.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/ABTest.h"
#include "services/AdsController.h"
#include "services/ServicesController.h"
#include "services/ads/BannerAds.h"
#include "services/ads/ConsentController.h"
#include "ui/GameController.h"
#include "ui/ScreenUI.h"
#include "ui/UIBuilder.h"
#include "ui/UIController.h"
#include "ui/UIGroup.h"

namespace fs = std::filesystem;

namespace Tarn {

namespace {

// The map camera hangs on a rig tilted down at the level; the rig's scale turns the camera's
// local z (moved to -6.46 at every generation) into a distance of about 24.5 units, at which
// LevelFraming picks the field of view that fits the level to the screen's shape.
constexpr float kRigPitch = 65.0f;
constexpr float kRigScale = 3.8f;
// Scaled by the rig, this start position is 9 x 3.8 = 34.2 units from the rig's origin, and holds
// until a generation moves the camera.
constexpr float kCameraStartZ = -9.0f;

// A runtime service: destroyed after the runtime's scene.
struct GameSceneKeep {
    explicit GameSceneKeep(engine::Runtime&) {}
    std::vector<GameScene> scenes;
};

// Asks Linux for the running program's path. On failure the result is empty, which makes the
// folder search in FindAssetsDir skip its loop.
fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

}  // namespace

// The switches are the fields of Game's field table, the same one the console edits.
bool SetGameSwitch(Game& game, const std::string& name, const std::string& value, std::string* error) {
    using _TarnModules::FieldKind;
    // The first field with a matching name decides the result. Only a FieldParseError is turned
    // into a message; other exceptions pass on to the caller.
    for (const auto& f : _TarnModules::FieldTable<Game>::Get()) {
        if (f.name != name) continue;
        try {
            f.parse(game, value);
            return true;
        } catch (const _TarnModules::FieldParseError&) {
            const char* kind = f.kind == FieldKind::Bool ? "bool" : f.kind == FieldKind::Int ? "int" : "float";
            // The message is optional: a caller that passes no error string still gets false.
            if (error) *error = "switch '" + name + "' takes a " + kind + " value, not '" + value + "'";
            return false;
        }
    }
    if (error) *error = "unknown switch '" + name + "'";
    return false;
}

// An explicit hint or a non-empty environment variable is returned without checking that the
// folder exists. Only the search upward from the executable looks for GameConfig.json.
fs::path FindAssetsDir(const fs::path& hint) {
    if (!hint.empty()) return hint;
    if (const char* env = std::getenv("TARN_ASSETS_DIR"); env && *env) return env;
    std::error_code ec;
    fs::path dir = ExecutableDir();
    // Tries the executable's folder and up to four folders above it. For /a/b/build/bin/game these
    // are /a/b/build/bin, /a/b/build, /a/b, /a and /.
    for (int up = 0; up < 5 && !dir.empty(); ++up) {
        if (fs::exists(dir / "assets" / "config" / "GameConfig.json", ec)) return dir / "assets";
        // The root folder is its own parent, so without this stop the same folder would be tested
        // again.
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    // A relative path, so it depends on the folder the program was started from.
    return "assets";
}

namespace {

using namespace engine;

// The dispatcher's first controllers: data and the services facade (with the simulated network
// when ads are on, and the services configuration).
void BuildDataAndServices(Runtime& rt, Entity* root, const GameSceneOptions& options, GameScene& out) {
    Scene& scene = rt.scene();
    out.data = scene.CreateObject("DataController", root)->Add<DataController>();
    out.data->SetGameConfig(AnyRef::Borrow(out.config.get()), &out.config->emptyConfig);
    out.services = scene.CreateObject("ServicesController", root)->Add<ServicesController>();
    if (options.ads) {
        out.adNetwork = std::make_shared<SimulatedAdNetwork>(*options.ads, [&rt] { return rt.realSeconds(); });
        rt.Service<AdNetworkService>().Set(out.adNetwork);
        out.services->isAdsEnabled = true;
    }
    out.servicesConfig = std::make_shared<ServicesConfig>(
        ServicesConfig::Load((FindAssetsDir(options.assetsDir) / "config" / "ServicesConfig.json").string()));
    out.services->config = out.servicesConfig.get();
    // After the facade (its creation call draws the tests), before the play field and the game
    // controller: the switches it sets decide the first level. A developer's explicit switches
    // are applied again after it, so they win over the tests.
    out.abTest = scene.CreateObject("ABTestController", root)->Add<ABTestController>();
    out.abTest->afterApply = [game = Pool::Get<Game>(), switches = options.gameSwitches] {
        for (const auto& [name, value] : switches) SetGameSwitch(*game, name, value);
    };
}

// The play field: the camera rig with the map, UI and door cameras, the walkable area, the touch
// gate and the end-of-level effects. It sits under the dispatcher before the game controller, so
// its walkable area is built before the first level is generated.
LevelFraming* BuildPlayField(Scene& scene, Entity* root, GameScene& out) {
    Entity* playGo = scene.CreateObject("GamePlayGroup", root);
    GamePlayGroup* gamePlay = playGo->Add<GamePlayGroup>();
    out.gamePlay = gamePlay;

    Entity* rig = scene.CreateObject("CameraRig", playGo);
    rig->transform().SetAngles({kRigPitch, 0, 0});
    rig->transform().SetScale(Vector3::One() * kRigScale);
    Entity* mapGo = scene.CreateObject("CameraViewMap", rig);
    mapGo->tag = "MainCamera";
    mapGo->transform().SetPos({0, 0, kCameraStartZ});
    Camera* mapCamera = mapGo->Add<Camera>();
    mapCamera->fieldOfView = 60;
    mapCamera->drawMask = LayerSet::kEverything & ~LayerSet::Of(UiKit::kLayer);
    out.mapCamera = mapCamera;
    auto* framing = mapGo->Add<LevelFraming>();
    framing->camera = mapCamera;
    framing->gamePlay = gamePlay;

    Entity* uiCamGo = scene.CreateObject("CameraViewUi", playGo);
    Camera* uiCamera = uiCamGo->Add<Camera>();
    uiCamera->orthographic = true;
    uiCamera->depth = 1;
    uiCamera->clearFlags = CameraClearFlags::Depth;
    uiCamera->drawMask = LayerSet::Of(UiKit::kLayer);

    // The start effect dims the field under the UI; this camera draws the bars over it, from the
    // level camera's eye.
    Entity* doorGo = scene.CreateObject("CameraDoor", mapGo);
    Camera* doorCamera = doorGo->Add<Camera>();
    doorCamera->clearFlags = CameraClearFlags::Depth;
    doorCamera->fieldOfView = mapCamera->fieldOfView;
    doorCamera->drawMask = LayerSet::Of(PuzzleLayers::kPlug);
    doorGo->SetActive(false);
    framing->sameEye = doorCamera;

    Entity* navGo = scene.CreateObject("WalkSurface", playGo);
    auto* surface = navGo->Add<WalkSurface>();
    surface->size = {14, 18};
    out.surface = surface;

    Entity* touchGo = scene.CreateObject("TouchPlugDoor", playGo);
    auto* touch = touchGo->Add<TouchPlugDoor>();
    touch->cameraView = mapCamera;
    touch->layerPlug = LayerSet::Of(PuzzleLayers::kPlug);
    out.touchPlug = touch;

    // Confetti over the map while the win shows; a grey rain when the level is lost.
    Entity* effectWin = scene.CreateObject("EffectWin", playGo);
    auto* confetti = effectWin->Add<ParticleSystem>();
    confetti->shape = ParticleSystem::Shape::Confetti;
    confetti->loop = true;
    confetti->count = 90;
    confetti->startSpeed = 2.2f;
    confetti->startSize = 0.2f;
    confetti->area = {7, 0, 10};
    effectWin->SetActive(false);
    Entity* effectLose = scene.CreateObject("EffectLose", playGo);
    auto* rain = effectLose->Add<ParticleSystem>();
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
    return framing;
}

// The game flow's controllers. GameController before UIController: the screens read the state it
// sets on the same event.
void BuildFlowControllers(Scene& scene, Entity* root, GameScene& out) {
    out.gameController = scene.CreateObject("GameController", root)->Add<GameController>();
    out.uiController = scene.CreateObject("UIController", root)->Add<UIController>();
    out.ads = scene.CreateObject("AdsController", root)->Add<AdsController>();
    scene.CreateObject("CheatCodeController", root)->Add<CheatCodeController>();
}

// The developer modules' root, before the dispatcher starts: the game's cheats register on its
// console in their start call. A second root (a later scene) removes itself.
void BuildDeveloperModules(Scene& scene, const GameSceneOptions& options, GameScene& out) {
    if (_TarnModules::ModuleController::instance) {
        out.console = _TarnModules::ModuleController::cheatCode;
        return;
    }
    Entity* modulesGo = scene.CreateInactive("ModuleController");
    Entity* cheatGo = scene.CreateObject("CheatCode", modulesGo);
    auto* cheat = cheatGo->Add<_TarnModules::CheatCode>();
    if (!options.consoleAccessCode.empty()) cheat->accessCode = options.consoleAccessCode;
    if (options.consoleCorners >= 0) cheat->positionActivate = options.consoleCorners;
    Entity* fpsGo = scene.CreateInactive("FpsOverlay", cheatGo);
    fpsGo->Add<_TarnModules::FpsOverlay>();
    cheat->fpsOverlay = fpsGo;
    Entity* reporterGo = scene.CreateObject("LogReporter", cheatGo);
    auto* reporter = reporterGo->Add<_TarnModules::LogReporter>();
    cheat->showReporter = [ref = engine::Ref<_TarnModules::LogReporter>(reporter)] {
        if (ref) ref->Show();
    };
    scene.CreateObject("SheetToCSV", modulesGo)->Add<_TarnModules::SheetToCSV>();
    scene.CreateObject("NotificationBehaviour", modulesGo)->Add<_TarnModules::NotificationBehaviour>()->configDir =
        FindAssetsDir(options.assetsDir) / "config";
    modulesGo->Add<_TarnModules::ModuleController>();
    modulesGo->SetActive(true);
    out.console = cheat;
}

// The UI on its own root canvas; with ads on, what the player sees of them and the consent
// screen; the separate banner canvas the facade asks for.
void BuildInterface(Runtime& rt, LevelFraming* framing, const GameSceneOptions& options, GameScene& out) {
    Scene& scene = rt.scene();
    out.ui = BuildUIGroup(scene);
    framing->scaler = out.ui->canvasScaler;
    out.ads->bottomAds = out.ui->bottomAds;
    out.ads->canvasScaler = out.ui->canvasScaler;
    out.abTest->showVibrationButton = [screen = engine::Ref<ScreenInGame>(out.ui->screenInGame)](bool visible) {
        if (screen && screen->btnVibration) screen->btnVibration->entity()->SetActive(visible);
    };
    if (options.ads) {
        out.adsView = BuildAdsView(scene, out.adNetwork.get());
        out.adsView->services = out.services;
        out.adsView->pointer = &rt.Service<PointerEventSystem>();
        out.adsView->touchPlug = out.touchPlug;
        out.adsView->strip = out.ui->bottomAds;
        out.consent = BuildConsentScreen(scene);
        out.consent->mediationConfig = out.servicesConfig->MediationConfig;
    }
    out.services->canvasBannerTemplate = [&scene]() -> Entity* {
        UiKit::Builder b(scene);
        Entity* root = b.CanvasRoot("CanvasBanner", 40);
        Entity* strip = b.Node("WhiteBanner", root);
        UiRect* rect = UiKit::Builder::RectOf(strip);
        rect->anchorLo = {0, 0};
        rect->anchorHi = {1, 0};
        rect->pivot = {0.5f, 0};
        rect->sizeOffset = {0, 150};
        auto* image = strip->Add<Image>();
        image->hitTarget = false;
        strip->Add<BannerAds>();
        return root;
    };
    if (options.noAds) out.services->ActiveNoAds(true);
}

// Presses on the plugs through the map camera; the dispatcher on its root, started unless the
// caller starts it; the console opened and the reminders read when asked.
void Start(Runtime& rt, Entity* root, const GameSceneOptions& options, GameScene& out) {
    auto& pointer = rt.Service<PointerEventSystem>();
    pointer.camera = out.mapCamera;
    pointer.eventMask = LayerSet::Of(PuzzleLayers::kPlug);
    CameraHelper::SetMainCam(out.mapCamera);

    out.dispatcher = root->Add<EventController>();
    if (options.activate) {
        root->SetActive(true);  // creation calls: the player record is loaded here
        if (options.playerLevel) Pool::Get<PlayerSecret>()->SetLevel(*options.playerLevel);
    }
    // Opened in the first frame, after the game's cheats registered their open listeners.
    if (options.consoleOpen && out.console) {
        auto hook = std::make_shared<int>(0);
        *hook = rt.AddHook(FramePhase::Update, [&rt, hook, console = engine::Ref<_TarnModules::CheatCode>(out.console)](float) {
            if (console) console->SetCheatCodeState(_TarnModules::ShowCheatCodeState::ShowCheatCode);
            rt.RemoveHook(*hook);
        });
    }
    if (auto* notes = _TarnModules::ModuleController::notificationBehaviour; notes && !options.notificationsFile.empty()) {
        notes->SetBackend(std::make_shared<_TarnModules::FileNotification>(options.notificationsFile));
        notes->Init();
    }
}

}  // namespace

std::shared_ptr<GameConfig> PrepareGameRuntime(engine::Runtime& rt, const GameSceneOptions& options) {
    using namespace engine;
    // Engine services, in input order: input, pointer presses on the plugs, physics, swipes, then
    // tweens, tasks and navigation.
    rt.Service<InputSystem>();
    rt.Service<PointerEventSystem>();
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
    auto config = options.config ? options.config : std::make_shared<GameConfig>(loader.LoadGameConfig());
    Pool::Set<GameConfig>(config);
    if (const Json* lists = loader.ConfigJson(config->listLevelSpawnRandom))
        Pool::Set(LoadListLevelRandomConfig(nlohmann::json::parse(lists->dump()), rt.scene(), config->listLevelSpawnRandom));

    Game* game = Pool::Get<Game>();
    for (const auto& [name, value] : options.gameSwitches) {
        std::string error;
        if (!SetGameSwitch(*game, name, value, &error)) Log::Warning("Game switch ignored: " + error);
    }
    return config;
}

GameScene BuildGameScene(engine::Runtime& rt, const GameSceneOptions& options) {
    using namespace engine;
    GameScene out;
    out.config = PrepareGameRuntime(rt, options);
    Scene& scene = rt.scene();
    // The dispatcher, inactive while its controllers are put under it.
    Entity* root = scene.CreateInactive("EventController");
    BuildDataAndServices(rt, root, options, out);
    LevelFraming* framing = BuildPlayField(scene, root, out);
    BuildFlowControllers(scene, root, out);
    BuildDeveloperModules(scene, options, out);
    BuildInterface(rt, framing, options, out);
    Start(rt, root, options, out);
    // The runtime's copy: what the scene points at lives until the scene is gone.
    rt.Service<GameSceneKeep>().scenes.push_back(out);
    return out;
}

}  // namespace Tarn
