#pragma once
// The real game scene, headless: BuildGameScene with three small levels, a temporary preference
// store, a probe that records every event under the dispatcher (after the game's controllers),
// and helpers that press buttons by name through UI hit testing and tap bars through the game's
// bar-tap driver.
//
//   Level 1: UiOneBar  - green 3, red 1, one bar: bar 1 wins.
//   Level 2: UiTwoBars - green 3, red 1, red 2 in a column: "1 2" wins, "2 1" loses; bar 2 alone
//                        merges the reds (a move that can be undone).
//   Level 3: UiGreens  - two green crowds and no red one: bar 1 wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/game/BarTap.h"
#include "app/game/GameScene.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"
#include "engine/world/Physics.h"
#include "engine/world/PointerEvents.h"
#include "framework/BaseBehaviour.h"
#include "framework/Controllers.h"
#include "framework/DataController.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "level/source/LevelSource.h"
#include "puzzle/Crowd.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/ServicesController.h"
#include "services/TrackingEvents.h"
#include "ui/BasePopup.h"
#include "ui/ScreenUI.h"
#include "ui/TutorialUIGroup.h"
#include "ui/UIGroup.h"

namespace uiscene {

#ifndef TARN_SOURCE_DIR
#define TARN_SOURCE_DIR "."
#endif

inline std::filesystem::path AssetsDir() { return std::filesystem::path(TARN_SOURCE_DIR) / "assets"; }

inline constexpr const char* kOneBar = R"(name: UiOneBar
solution: 1
minimal: yes

map:
#######
#..G..#
###1###
#..R..#
#######

bar 1: slide east 1
crowd G: green 3
crowd R: red 1
)";

inline constexpr const char* kTwoBars = R"(name: UiTwoBars
solution: 1 2
minimal: no

map:
#######
#..G..#
###1###
#..B..#
###2###
#..C..#
#######

bar 1: slide east 1
bar 2: slide east 1
crowd G: green 3
crowd B: red 1
crowd C: red 2
)";

inline constexpr const char* kGreens = R"(name: UiGreens
solution: 1
minimal: yes

map:
#######
#..G..#
###1###
#..H..#
#######

bar 1: slide east 1
crowd G: green 3
crowd H: green 2
)";

// Every event the dispatcher delivers, in order.
class EventProbe : public Tarn::_BaseBehaviour, public Tarn::IEventListener {
public:
    std::vector<std::string> events;
    bool IsActive() override { return IsOwnActive(); }
    void OnEventRaise(const std::string& gameEvent, const Tarn::EventParam&) override { events.push_back(gameEvent); }
    int Count(const std::string& name) const { return static_cast<int>(std::count(events.begin(), events.end(), name)); }
};

// Forgets the scene-wide lookups of BaseBehaviour between tests.
struct BehaviourCacheReset : BaseBehaviour {
    static void Clear() { FindDictionary().clear(); }
};

// Log lines seen while alive.
struct LogCapture {
    std::vector<std::string> lines;
    int id;
    LogCapture() {
        id = engine::Log::AddListener(
            [this](const std::string& m, const std::string&, engine::LogType) { lines.push_back(m); });
    }
    ~LogCapture() { engine::Log::RemoveListener(id); }
    bool Has(const std::string& text) const { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
};

}  // namespace uiscene

class UiScene : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;
    using Ev = Tarn::EventList::GamePlay;

    std::filesystem::path prefsFile;
    std::unique_ptr<engine::Runtime> rt;
    Tarn::GameScene scene;
    uiscene::EventProbe* probe = nullptr;

    void SetUp() override {
        prefsFile = std::filesystem::temp_directory_path() /
                    ("tarn-uiscene-" + std::to_string(std::random_device{}()) + ".sqlite");
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefsFile));
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        engine::Screen::SetResolution(1080, 1920);
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        uiscene::BehaviourCacheReset::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
    }
    void TearDown() override {
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        uiscene::BehaviourCacheReset::Clear();
        engine::Prefs::Use(nullptr);
        engine::Log::SetSink(nullptr);
        std::error_code ec;
        std::filesystem::remove(prefsFile, ec);
    }

    static std::shared_ptr<Tarn::GameConfig> TestConfig() {
        Tarn::AssetLoader loader({uiscene::AssetsDir()});
        loader.LoadAll();
        auto config = std::make_shared<Tarn::GameConfig>(loader.LoadGameConfig());
        Tarn::ListLevelDataConfig list;
        for (const char* source : {uiscene::kOneBar, uiscene::kTwoBars, uiscene::kGreens}) {
            Tarn::LevelDataRef ref;
            ref.asset = std::make_shared<Tarn::LevelDataAsset>(
                Tarn::LevelSource::Convert(Tarn::LevelSource::Parse(source, "ui.tarn")));
            ref.name = ref.asset->rootLevelObj.name;
            list.dataLevels.push_back(ref);
        }
        list.assetName = "ui-tests";
        config->listDataLevels = list;
        for (auto& ver : config->listLevelVer) ver.listData = list;
        return config;
    }

    // The scene at the given player level with the given run switches, through the first level's
    // camera move (input open).
    void Build(int playerLevel, std::vector<std::pair<std::string, std::string>> switches = {},
               const std::function<void()>& beforeStart = {}) {
        Tarn::GameSceneOptions options;
        options.assetsDir = uiscene::AssetsDir();
        options.config = TestConfig();
        options.gameSwitches = std::move(switches);
        options.activate = false;
        scene = Tarn::BuildGameScene(*rt, options);
        engine::Entity* root = scene.dispatcher->entity();
        probe = rt->scene().CreateObject("EventProbe", root)->Add<uiscene::EventProbe>();
        root->SetActive(true);  // creation calls: the player record is loaded here
        Player().level = playerLevel;
        if (beforeStart) beforeStart();
        Step();  // before the first frame: the first NEW_GAME
        StepSeconds(0.5);
        ASSERT_NE(scene.gamePlay->levelCurrent, nullptr);
        ASSERT_FALSE(scene.gamePlay->levelCurrent->crowds.empty()) << "no crowd template in the configuration";
    }

    static Tarn::PlayerSecret& Player() { return *Tarn::Pool::Get<Tarn::PlayerSecret>(); }
    static Tarn::Game& GameData() { return *Tarn::Pool::Get<Tarn::Game>(); }
    Tarn::UIGroup& Ui() { return *scene.ui; }
    Tarn::ScreenInGame& InGame() { return *scene.ui->screenInGame; }
    LevelControl* Level() { return scene.gamePlay->levelCurrent; }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt->Step(kFrame);
    }
    void StepSeconds(double seconds) {
        for (double t = 0; t < seconds; t += kFrame) rt->Step(kFrame);
    }
    // Steps until pred holds; false after maxSeconds of game time.
    bool RunUntil(const std::function<bool()>& pred, double maxSeconds = 20) {
        for (double t = 0; t < maxSeconds; t += kFrame) {
            if (pred()) return true;
            rt->Step(kFrame);
        }
        return pred();
    }
    // Steps until the board waits for the player, as the game's bar-tap driver sees it.
    bool RunUntilInput() {
        return RunUntil([&] { return Tarn::BarTapper(scene).BoardWaits(); });
    }

    // Presses the button of that name through hit testing (covered, hidden or switched-off
    // buttons are not reached); true when its click ran.
    bool Press(const std::string& name) { return engine::UIEventSystem::Get().ClickButtonByName(name); }
    static bool Shown(const engine::Component* c) { return c && c->entity()->activeInTree(); }
    static bool Shown(const engine::Entity* e) { return e && e->activeInTree(); }

    // A tap on bar n (1-based), straight to its press handler, by the game's own bar-tap driver.
    void Tap(int n) { ASSERT_EQ(Tarn::BarTapper(scene).Tap(n), Tarn::BarTapper::Result::Sent) << "bar " << n; }

    Tarn::AnalyticEventMock& Analytics() {
        return dynamic_cast<Tarn::AnalyticEventMock&>(*scene.services->Analytics().at(0));
    }
    int Pushed(const std::string& name) {
        int n = 0;
        for (auto& e : Analytics().events) n += e.eventName == name;
        return n;
    }
    const Tarn::AnalyticEventMock::Pushed* LastPushed(const std::string& name) {
        const Tarn::AnalyticEventMock::Pushed* found = nullptr;
        for (auto& e : Analytics().events)
            if (e.eventName == name) found = &e;
        return found;
    }
    // The player record as saved in the secure store.
    Tarn::PlayerSecret Stored() {
        auto record = scene.services->DataSecure()->GetObject<std::shared_ptr<Tarn::PlayerSecret>>(
            Tarn::DataController::PLAYER_DATA_KEY, std::make_shared<Tarn::PlayerSecret>());
        return *record;
    }
    int GreenHumans() {
        int n = 0;
        for (Crowd* c : Level()->crowds)
            if (c && c->colorHumanGroup == ColorHuman::Green) n += static_cast<int>(c->listHuman.size());
        return n;
    }
    int RedHumans() {
        int n = 0;
        for (Crowd* c : Level()->crowds)
            if (c && c->colorHumanGroup == ColorHuman::Red) n += static_cast<int>(c->listHuman.size());
        return n;
    }
};
