#pragma once
// Shared scene for the puzzle tests: a manual-clock runtime with the engine services, the puzzle
// templates, a GamePlayGroup with its cameras, walkable area and touch gate, a minimal UI (title
// and number labels), and the game configuration in Pool. Levels are spawned the way a generation
// does, and played by direct taps stepped at 1/60 s.
//
//   class MyTest : public PuzzleFixture {};
//   TEST_F(MyTest, X) {
//       LevelControl* level = SpawnSource(kSource);     // or SpawnLevel(data), LoadLevelFile(path)
//       Tap(level->plugDoors[0]);
//       ASSERT_TRUE(RunUntilIdle());
//   }
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/tween/Task.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "engine/world/Physics.h"
#include "engine/world/PointerEvents.h"
#include "engine/world/Swipe.h"
#include "framework/BaseBehaviour.h"
#include "framework/CameraHelper.h"
#include "framework/Controllers.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "level/LevelDataAsset.h"
#include "level/source/LevelSource.h"
#include "puzzle/Crowd.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/PuzzleTypes.h"
#include "puzzle/TouchPlugDoor.h"
#include "ui/UIBuilder.h"
#include "ui/UIGroup.h"
#include "ui/ScreenUI.h"

#if __has_include("puzzle/PuzzleTemplates.h")
#include "puzzle/PuzzleTemplates.h"
#define TARN_FIXTURE_HAS_TEMPLATES 1
#else
#define TARN_FIXTURE_HAS_TEMPLATES 0
#endif

namespace puzzletest {

#ifndef TARN_SOURCE_DIR
#define TARN_SOURCE_DIR "."
#endif
#ifndef TARN_BINARY_DIR
#define TARN_BINARY_DIR "."
#endif

inline std::filesystem::path SourceDir() { return TARN_SOURCE_DIR; }
inline std::filesystem::path ShippedLevelsDir() { return SourceDir() / "assets" / "levels"; }

// Every shipped level source, sorted by name.
inline std::vector<std::filesystem::path> ShippedLevelSources() {
    std::vector<std::filesystem::path> out;
    for (auto& e : std::filesystem::directory_iterator(ShippedLevelsDir()))
        if (e.path().extension() == ".tarn") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Forgets the scene-wide lookups of BaseBehaviour (they outlive a test's scene otherwise).
struct BehaviourCacheReset : BaseBehaviour {
    static void Clear() { FindDictionary().clear(); }
};

// Log lines seen while alive.
struct LogCapture {
    std::vector<std::pair<engine::LogType, std::string>> lines;
    int id;
    LogCapture() {
        id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType t) {
            lines.emplace_back(t, m);
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id); }
    bool Has(const std::string& part) const {
        for (auto& [type, m] : lines)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
    int Count(const std::string& part) const {
        int n = 0;
        for (auto& [type, m] : lines)
            if (m.find(part) != std::string::npos) ++n;
        return n;
    }
};

// The game configuration as shipped (assets/config/GameConfig.json; its level list is resolved
// from the build's converted levels when they exist). Read once per test program.
inline const Tarn::GameConfig& ShippedConfig() {
    static const Tarn::GameConfig config = [] {
        Tarn::AssetLoader loader({SourceDir() / "assets", std::filesystem::path(TARN_BINARY_DIR) / "assets"});
        loader.LoadAll();
        return loader.LoadGameConfig();
    }();
    return config;
}

}  // namespace puzzletest

class PuzzleFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    std::unique_ptr<engine::Runtime> rt;
    Tarn::GamePlayGroup* gamePlay = nullptr;
    TouchPlugDoor* touchPlug = nullptr;
    engine::Camera* mapCamera = nullptr;
    engine::Camera* uiCamera = nullptr;
    engine::Camera* doorCamera = nullptr;
    engine::WalkSurface* surface = nullptr;
    Tarn::UIGroup* ui = nullptr;
    std::shared_ptr<Tarn::GameConfig> config;

    void SetUp() override {
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        puzzletest::BehaviourCacheReset::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        rt->Service<engine::InputSystem>();
        rt->Service<engine::PhysicsWorld>();
        rt->Service<engine::SwipeDetector>();
        rt->Service<engine::TweenManager>();
        rt->Service<engine::TaskScheduler>();
        rt->Service<engine::NavSystem>();
#if TARN_FIXTURE_HAS_TEMPLATES
        RegisterPuzzleTemplates();
#endif
        config = std::make_shared<Tarn::GameConfig>(puzzletest::ShippedConfig());
        Tarn::Pool::Set<Tarn::GameConfig>(config);
        BuildPlayField();
        auto& pointer = rt->Service<engine::PointerEventSystem>();
        pointer.camera = mapCamera;
        pointer.eventMask = engine::LayerSet::Of(PuzzleLayers::kPlug);
    }

    void TearDown() override {
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        puzzletest::BehaviourCacheReset::Clear();
    }

    static Tarn::Game& GameData() { return *Tarn::Pool::Get<Tarn::Game>(); }
    static Tarn::PlayerSecret& Player() { return *Tarn::Pool::Get<Tarn::PlayerSecret>(); }

    // The play field as the game scene has it: a camera rig tilted down at the level, the UI and
    // door cameras, the floor surface (14 x 18 units at the origin), the touch gate, the win effect
    // and the swipe holder; the group registered and its walkable area built.
    void BuildPlayField() {
        engine::Scene& scene = rt->scene();
        engine::Entity* root = scene.CreateObject("GamePlayGroup");
        gamePlay = root->Add<Tarn::GamePlayGroup>();

        engine::Entity* rig = scene.CreateObject("CameraRig", root);
        rig->transform().SetAngles({65, 0, 0});
        rig->transform().SetScale(engine::Vector3::One() * 3.8f);
        engine::Entity* camGo = scene.CreateObject("MapCamera", rig);
        camGo->tag = "MainCamera";
        camGo->transform().SetPos({0, 0, -9.0f});
        mapCamera = camGo->Add<engine::Camera>();
        engine::Entity* uiCamGo = scene.CreateObject("UICamera", root);
        uiCamera = uiCamGo->Add<engine::Camera>();
        uiCamera->orthographic = true;
        uiCamera->depth = 1;
        uiCamera->clearFlags = engine::CameraClearFlags::Depth;
        uiCamera->drawMask = engine::LayerSet::Of(Tarn::UiKit::kLayer);
        engine::Entity* doorCamGo = scene.CreateObject("DoorCamera", root);
        doorCamera = doorCamGo->Add<engine::Camera>();
        doorCamGo->SetActive(false);

        engine::Entity* navGo = scene.CreateObject("WalkSurface", root);
        surface = navGo->Add<engine::WalkSurface>();
        surface->size = {14, 18};

        engine::Entity* touchGo = scene.CreateObject("TouchPlugDoor", root);
        touchPlug = touchGo->Add<TouchPlugDoor>();
        touchPlug->cameraView = mapCamera;
        touchPlug->layerPlug = engine::LayerSet::Of(PuzzleLayers::kPlug);

        engine::Entity* effect = scene.CreateObject("EffectWin", root);
        effect->SetActive(false);
        engine::Entity* easy = scene.CreateObject("SwipeInput", root);

        gamePlay->cameraViewMap = mapCamera;
        gamePlay->cameraViewUi = uiCamera;
        gamePlay->cameraDoor = doorCamera;
        gamePlay->touchPlug = touchPlug;
        gamePlay->surfaces = surface;
        gamePlay->effectWin = effect;
        gamePlay->swipeInput = easy;

        ui = Tarn::BuildUIGroup(scene);
        ui->LocateGroup();
        gamePlay->LocateGroup();
        gamePlay->BehaviourStart();
        CameraHelper::SetMainCam(mapCamera);
    }

    // Spawns a level as a generation does (walkable area out, build, InitLLevel), runs one frame
    // (the plug doors register with the level at their Start), then gives the walkable area back
    // and opens touch, as the end of the camera move does.
    LevelControl* SpawnLevel(const Tarn::LevelDataAsset& data) {
        if (gamePlay->levelCurrent) {
            rt->scene().DestroyImmediate(gamePlay->levelCurrent->entity());
            gamePlay->levelCurrent = nullptr;
        }
        gamePlay->isOnebuild = true;
        gamePlay->isOneCollapse = true;
        surface->RemoveData();
        LevelControl* level = gamePlay->SpawnLevelFromData(data, gamePlay->entity());
        gamePlay->levelCurrent = level;
        if (level) level->InitLLevel();
        rt->Step(kFrame);
        surface->AddData();
        touchPlug->isCanTouch = true;
        gamePlay->isBlockChangeColor = false;
        return level;
    }

    // Level data from source text (assets/levels/FORMAT.md); a bad source fails the test.
    static std::optional<Tarn::LevelDataAsset> ConvertSource(const std::string& text,
                                                             const std::string& file = "test.tarn") {
        try {
            return Tarn::LevelSource::Convert(Tarn::LevelSource::Parse(text, file));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "level source: " << e.what();
            return std::nullopt;
        }
    }
    LevelControl* SpawnSource(const std::string& text) {
        auto data = ConvertSource(text);
        return data ? SpawnLevel(*data) : nullptr;
    }

    // A level data file (.json) or a level source (.tarn); a file that cannot be read fails the test.
    static std::optional<Tarn::LevelDataAsset> LoadLevelFile(const std::filesystem::path& path) {
        if (path.extension() == ".tarn") return ConvertSource(puzzletest::ReadText(path), path.string());
        auto json = Tarn::AssetLoader::ReadJsonFile(path);
        if (!json) {
            ADD_FAILURE() << "cannot read level " << path;
            return std::nullopt;
        }
        Tarn::LevelDataAsset data;
        if (!Tarn::AssetLoader::ReadInto(*json, data, path.string())) ADD_FAILURE() << "bad level data " << path;
        data.assetName = path.stem().string();
        return data;
    }

    // A tap on the bar, delivered the way the pointer system delivers a press that hits it.
    void Tap(PlugDoor* door) {
        ASSERT_NE(door, nullptr);
        engine::Entity* go = door->entity();
        engine::PointerEventData data;
        auto* collider = go->Get<engine::Collider>();
        data.hit.collider = collider;
        data.hit.point = collider ? collider->worldCenter() : door->transform().position();
        data.camera = mapCamera;
        engine::Vector3 screen = mapCamera->ProjectToScreen(data.hit.point);
        data.position = data.pressPosition = {screen.x, screen.y};
        std::vector<engine::Component*> components;
        go->GetAll<engine::Component>(components);
        for (engine::Component* c : components)
            if (c->enabled() && go->activeInTree()) c->OnPointerDown(data);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt->Step(kFrame);
    }
    void StepSeconds(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) rt->Step(kFrame);
    }

    bool LevelEnded() const { return gamePlay->levelCurrent && gamePlay->levelCurrent->IsEndGame(); }

    // Steps at 1/60 s until touch is back or the level has ended; false when maxGameSeconds of
    // game time pass first. Always steps at least one frame.
    bool RunUntilIdle(double maxGameSeconds = 30.0) {
        double start = rt->time;
        do {
            rt->Step(kFrame);
            if (LevelEnded() || touchPlug->isCanTouch) return true;
        } while (rt->time - start < maxGameSeconds);
        return false;
    }

    // The plug doors of the current level in their registered order.
    std::vector<PlugDoor*> Doors() const {
        return gamePlay->levelCurrent ? gamePlay->levelCurrent->plugDoors : std::vector<PlugDoor*>{};
    }
};
