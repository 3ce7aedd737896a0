// The in-game buttons on the real game scene: which show under which switches, the guards read at
// the press, the rewards, the undo counter, and what is saved.
#include "UiSceneFixture.h"

#include <algorithm>

#include "engine/platform/Device.h"
#include "engine/platform/Sound.h"
#include "engine/world/Input.h"

namespace {

using Buttons = UiScene;

TEST_F(Buttons, TheSwitchesDecideWhichBoostersShowAtTheNextLevel) {
    Build(2);
    struct Case {
        bool undo, ally, kill;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, false}};
    for (const Case& c : cases) {
        GameData().isHaveUndo = c.undo;
        GameData().isHaveBtnAddAlly = c.ally;
        GameData().isHaveBtnKillEnemy = c.kill;
        Tarn::EventController::RaiseEvent(Ev::NEW_GAME);
        SCOPED_TRACE(testing::Message() << "undo " << c.undo << " ally " << c.ally << " kill " << c.kill);
        // Undo and convert-colour share one place: exactly one of them shows.
        EXPECT_EQ(Shown(InGame().btnUndo), c.undo);
        EXPECT_EQ(Shown(InGame().btnConvertColor), !c.undo);
        EXPECT_EQ(Shown(InGame().btnAddAlly), c.ally);
        EXPECT_EQ(Shown(InGame().btnKillEnemy), c.kill);
    }
    EXPECT_TRUE(Shown(InGame().btnVibration));  // the A/B start sets isVibrationPlug
    EXPECT_FALSE(Shown(InGame().btnLevelWin));    // debug endings: authoring builds only
}

// A restart raises END_LEVEL_ADS and then builds the level again without changing its number. The
// counts of both events tell an accepted press from an ignored one.
TEST_F(Buttons, RestartPressedTwiceStartsTheLevelOnce) {
    Build(2);
    LevelControl* before = Level();
    ASSERT_TRUE(Press("btnRestart"));
    EXPECT_EQ(probe->Count(Ev::END_LEVEL_ADS), 1);
    EXPECT_EQ(probe->Count(Ev::NEW_GAME), 2);  // the first level, then the restart
    EXPECT_NE(Level(), before);
    EXPECT_EQ(Player().level, 2);

    // Blocked until the new level's camera move has ended.
    Press("btnRestart");
    EXPECT_EQ(probe->Count(Ev::END_LEVEL_ADS), 1);
    // The ignored press leaves no click event either, so the guard comes before the analytics.
    EXPECT_EQ(Pushed("click_btn_restart_level"), 1);
    // Half a second is enough for the camera move to end. The third press then counts, which shows
    // the block is lifted and not permanent.
    StepSeconds(0.5);
    Press("btnRestart");
    EXPECT_EQ(probe->Count(Ev::END_LEVEL_ADS), 2);
}

// The counter and the move list together choose one of three outcomes, and each case is one of
// them. The refill case also makes a move first, to show that the reward leaves that move
// available for a later undo.
TEST_F(Buttons, UndoSpendsTheCounterOrRefillsItWithoutUndoing) {
    struct Case {
        const char* what;
        int count;
        bool move;
        int countAfter;
        bool undone;
        const char* event;
    };
    const Case cases[] = {
        {"empty counter: a reward refills it to two, nothing is undone", 0, true, 2, false, "reward_undo"},
        {"one left, nothing to undo: the counter is kept", 1, false, 1, false, nullptr},
        {"one left and a move: it is undone and the counter spent", 1, true, 0, true, "click_btn_undo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's own calls run once for the whole test, so each case tears the scene down
        // and sets it up again by hand. The last case is cleaned up by the fixture as usual.
        TearDown();
        SetUp();
        // The counter is set inside Build's callback, so the label and the icon checked next
        // already show it without a refresh.
        Build(2, {{"isHaveUndo", "true"}}, [&] { Player().undoCount = c.count; });
        // The video icon shows when the counter is at zero or below, where a press asks for a
        // reward and not for an undo.
        EXPECT_EQ(Shown(InGame().undoVideoIcon), c.count <= 0);
        EXPECT_EQ(InGame().txtUndoCount->text, std::to_string(c.count));
        if (c.move) {
            Tap(2);  // the two reds merge
            // The move has to finish first, because a press while the crowds run is ignored and
            // would leave the counter as it was.
            ASSERT_TRUE(RunUntilInput());
            ASSERT_EQ(Level()->lvlUndoData.listData.size(), 1u);
        }
        // Drops what the level start and the move reported, so that the size check below counts
        // the press alone.
        Analytics().events.clear();

        ASSERT_TRUE(Press("btnUndo"));
        EXPECT_EQ(Player().undoCount, c.countAfter);
        EXPECT_EQ(InGame().txtUndoCount->text, std::to_string(c.countAfter));
        EXPECT_EQ(Shown(InGame().undoVideoIcon), c.countAfter <= 0);
        // Undoing sends the crowds running again, so this is already true right after the press,
        // and only in the case that really undoes.
        EXPECT_EQ(Level()->isCrowdRun, c.undone);
        // The record stays only if a move was made and not undone. That gives 1 for the refill, 0
        // for the case without a move and 0 for the case that spends the counter.
        EXPECT_EQ(Level()->lvlUndoData.listData.size(), c.move && !c.undone ? 1u : 0u);
        // A null event means the press must report nothing at all, not just nothing about undo.
        EXPECT_EQ(Analytics().events.size(), c.event ? 1u : 0u);
        if (c.event) {
            EXPECT_EQ(Pushed(c.event), 1);
            // Saving is checked where the counter changes: 0 to 2 by the reward and 1 to 0 by the
            // undo.
            EXPECT_EQ(Stored().undoCount, c.countAfter);
        }
    }
}

TEST_F(Buttons, UndoIsIgnoredWhileCrowdsRun) {
    Build(2, {{"isHaveUndo", "true"}});
    Tap(2);
    // Stops in the first step that has the crowds running, so the press falls in the middle of the
    // move.
    ASSERT_TRUE(RunUntil([&] { return Level()->isCrowdRun; }));
    Press("btnUndo");
    // The counter was at one and stays there: an ignored press must not cost the player an undo.
    EXPECT_EQ(Player().undoCount, 1);
    EXPECT_EQ(Pushed("click_btn_undo"), 0);
}

TEST_F(Buttons, KillEnemyActsOnlyWhileARedCrowdIsLeft) {
    struct Case {
        int level;
        int redsAfter;
        int clickEvents;
    };
    // Level 2 has three red humans; level 3 has none.
    const Case cases[] = {{2, 2, 1}, {3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        TearDown();
        SetUp();
        Build(c.level, {{"isHaveBtnKillEnemy", "true"}});
        // Counted before the press, so the check that no green is lost works for both levels
        // without a fixed number.
        const int greens = GreenHumans();
        // The press has to succeed on level 3 too. There it is the button's action that finds no
        // red crowd, not the button that is out of reach.
        ASSERT_TRUE(Press("btnKillEnemy"));
        EXPECT_EQ(RedHumans(), c.redsAfter);
        EXPECT_EQ(GreenHumans(), greens);
        EXPECT_EQ(Pushed("click_btn__kill_1_human"), c.clickEvents);
        // The click and the reward go together: both are reported once when a red human is
        // removed, and neither when there is none.
        EXPECT_EQ(Pushed("reward_kill_1_human_red"), c.clickEvents);
    }
}

TEST_F(Buttons, AddAllyAddsAGreenHuman) {
    Build(2, {{"isHaveBtnAddAlly", "true"}});
    ASSERT_TRUE(Press("btnAddAlly"));
    // Level 2 starts with three greens and three reds. One more green makes four, and the level's
    // own total has to follow to 4 + 3 = 7.
    EXPECT_EQ(GreenHumans(), 4);
    EXPECT_EQ(Level()->numberHuman, 7);
}

TEST_F(Buttons, ConvertColourSwapsTheCrowdsUnlessChangesAreBlocked) {
    Build(2);
    ASSERT_TRUE(Shown(InGame().btnConvertColor));
    // The flag is read at the press. The button stays on screen, but the colours and the analytics
    // must remain untouched.
    scene.gamePlay->isBlockChangeColor = true;
    Press("btnConvertColor");
    EXPECT_EQ(GreenHumans(), 3);
    EXPECT_EQ(Pushed("click_btn_convert_color_human"), 0);

    scene.gamePlay->isBlockChangeColor = false;
    ASSERT_TRUE(Press("btnConvertColor"));
    EXPECT_EQ(GreenHumans(), 3);  // the two reds turned green, the green turned red
    EXPECT_EQ(RedHumans(), 3);
    // The level has three humans of each colour, so the totals are 3 and 3 before and after the
    // swap. Only the colour of a single crowd proves that it took place.
    EXPECT_EQ(Level()->crowds[0]->colorHumanGroup, ColorHuman::Red);
    EXPECT_EQ(Pushed("click_btn_convert_color_human"), 1);
    EXPECT_EQ(Pushed("reward_skip_convert_color"), 1);
    EXPECT_EQ(LastPushed("reward_skip_convert_color")->params["level"], 2);
}

TEST_F(Buttons, SkipStartsTheNextLevelWithoutTheEndOfLevelAd) {
    Build(2);
    ASSERT_TRUE(Press("btnNextLevel"));
    EXPECT_EQ(Player().level, 3);
    EXPECT_EQ(Stored().level, 3);
    // One NEW_GAME for the first level and one for the skipped-to level. Restart also raises the
    // ad event, while a skip must not.
    EXPECT_EQ(probe->Count(Ev::NEW_GAME), 2);
    EXPECT_EQ(probe->Count(Ev::END_LEVEL_ADS), 0);
    EXPECT_EQ(Level()->entity()->name(), "UiGreens");
    EXPECT_EQ(InGame().txtLevel->text, "Level 3");
    EXPECT_EQ(Pushed("click_btn_reward_skip_level"), 1);
    EXPECT_EQ(Pushed("reward_skip_level"), 1);
    // The event names the level that was skipped, 2, although the player is already on 3. The
    // level has to be read before it advances.
    EXPECT_EQ(LastPushed("click_btn_reward_skip_level")->params["level"], 2);
}

TEST_F(Buttons, SkipIsIgnoredOnceTheLevelIsEnding) {
    // The ending still raises its result; a level started under it would receive that result.
    Build(1);
    Tap(1);
    // Stops between the end of play and the raising of the result, which is the gap in which a
    // skip would do harm.
    ASSERT_TRUE(RunUntil([&] { return Level()->IsEndGame(); }));
    Press("btnNextLevel");
    EXPECT_EQ(Player().level, 1);
    // The ending goes on undisturbed and its win moves the player from 1 to 2 once. An accepted
    // skip would have shown as a second NEW_GAME.
    ASSERT_TRUE(RunUntil([&] { return probe->Count(Ev::LEVEL_WIN) == 1; }));
    EXPECT_EQ(Player().level, 2);
    EXPECT_EQ(probe->Count(Ev::NEW_GAME), 1);
}

TEST_F(Buttons, VibrationToggleSwapsItsIconAndIsSaved) {
    Build(2, {{"isVibrationPlug", "true"}});
    ASSERT_TRUE(Shown(InGame().btnVibration));
    EXPECT_EQ(InGame().imgVibration->sprite, "icon:vibration");
    ASSERT_TRUE(Press("btnVibration"));
    EXPECT_FALSE(Player().vibration);
    // The stored copy is compared as well as the live one, since a toggle that changed only the
    // live value would be lost at the next start.
    EXPECT_FALSE(Stored().vibration);
    EXPECT_EQ(InGame().imgVibration->sprite, "icon:mobile_off");
    EXPECT_EQ(Pushed("click_btn_Vibration_Off"), 1);
    ASSERT_TRUE(Press("btnVibration"));
    EXPECT_TRUE(Stored().vibration);
    EXPECT_EQ(InGame().imgVibration->sprite, "icon:vibration");
    EXPECT_EQ(Pushed("click_btn_Vibration_ON"), 1);
}

// Sound: the effects of a move are asked for in order; the setting is saved and silences them
// at once (the service hears nothing while it is off).
TEST_F(Buttons, SoundToggleIsSavedAndSilencesTheEffectsOfAMove) {
    using engine::SoundEffect;
    Build(1);
    auto& sound = rt->Service<engine::SoundService>();
    ASSERT_TRUE(sound.enabled);
    ASSERT_TRUE(Shown(InGame().btnSound));
    EXPECT_EQ(InGame().imgSound->sprite, "icon:volume_up");
    StepSeconds(0.5);

    ASSERT_TRUE(Press("btnSound"));
    EXPECT_FALSE(Player().sound);
    EXPECT_FALSE(Stored().sound);
    EXPECT_FALSE(sound.enabled);
    EXPECT_EQ(InGame().imgSound->sprite, "icon:volume_off");
    // Emptied first, so that the check after the next call is about that call alone.
    sound.played.clear();
    // Asked for directly and not through a button, to show that the setting holds for the service
    // as a whole.
    engine::PlaySound(SoundEffect::Tap);
    EXPECT_TRUE(sound.played.empty());

    ASSERT_TRUE(Press("btnSound"));
    EXPECT_TRUE(Stored().sound);
    EXPECT_TRUE(sound.enabled);
    ASSERT_FALSE(sound.played.empty());  // the press itself is heard once sound is back on
    EXPECT_EQ(sound.played.back(), SoundEffect::Button);

    sound.played.clear();
    Tap(1);
    // Four seconds let the move play to its end, since the win sound is among those expected.
    StepSeconds(4);
    // Looks anywhere in the list, so the checks below are about an effect being heard, not about
    // its place or how often.
    auto has = [&](SoundEffect e) { return std::find(sound.played.begin(), sound.played.end(), e) != sound.played.end(); };
    for (SoundEffect e : {SoundEffect::Tap, SoundEffect::Slide, SoundEffect::Run, SoundEffect::Win})
        EXPECT_TRUE(has(e)) << engine::SoundName(e);
    // Either sound will do for the moment the crowds meet.
    EXPECT_TRUE(has(SoundEffect::Convert) || has(SoundEffect::Merge));
}

// A locked bar does not move but answers: its lock jumps, a buzz, a warning pulse (only with
// vibration on). A tap while the crowds run answers with a short "not now".
TEST_F(Buttons, LockedAndBusyTapsAnswerWithSoundAndHaptics) {
    using engine::HapticPattern;
    using engine::SoundEffect;
    Build(2);
    StepSeconds(0.5);
    auto& sound = rt->Service<engine::SoundService>();
    auto& device = rt->Service<engine::DeviceService>().scripted();
    ASSERT_GE(Level()->plugDoors.size(), 2u);
    const int open = 1, locked = 2;
    Level()->plugDoors[1]->isLock = true;  // as a level with a lock on its second bar has it
    Level()->plugDoors[1]->AddLockPlug();
    PlugDoor* door = Level()->plugDoors[static_cast<size_t>(locked - 1)];
    ASSERT_NE(door->lockPlug, nullptr);
    const engine::Vector3 doorAt = door->transform().position();
    const float lockScale = door->lockPlug->transform().scale().x;
    for (bool vibration : {true, false}) {
        Player().vibration = vibration;
        sound.played.clear();
        device.haptics.clear();
        Tap(locked);
        Step(3);
        EXPECT_GT(door->lockPlug->transform().scale().x, lockScale * 1.1f) << "the lock jumps";
        ASSERT_FALSE(sound.played.empty());
        EXPECT_EQ(sound.played.back(), SoundEffect::Locked);
        EXPECT_EQ(device.haptics, vibration ? std::vector<HapticPattern>{HapticPattern::Warning} : std::vector<HapticPattern>{});
        StepSeconds(0.5);
        EXPECT_NEAR(door->lockPlug->transform().scale().x, lockScale, 1e-4f);
        EXPECT_LT(engine::Vector3::Distance(door->transform().position(), doorAt), 1e-3f) << "a locked bar stays put";
    }
    Player().vibration = true;
    Tap(open);
    sound.played.clear();
    device.haptics.clear();
    Tap(locked);  // input is blocked while the first move plays out
    ASSERT_FALSE(sound.played.empty());
    EXPECT_EQ(sound.played.back(), SoundEffect::NotNow);
    EXPECT_EQ(device.haptics, std::vector<HapticPattern>{HapticPattern::Selection});
}

TEST_F(Buttons, EveryButtonIsNamedAfterItsFieldAndLargeEnoughToHit) {
    engine::Application::SetEditor(true);
    Build(2, {{"isVibrationPlug", "true"}, {"isHaveUndo", "true"}});
    engine::Application::SetEditor(false);
    const std::pair<const char*, engine::Button*> fields[] = {
        {"btnRestart", InGame().btnRestart},     {"btnVibration", InGame().btnVibration},
        {"btnNextLevel", InGame().btnNextLevel}, {"btnConvertColor", InGame().btnConvertColor},
        {"btnAddAlly", InGame().btnAddAlly},     {"btnKillEnemy", InGame().btnKillEnemy},
        {"btnUndo", InGame().btnUndo},           {"btnLevelWin", InGame().btnLevelWin},
        {"btnLevelLose", InGame().btnLevelLose}, {"btnNext", Ui().screenLevelWin->btnNext},
        {"btnRetry", Ui().screenLevelLose->btnRetry}, {"buttonRate", Ui().popupRating->buttonRate},
        {"buttonNoThank", Ui().popupRating->buttonNoThank},
    };
    for (auto [name, button] : fields) {
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->entity()->name(), name);
        engine::Vector2 size = button->entity()->Get<engine::UiRect>()->size();
        EXPECT_GE(std::min(size.x, size.y), 120) << name;
    }
    EXPECT_TRUE(Shown(InGame().btnLevelWin));
    ASSERT_TRUE(Press("btnLevelLose"));
    EXPECT_EQ(GameData().gameState, Tarn::GameState::Lose);
}

}  // namespace

namespace {

// A tap on a button that lies over a bar presses the button only: the bar stays shut. The
// scripted taps go through the real input path (input system, pointer casts, UI hit testing).
TEST_F(Buttons, AButtonOverABarTakesTheTapAndTheBarStaysShut) {
    Build(1);
    PlugDoor* bar = Level()->plugDoors.at(0);
    engine::Vector3 s = scene.mapCamera->ProjectToScreen(bar->transform().position());
    const engine::Vector2 onBar{s.x, s.y};
    // The sound button, moved over the bar.
    auto* rect = InGame().btnSound->entity()->Get<engine::UiRect>();
    ASSERT_NE(rect, nullptr);
    engine::Rect r = rect->screenRect();
    engine::Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
    rect->anchorPos = rect->anchorPos + (onBar - centre);  // the canvas is at scale 1 on 1080x1920
    engine::Canvas::ForceUpdateCanvases(rt->scene());
    ASSERT_EQ(engine::UIEventSystem::Get().ButtonAt(onBar), InGame().btnSound) << "fixture: the button covers the bar";

    auto input = std::make_shared<engine::ScriptedInput>();
    rt->Service<engine::InputSystem>().AddSource(input);
    input->AtFrame(rt->frameCount + 1).Tap(onBar);
    StepSeconds(2);
    EXPECT_FALSE(Player().sound) << "the button did not take the tap";
    EXPECT_EQ(probe->Count(Ev::ON_START_MOVE_DOOR), 0) << "the tap on the button also moved the bar";
    EXPECT_FALSE(Level()->IsEndGame());

    // Moved away again, the same tap opens the bar (and wins the level).
    rect->anchorPos = rect->anchorPos + engine::Vector2{0, 10000};
    engine::Canvas::ForceUpdateCanvases(rt->scene());
    input->AtFrame(rt->frameCount + 1).Tap(onBar);
    StepSeconds(1);
    EXPECT_EQ(probe->Count(Ev::ON_START_MOVE_DOOR), 1);
}

}  // namespace
