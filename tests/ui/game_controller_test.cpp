// The game controller: level start and end, the level number, and the analytics it reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/Tween.h"
#include "framework/Controllers.h"
#include "framework/DataController.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "level/GameConfig.h"
#include "level/source/LevelSource.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PuzzleTemplates.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/ServicesController.h"
#include "services/TrackingEvents.h"
#include "ui/GameController.h"

namespace {

using Tarn::GameController;
using Tarn::GameState;
using Ev = Tarn::EventList::GamePlay;

constexpr const char* kLevel = R"(name: GcLevel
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

class GameFlow : public ::testing::Test {
protected:
    std::filesystem::path prefsFile;
    std::unique_ptr<engine::Runtime> rt;
    Tarn::ServicesController* services = nullptr;
    Tarn::GamePlayGroup* gamePlay = nullptr;
    engine::WalkSurface* surface = nullptr;
    std::shared_ptr<Tarn::GameConfig> config;

    void SetUp() override {
        prefsFile = std::filesystem::temp_directory_path() /
                    ("tarn-gameflow-" + std::to_string(std::random_device{}()) + ".sqlite");
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefsFile));
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        RegisterPuzzleTemplates();

        config = std::make_shared<Tarn::GameConfig>();
        config->templateCrowd = "Crowd";
        config->templatePlugDoor = "PlugDoor";
        config->checkHumanTemplate = "CheckHumanAttacked";
        config->characterConfig.normalModel = {"Human", "HumanGreen", "HumanRed", "HumanGrey"};
        Tarn::ListLevelDataConfig list;
        Tarn::LevelDataRef ref;
        ref.name = "GcLevel";
        ref.asset = std::make_shared<Tarn::LevelDataAsset>(
            Tarn::LevelSource::Convert(Tarn::LevelSource::Parse(kLevel, "gc.tarn")));
        list.dataLevels.push_back(ref);
        config->listDataLevels = list;
        Tarn::Pool::Set<Tarn::GameConfig>(config);
    }
    void TearDown() override {
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        engine::Prefs::Use(nullptr);
        engine::Log::SetSink(nullptr);
        std::error_code ec;
        std::filesystem::remove(prefsFile, ec);
    }

    // Dispatcher with data, services, the play field and the game controller, in scene order.
    void Build(int playerLevel = 1, int levelFirstTime = 0) {
        engine::Scene& scene = rt->scene();
        engine::Entity* root = scene.CreateInactive("EventController");
        scene.CreateObject("DataController", root)->Add<Tarn::DataController>()->SetGameConfig(config.get());
        services = scene.CreateObject("ServicesController", root)->Add<Tarn::ServicesController>();
        engine::Entity* playGo = scene.CreateObject("GamePlayGroup", root);
        gamePlay = playGo->Add<Tarn::GamePlayGroup>();
        surface = scene.CreateObject("WalkSurface", playGo)->Add<engine::WalkSurface>();
        gamePlay->surfaces = surface;
        gamePlay->touchPlug = scene.CreateObject("TouchPlugDoor", playGo)->Add<TouchPlugDoor>();
        gamePlay->effectWin = scene.CreateObject("EffectWin", playGo);
        gamePlay->effectWin->SetActive(false);
        scene.CreateObject("GameController", root)->Add<GameController>();
        root->Add<Tarn::EventController>();
        root->SetActive(true);
        Player().level = playerLevel;
        Player().levelFirstTime = levelFirstTime;
        rt->Step(1.0 / 60);  // before the first frame: the first NEW_GAME
    }

    static Tarn::PlayerSecret& Player() { return *Tarn::Pool::Get<Tarn::PlayerSecret>(); }
    static Tarn::Game& GameData() { return *Tarn::Pool::Get<Tarn::Game>(); }
    Tarn::AnalyticEventMock& Mock() {
        return dynamic_cast<Tarn::AnalyticEventMock&>(*services->Analytics().at(0));
    }
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (auto& e : Mock().events) names.push_back(e.eventName);
        return names;
    }
    const Tarn::AnalyticEventMock::Pushed* Find(const std::string& name) {
        for (auto& e : Mock().events)
            if (e.eventName == name) return &e;
        return nullptr;
    }
    void Raise(const char* name) { Tarn::EventController::RaiseEvent(name); }
};

TEST_F(GameFlow, FirstStartBuildsLevelOneAndReportsItsFirstPlay) {
    Build();
    EXPECT_EQ(GameData().gameState, GameState::Playing);
    EXPECT_EQ(Player().levelTracking, 1);
    EXPECT_EQ(Player().levelFirstTime, 1);
    ASSERT_NE(gamePlay->levelCurrent, nullptr);
    EXPECT_EQ(gamePlay->levelCurrent->entity()->name(), "GcLevel");
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"play_level", "play_level_first_time", "play_level_1"}));
    EXPECT_EQ(Find("play_level")->params, (engine::Json{{"level", 1}, {"count", 1}, {"Dx", 1}, {"Dy", 1}}));
    EXPECT_EQ(Find("play_level_first_time")->params["level"], 1);
    EXPECT_EQ(Find("play_level_1")->params, (engine::Json{{"count", 1}, {"Dx", 1}, {"Dy", 1}}));
    EXPECT_FLOAT_EQ(Find("play_level_1")->value, 1.0f);
    ASSERT_EQ(Mock().userProperties.size(), 1u);
    EXPECT_EQ(Mock().userProperties[0], (std::pair<std::string, std::string>{"Level", "1"}));
}

TEST_F(GameFlow, ReplayAfterALossReportsOnlyThePlay) {
    Build(12, 11);
    Raise(Ev::LEVEL_LOSE);
    EXPECT_EQ(GameData().gameState, GameState::Lose);
    EXPECT_EQ(Player().level, 12);
    const auto* over = Find("game_over");
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->params["level"], 12);
    EXPECT_EQ(over->params["isWin"], false);
    EXPECT_TRUE(over->params.contains("time"));
    EXPECT_FALSE(gamePlay->effectWin->ownActive());

    Mock().events.clear();
    Mock().userProperties.clear();
    Raise(Ev::NEW_GAME);
    EXPECT_EQ(GameData().gameState, GameState::Playing);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"play_level"}));
    EXPECT_EQ(Find("play_level")->params["count"], 2);  // the event's running count
    EXPECT_TRUE(Mock().userProperties.empty());
}

TEST_F(GameFlow, WinAdvancesTheLevelButReportsThePlayedOne) {
    Build(5, 5);
    Raise(Ev::LEVEL_WIN);
    EXPECT_EQ(GameData().gameState, GameState::Win);
    EXPECT_EQ(Player().level, 6);
    EXPECT_TRUE(gamePlay->effectWin->ownActive());
    const auto* over = Find("game_over");
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->params["level"], 5);
    EXPECT_EQ(over->params["isWin"], true);
    EXPECT_EQ(over->params["time"], 0);

    Raise(Ev::NEW_GAME);
    EXPECT_EQ(Player().levelTracking, 6);
    EXPECT_NE(Find("play_level_first_time"), nullptr);
    EXPECT_NE(Find("play_level_6"), nullptr);
}

TEST_F(GameFlow, MilestoneEventsForLeadingDigitLevels) {
    struct Case {
        int level;
        bool milestone;
    };
    const Case cases[] = {{1, true},    {7, true},    {10, true},   {12, false},  {30, true},
                          {99, false},  {100, true},  {110, false}, {400, true},  {1000, true},
                          {1010, false}, {20000, true}, {0, false}};
    for (const auto& c : cases) EXPECT_EQ(GameController::IsMilestoneLevel(c.level), c.milestone) << c.level;

    Build(100, 100);
    EXPECT_NE(Find("play_level_100"), nullptr);
    for (int level : {110, 1000}) {
        Mock().events.clear();
        Player().level = level;
        Raise(Ev::NEW_GAME);
        EXPECT_EQ(Find("play_level_" + std::to_string(level)) != nullptr, level == 1000) << level;
        EXPECT_NE(Find("play_level"), nullptr);
    }
}

TEST_F(GameFlow, HumansNearWallsRebuildTheSurfaceWithTheOverrideRadius) {
    GameData().isHumanNighWall = true;
    Build();
    EXPECT_TRUE(surface->overrideRadius);
    EXPECT_FLOAT_EQ(surface->radiusOverride, gamePlay->sizeRadius);
    EXPECT_NE(surface->world(), nullptr);
}

TEST_F(GameFlow, OtherEventsChangeNothing) {
    Build(3, 3);
    Mock().events.clear();
    Raise("GamePlay.END_LEVEL_ADS");
    EXPECT_EQ(GameData().gameState, GameState::Playing);
    EXPECT_TRUE(Mock().events.empty());
}

}  // namespace
