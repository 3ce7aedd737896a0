// The screens on the real game scene: the result screens lead on to the next level or a replay,
// the rating prompt comes at its levels until answered, and the tutorial hand shows on level 1.
#include "UiSceneFixture.h"

#include "ui/ConfettiBurst.h"

namespace {

using Screens = UiScene;

// The object must carry a FadeGroup: the result of Get is used unchecked.
float Alpha(const engine::Component* c) { return c->entity()->Get<engine::FadeGroup>()->alpha; }

TEST_F(Screens, WinThenNextPlaysTheNextLevel) {
    Build(1);
    Tap(1);
    ASSERT_TRUE(RunUntil([&] { return GameData().gameState == Tarn::GameState::Win; }));
    Tarn::ScreenLevelWin& win = *Ui().screenLevelWin;
    EXPECT_TRUE(Shown(&win));
    EXPECT_EQ(win.txtLevel->text, "Level 1");  // the level just won; the player is on 2 already
    EXPECT_EQ(Player().level, 2);
    EXPECT_TRUE(scene.gamePlay->effectWin->ownActive());
    // The in-game screen fades out, then is switched off.
    StepSeconds(0.15);
    // At 0.15 s both fades are under way together, the in-game screen going out and the win screen
    // coming in; by 0.45 s the first has ended and switched its object off.
    EXPECT_TRUE(Shown(&InGame()));
    EXPECT_LT(Alpha(&InGame()), 1.0f);
    EXPECT_GT(Alpha(&win), 0.0f);
    StepSeconds(0.3);
    EXPECT_FALSE(Shown(&InGame()));
    // The celebration has thrown its pieces out.
    const Tarn::ConfettiBurst::Piece& piece = win.celebration->pieces.at(0);
    // Measured from the burst's own origin, so a piece that never left it would give about 0.
    EXPECT_GT((piece.rect->anchorPos - win.celebration->origin).Magnitude(), 100.0f);

    ASSERT_TRUE(Press("btnNext"));
    EXPECT_EQ(probe->Count(Ev::END_LEVEL_ADS), 1);
    EXPECT_EQ(probe->Count(Ev::NEW_GAME), 2);
    EXPECT_EQ(Level()->entity()->name(), "UiTwoBars");
    EXPECT_EQ(GameData().gameState, Tarn::GameState::Playing);
    EXPECT_FALSE(Shown(&win));  // at once, so Next cannot be pressed twice
    EXPECT_TRUE(Shown(&InGame()));
    EXPECT_EQ(InGame().txtLevel->text, "Level 2");
    EXPECT_FALSE(scene.gamePlay->effectWin->ownActive());
    EXPECT_EQ(Pushed("click_btn_next_level"), 1);
    EXPECT_EQ(Ui().textHello->text, "Hello Tarn 2");
    // The in-game screen was faded out by the win, so its alpha has to be brought all the way back
    // to 1.
    StepSeconds(0.4);
    EXPECT_FLOAT_EQ(Alpha(&InGame()), 1.0f);
}

TEST_F(Screens, LossThenRetryReplaysTheSameLevel) {
    Build(2);
    // On this level bar 2 then bar 1 loses. The second tap waits until the level takes input
    // again.
    Tap(2);
    ASSERT_TRUE(RunUntilInput());
    Tap(1);
    ASSERT_TRUE(RunUntil([&] { return GameData().gameState == Tarn::GameState::Lose; }));
    Tarn::ScreenLevelLose& lose = *Ui().screenLevelLose;
    EXPECT_TRUE(Shown(&lose));
    EXPECT_FALSE(Shown(Ui().screenLevelWin));
    EXPECT_EQ(lose.txtLevel->text, "Level 2");
    StepSeconds(0.5);

    ASSERT_TRUE(Press("btnRetry"));
    EXPECT_EQ(probe->Count(Ev::END_LEVEL_ADS), 1);
    EXPECT_EQ(Player().level, 2);
    EXPECT_EQ(Level()->entity()->name(), "UiTwoBars");
    EXPECT_EQ(Level()->stateLevel, StateLevel::Idle);
    EXPECT_EQ(GreenHumans(), 3);
    EXPECT_FALSE(Shown(&lose));
    EXPECT_TRUE(Shown(&InGame()));
    EXPECT_EQ(Pushed("click_btn_replay"), 1);
    EXPECT_FALSE(Press("btnRetry"));  // gone with its screen
}

TEST_F(Screens, TheRatingPromptComesAtItsLevelsUntilAnswered) {
    Build(10);
    Tarn::PopupRating& popup = *Ui().popupRating;
    // Sets the level outright on each call, because LEVEL_WIN moves the player on by one. NEW_GAME
    // has to come first, so that the win belongs to that level.
    auto winLevel = [&](int level) {
        Player().level = level;
        Tarn::EventController::RaiseEvent(Ev::NEW_GAME);
        Tarn::EventController::RaiseEvent(Ev::LEVEL_WIN);
        return Shown(&popup);
    };
    for (int level = 10; level <= 16; ++level) {
        // An unanswered prompt puts the next one three levels on: 10, 13, 16, which leaves
        // levelRate at 19.
        bool due = level == 10 || level == 13 || level == 16;
        EXPECT_EQ(winLevel(level), due) << level;
        EXPECT_EQ(Ui().screenLevelWin->txtLevel->text, "Level " + std::to_string(level));
        // Hide closes the popup without counting as an answer, so the prompts go on.
        if (due) popup.Hide();
    }
    EXPECT_EQ(Player().levelRate, 19);
    EXPECT_EQ(Pushed("show_rate"), 3);

    // No thanks ends the prompts as an answer does.
    EXPECT_TRUE(winLevel(19));
    ASSERT_TRUE(Press("buttonNoThank"));
    EXPECT_FALSE(Shown(&popup));
    EXPECT_TRUE(Player().haveAlreadyRate);
    EXPECT_EQ(Pushed("rate_no_thank"), 1);
    // Level 22 would be the next one due after 19, so its absence shows the answer at work;
    // show_rate stays at 4, for levels 10, 13, 16 and 19.
    EXPECT_FALSE(winLevel(22));
    EXPECT_EQ(Pushed("show_rate"), 4);
}

TEST_F(Screens, RatePressedOpensTheReviewOrTheStorePage) {
    for (bool inApp : {false, true}) {
        SCOPED_TRACE(inApp ? "in-app review" : "store page");
        // Each round needs a fresh scene with its own switches. gtest has already called SetUp
        // once and will call TearDown at the end, so tearing down first keeps the calls paired.
        TearDown();
        SetUp();
        Build(10, {{"isInAppRating", inApp ? "true" : "false"}});
        std::vector<std::string> opened;
        // Records the address instead of opening it, so the test can tell which of the two ways
        // was taken.
        scene.services->SupportPart().openUrl = [&](const std::string& url) { opened.push_back(url); };
        uiscene::LogCapture log;
        Tarn::EventController::RaiseEvent(Ev::LEVEL_WIN);
        Tarn::PopupRating& popup = *Ui().popupRating;
        ASSERT_TRUE(Shown(&popup));
        // Drawn over everything, its backdrop fading in.
        EXPECT_EQ(popup.transform().IndexInParent(), popup.transform().parent()->childCount() - 1);
        engine::Image* blur = popup.BlurImage()->Get<engine::Image>();
        EXPECT_FLOAT_EQ(blur->color.a, 0.0f);
        StepSeconds(0.4);
        EXPECT_FLOAT_EQ(blur->color.a, popup.valueBlur);

        ASSERT_TRUE(Press("buttonRate"));
        EXPECT_FALSE(Shown(&popup));
        EXPECT_TRUE(Player().haveAlreadyRate);
        EXPECT_EQ(Pushed("rate_love_it"), 1);
        EXPECT_EQ(log.Has("Request in-app review"), inApp);
        EXPECT_EQ(opened, inApp ? std::vector<std::string>{}
                                : std::vector<std::string>{"market://details?id=" + engine::Application::identifier()});
    }
}

TEST_F(Screens, TheTutorialHandShowsOnLevelOneOnlyAndGoesAtTheFirstMove) {
    struct Case {
        int level;
        bool tutorial;
        bool shown;
    };
    // The hand needs both level 1 and the switch. Each false case takes away just one: the switch
    // at level 1, then the level with the switch on.
    const Case cases[] = {{1, true, true}, {1, false, false}, {2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " tutorial " << c.tutorial);
        TearDown();
        SetUp();
        Build(c.level, {{"isHaveTutorial", c.tutorial ? "true" : "false"}});
        Tarn::TutorialUIGroup& tutorial = *Ui().tutorialUIGroup;
        EXPECT_EQ(Shown(&tutorial), c.shown);
        if (!c.shown) continue;
        // Over the first bar, 20 canvas units up (canvas units are pixels at 1080 x 1920).
        PlugDoor* door = Level()->plugDoors.at(0);
        // The door has a world position, so the map camera projects it to the screen before it is
        // compared with the hand.
        engine::Vector3 bar = scene.mapCamera->ProjectToScreen(door->transform().position());
        engine::Vector3 hand = tutorial.handTrans->position();
        EXPECT_NEAR(hand.x, bar.x, 1.0f);
        EXPECT_NEAR(hand.y, bar.y + 20, 1.0f);
        // It pulses.
        engine::Vector3 small = tutorial.roundSmall->transform().scale();
        EXPECT_LT(small.x, 1.0f);

        Tap(1);
        EXPECT_FALSE(Shown(&tutorial));
        EXPECT_EQ(probe->Count(Ev::ON_START_MOVE_DOOR), 1);
    }
}

}  // namespace
