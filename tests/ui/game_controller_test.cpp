// The game controller on the real game scene: level start and end, the level number, and the
// analytics it reports.
#include "UiSceneFixture.h"

#include "engine/nav/NavComponents.h"
#include "ui/GameController.h"

namespace {

using Tarn::GameController;
using Tarn::GameState;

// Each test starts the scene at a chosen level, raises game events and reads the results back from
// the player data, the game state and the analytics mock. levelFirstTime decides whether a start
// counts as a first play: a level above it does and moves it up, a level equal to it does not.
class GameFlow : public UiScene {
protected:
    // The scene with the player at that level, the last first play at levelFirstTime.
    void Start(int playerLevel = 1, int levelFirstTime = 0, std::vector<std::pair<std::string, std::string>> switches = {}) {
        Build(playerLevel, std::move(switches), [&] { Player().levelFirstTime = levelFirstTime; });
    }
    std::vector<std::string> EventNames() {
        std::vector<std::string> names;
        for (auto& e : Analytics().events) names.push_back(e.eventName);
        return names;
    }
    // Gives the latest event of that name, or null if none was pushed, so it serves to check
    // absence too.
    const Tarn::AnalyticEventMock::Pushed* Find(const std::string& name) { return LastPushed(name); }
    void Raise(const char* name) { Tarn::EventController::RaiseEvent(name); }
    engine::Entity* EffectWin() { return scene.gamePlay->effectWin; }
};

TEST_F(GameFlow, FirstStartBuildsLevelOneAndReportsItsFirstPlay) {
    Start();
    EXPECT_EQ(GameData().gameState, GameState::Playing);
    EXPECT_EQ(Player().levelTracking, 1);
    EXPECT_EQ(Player().levelFirstTime, 1);
    EXPECT_EQ(Level()->entity()->name(), "UiOneBar");
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"play_level", "play_level_first_time", "play_level_1"}));
    EXPECT_EQ(Find("play_level")->params, (engine::Json{{"level", 1}, {"count", 1}, {"Dx", 1}, {"Dy", 1}}));
    EXPECT_EQ(Find("play_level_first_time")->params["level"], 1);
    EXPECT_EQ(Find("play_level_1")->params, (engine::Json{{"count", 1}, {"Dx", 1}, {"Dy", 1}}));
    EXPECT_FLOAT_EQ(Find("play_level_1")->value, 1.0f);
    ASSERT_EQ(Analytics().userProperties.size(), 1u);
    EXPECT_EQ(Analytics().userProperties[0], (std::pair<std::string, std::string>{"Level", "1"}));
}

TEST_F(GameFlow, ReplayAfterALossReportsOnlyThePlay) {
    // Level 12 is above 11, so this start records the first play. Its events are cleared below,
    // and the replay then finds 12 already recorded.
    Start(12, 11);
    Raise(Ev::LEVEL_LOSE);
    EXPECT_EQ(GameData().gameState, GameState::Lose);
    EXPECT_EQ(Player().level, 12);
    const auto* over = Find("game_over");
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->params["level"], 12);
    EXPECT_EQ(over->params["isWin"], false);
    EXPECT_TRUE(over->params.contains("time"));
    EXPECT_FALSE(EffectWin()->ownActive());

    Analytics().events.clear();
    Analytics().userProperties.clear();
    Raise(Ev::NEW_GAME);
    EXPECT_EQ(GameData().gameState, GameState::Playing);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"play_level"}));
    EXPECT_EQ(Find("play_level")->params["count"], 2);  // the event's running count
    EXPECT_TRUE(Analytics().userProperties.empty());
}

TEST_F(GameFlow, WinAdvancesTheLevelButReportsThePlayedOne) {
    // Level 5 is already recorded as played, so the first-play event found after NEW_GAME can come
    // just from level 6, where the win moved the player.
    Start(5, 5);
    Raise(Ev::LEVEL_WIN);
    EXPECT_EQ(GameData().gameState, GameState::Win);
    EXPECT_EQ(Player().level, 6);
    EXPECT_TRUE(EffectWin()->ownActive());
    const auto* over = Find("game_over");
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(over->params["level"], 5);
    EXPECT_EQ(over->params["isWin"], true);
    EXPECT_EQ(over->params["time"], 0);  // whole seconds: the level lasted half of one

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
    // A milestone is one non-zero digit followed by zeros or nothing: 7, 30 and 20000 pass, 12,
    // 110 and 1010 fail on a second non-zero digit, and 0 fails for want of a leading one.
    const Case cases[] = {{1, true},    {7, true},    {10, true},   {12, false},  {30, true},
                          {99, false},  {100, true},  {110, false}, {400, true},  {1000, true},
                          {1010, false}, {20000, true}, {0, false}};
    for (const auto& c : cases) EXPECT_EQ(GameController::IsMilestoneLevel(c.level), c.milestone) << c.level;

    // Level 100 is given as already played, so the milestone event does not hang on a first play.
    Start(100, 100);
    EXPECT_NE(Find("play_level_100"), nullptr);
    for (int level : {110, 1000}) {
        // Cleared on each round so that an event from the level before cannot satisfy the checks.
        Analytics().events.clear();
        Player().level = level;
        Raise(Ev::NEW_GAME);
        EXPECT_EQ(Find("play_level_" + std::to_string(level)) != nullptr, level == 1000) << level;
        EXPECT_NE(Find("play_level"), nullptr);
    }
}

TEST_F(GameFlow, HumansNearWallsRebuildTheSurfaceWithTheOverrideRadius) {
    Start(1, 0, {{"isHumanNighWall", "true"}});
    EXPECT_TRUE(scene.surface->overrideRadius);
    // The radius is taken from the game play object, so the two must agree; a non-null world shows
    // that the surface has been built.
    EXPECT_FLOAT_EQ(scene.surface->radiusOverride, scene.gamePlay->sizeRadius);
    EXPECT_NE(scene.surface->world(), nullptr);
}

TEST_F(GameFlow, TheControllerIgnoresOtherEvents) {
    Start(3, 3);
    Analytics().events.clear();
    // Called directly rather than raised, so no other listener can react and change the state
    // being checked.
    scene.gameController->OnEventRaise(Ev::END_LEVEL_ADS, {});
    EXPECT_EQ(GameData().gameState, GameState::Playing);
    EXPECT_TRUE(Analytics().events.empty());
}

}  // namespace
