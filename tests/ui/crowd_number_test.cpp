// Crowd sizes over the play field: the start effect's labels, and the message bubbles that replace
// the number labels when two crowds meet.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/EventSystem.h"
#include "puzzle/InfoCrowd.h"
#include "puzzle/rules_scene_support.h"
#include "ui/CrowdNumberGroup.h"
#include "ui/MessageBubble.h"
#include "ui/UIGroup.h"

namespace {

using Tarn::CrowdNumberGroup;

const engine::Color kGreen{0, 1, 0, 1};
const engine::Color kRed{1, 0, 0, 1};

// The tests play the UI's part by hand: set the switches in GameData, spawn a level, call
// StartLevelNumbers, then step the clock and look at the group's labels and bubbles. The switches
// must be set before StartLevelNumbers, which reads them once, and the level must be spawned first
// because the labels are made from its crowds.
class CrowdNumbers : public RulesScene {
protected:
    CrowdNumberGroup* group() const { return ui->crowdNumberGroup; }

    // A shipped level: grey 2 | green 5 | red 3 in a row, won by bar 2 then bar 1.
    LevelControl* SpawnGreyLast() {
        auto data = LoadLevelFile(puzzletest::ShippedLevelsDir() / "L04_GreyLast.tarn");
        return data ? SpawnData(*data) : nullptr;
    }
    LevelControl* SpawnJoinForces() {
        auto data = LoadLevelFile(puzzletest::ShippedLevelsDir() / "L03_JoinForces.tarn");
        return data ? SpawnData(*data) : nullptr;
    }

    // What the UI does for crowd numbers at every new level.
    void StartLevelNumbers(std::function<void()> onCompleted = {}) {
        // The group is switched first, because the start effect runs just when the group's own
        // flag is on. Bubbles are made even while the group is off. Without a start effect
        // onCompleted is dropped uncalled.
        Tarn::Game& game = GameData();
        group()->entity()->SetActive(game.isHaveStartEffect);
        if (game.isMessageBubble) group()->CreateMesageBubble();
        if (group()->entity()->ownActive()) group()->DoStartEffect(std::move(onCompleted));
    }

    // Copies the list as raw pointers: index 0 shows the first crowd's count, index 1 the
    // second's. The copy does not follow later changes to the list, so pointers kept across a new
    // level may dangle.
    std::vector<MessageBubble*> Bubbles() const {
        std::vector<MessageBubble*> out;
        for (auto& b : group()->listMessageBubble) out.push_back(b.get());
        return out;
    }
    // Needs the object and its parents on, so a bubble that is itself on inside a switched-off
    // group is not shown. Ask ownActive for the object's own flag. Null counts as not shown.
    bool Shown(const engine::Component* c) const { return c && c->entity()->activeInTree(); }
    // The point is the middle of a 1080 x 1920 screen. Null means no UI graphic takes the touch
    // there.
    engine::Graphic* TopGraphicAtCentre() const {
        return engine::UIEventSystem::Get().Raycast({540, 960}).graphic;
    }
};

TEST_F(CrowdNumbers, StartEffectLabelsEveryCrowdThenEndsAfterTwoSecondsOfGameTime) {
    GameData().isHaveStartEffect = true;
    LevelControl* level = SpawnGreyLast();
    ASSERT_NE(level, nullptr);
    double started = rt->time, completedAt = -1;
    int completions = 0;
    StartLevelNumbers([&] {
        ++completions;
        completedAt = rt->time;
    });

    // Crowds in list order: green 5, grey 2, red 3. Grey is labelled red.
    ASSERT_EQ(group()->listTxtNum.size(), level->crowds.size());
    const std::vector<engine::Color> colours{kGreen, kRed, kRed};
    // Pins the order the colour table relies on: if index 1 held a red crowd, its red label would
    // prove nothing about grey.
    ASSERT_EQ(level->crowds[1]->colorHumanGroup, ColorHuman::Gray);
    for (std::size_t i = 0; i < level->crowds.size(); ++i) {
        engine::Text* label = group()->listTxtNum[i].get();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text, std::to_string(level->crowds[i]->listHuman.size())) << i;
        EXPECT_EQ(label->color, colours[i]) << i;
        EXPECT_TRUE(Shown(label)) << i;
    }
    EXPECT_FALSE(group()->txtSample->entity()->ownActive());
    // Each label stands over its own crowd: grey (west) left of green, green left of red.
    EXPECT_LT(group()->listTxtNum[1]->uiRect()->anchorPos.x, group()->listTxtNum[0]->uiRect()->anchorPos.x);
    EXPECT_LT(group()->listTxtNum[0]->uiRect()->anchorPos.x, group()->listTxtNum[2]->uiRect()->anchorPos.x);
    EXPECT_EQ(TopGraphicAtCentre(), group()->background) << "the backdrop holds touches during the effect";

    StepSeconds(0.5);
    EXPECT_NEAR(group()->background->color.a, CrowdNumberGroup::kBackdropAlpha, 0.05f);
    // Now 1.9 s in, just short of the two seconds, so nothing may have completed; the 0.2 s step
    // below carries the clock to 2.1 s.
    StepSeconds(1.4);
    EXPECT_EQ(completions, 0) << "completed " << completedAt - started << " s in";
    EXPECT_TRUE(group()->entity()->ownActive());
    StepSeconds(0.2);
    ASSERT_EQ(completions, 1);
    // The lower slack absorbs rounding in the summed frame times; the upper one allows two frames,
    // since completion can only land on a frame step.
    EXPECT_GE(completedAt - started, 2.0 - 1e-6);
    EXPECT_LE(completedAt - started, 2.0 + 2 * kFrame);
    EXPECT_FALSE(group()->entity()->ownActive());
    // The group comes back on for the bubbles; the effect's labels must not come with it.
    for (const auto& label : group()->listTxtNum) EXPECT_FALSE(label->entity()->ownActive());
    EXPECT_NEAR(group()->background->color.a, 0.0f, 1e-4f);
    EXPECT_EQ(TopGraphicAtCentre(), nullptr);
    StepSeconds(1.0);
    EXPECT_EQ(completions, 1);
}

TEST_F(CrowdNumbers, MeetingCrowdsShowBothCountsInBubblesAndCallBackOnceWhenTheSecondHasGrown) {
    GameData().isMessageBubble = true;
    LevelControl* level = SpawnGreyLast();
    ASSERT_NE(level, nullptr);
    StartLevelNumbers();
    ASSERT_EQ(Bubbles().size(), 2u);
    EXPECT_FALSE(group()->entity()->ownActive()) << "no start effect: the group rests off";

    int calls = 0;
    InfoCrowd begin{5, &level->crowds[0]->transform(), kGreen};
    InfoCrowd end{3, &level->crowds[2]->transform(), kRed};
    // The group is off up to here, so the meeting has to switch it on as well as the two bubbles,
    // or Shown would stay false.
    gamePlay->ShowNumberHuman(begin, end, [&] { ++calls; });
    MessageBubble* first = Bubbles()[0];
    MessageBubble* second = Bubbles()[1];
    EXPECT_TRUE(Shown(first));
    EXPECT_TRUE(Shown(second));
    EXPECT_EQ(first->txtMes->text, "5");
    EXPECT_EQ(first->txtMes->color, kGreen);
    EXPECT_EQ(second->txtMes->text, "3");
    EXPECT_EQ(second->txtMes->color, kRed);
    EXPECT_FLOAT_EQ(second->transform().scale().x, 0.0f);
    EXPECT_LT(first->entity()->Get<engine::UiRect>()->anchorPos.x,
              second->entity()->Get<engine::UiRect>()->anchorPos.x);
    EXPECT_EQ(TopGraphicAtCentre(), group()->background);

    // The second bubble grows from scale 0 to 1, and the callback waits for that growth. From the
    // meeting: at 0.4 s no callback yet, at 0.55 s called with the bubble at full size, at 0.9 s
    // both bubbles gone.
    StepSeconds(0.4);
    EXPECT_EQ(calls, 0);
    StepSeconds(0.15);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(second->transform().scale().x, 1.0f);
    // The backdrop lets go of touches by the time of the callback, while the bubbles are still up,
    // so input need not wait for them to vanish.
    EXPECT_FALSE(group()->background->hitTarget);
    EXPECT_EQ(TopGraphicAtCentre(), nullptr);
    EXPECT_TRUE(Shown(second)) << "the bubbles linger a moment";
    StepSeconds(0.35);
    EXPECT_FALSE(Shown(first));
    EXPECT_FALSE(Shown(second));
    EXPECT_FALSE(ui->numberBegin->entity()->ownActive());
    EXPECT_FALSE(ui->numberEnd->entity()->ownActive());
    StepSeconds(1.0);
    EXPECT_EQ(calls, 1);
}

TEST_F(CrowdNumbers, WithoutBubblesTheMeetingFallsBackToTheNumberLabels) {
    GameData().isMessageBubble = true;  // switched on after the level started: no bubbles made
    LevelControl* level = SpawnGreyLast();
    ASSERT_NE(level, nullptr);
    int calls = 0;
    // StartLevelNumbers is not called, so the bubble list is empty although the switch is on. The
    // choice has to rest on the bubbles that exist, not on the switch alone.
    gamePlay->ShowNumberHuman({5, &level->crowds[0]->transform(), kGreen}, {3, &level->crowds[2]->transform(), kRed},
                              [&] { ++calls; });
    EXPECT_TRUE(ui->numberBegin->entity()->ownActive());
    EXPECT_EQ(ui->numberBegin->text, "5");
    StepSeconds(0.6);
    EXPECT_EQ(calls, 1);
}

TEST_F(CrowdNumbers, HidenCountsRealTimeWhateverTheGameSpeed) {
    GameData().isMessageBubble = true;
    ASSERT_NE(SpawnGreyLast(), nullptr);
    StartLevelNumbers();
    group()->entity()->SetActive(true);
    MessageBubble* bubble = Bubbles()[0];
    // At scale 0 game time stands still, so a hide timed by it would never come; at 1.2 it runs
    // ahead and the hide would come early. In real time it falls between 0.25 s and 0.32 s at each
    // scale.
    for (float scale : {0.0f, 1.2f, 1.0f}) {
        SCOPED_TRACE(scale);
        bubble->entity()->SetActive(true);
        rt->timeScale = scale;
        double gameStart = rt->time;
        bubble->Hiden();
        StepSeconds(0.25);
        EXPECT_TRUE(bubble->entity()->ownActive());
        StepSeconds(0.07);
        EXPECT_FALSE(bubble->entity()->ownActive());
        // Confirms that the scale took effect: 0.32 s of real time is 0 s of game time at scale 0
        // and 0.384 s at 1.2.
        EXPECT_NEAR(rt->time - gameStart, 0.32 * scale, 0.05);
    }
    // A bubble shown again before its hide is due stays up.
    rt->timeScale = 1.0f;
    bubble->ShowMessage("4", kGreen, &gamePlay->levelCurrent->crowds[0]->transform(), {});
    // The hide is due about 0.3 s from here. The second ShowMessage comes at 0.1 s and the check
    // at 0.6 s, so a hide left pending would have switched the bubble off by then.
    bubble->Hiden();
    StepSeconds(0.1);
    bubble->ShowMessage("6", kGreen, &gamePlay->levelCurrent->crowds[0]->transform(), {});
    StepSeconds(0.5);
    EXPECT_TRUE(bubble->entity()->ownActive());
    EXPECT_EQ(bubble->txtMes->text, "6");
}

// Both variants on, as A/B tests may set them: the start effect's clearing must not leave the
// level without bubbles. The two bubbles serve every encounter of the level; the next level gets
// two new ones.
TEST_F(CrowdNumbers, BubbleLevelPlaysToAWinWithTwoBubblesAndTheNextLevelGetsNewOnes) {
    GameData().isMessageBubble = true;
    GameData().isHaveStartEffect = true;
    LevelControl* level = SpawnGreyLast();
    ASSERT_NE(level, nullptr);
    StartLevelNumbers();
    const std::vector<MessageBubble*> made = Bubbles();
    ASSERT_EQ(made.size(), 2u);
    StepSeconds(2.1);
    ASSERT_FALSE(group()->entity()->ownActive());
    for (MessageBubble* b : made) EXPECT_FALSE(b->entity()->ownActive());

    int shows = gamePlay->numberShowCount;
    for (int bar : {2, 1}) {
        SCOPED_TRACE(bar);
        Tap(level->plugDoors[static_cast<std::size_t>(bar - 1)]);
        bool bubblesSeen = false;
        double start = rt->time;
        // Thirty seconds of game time bound the wait, so a level that never settles fails at the
        // assert below instead of hanging.
        while (!Settled() && rt->time - start < 30) {
            Step();
            EXPECT_FALSE(ui->numberBegin->entity()->ownActive());
            EXPECT_FALSE(ui->numberEnd->entity()->ownActive());
            // Latched, because the bubbles may be gone by the time the level settles. Both must be
            // up in the same frame to count.
            bubblesSeen = bubblesSeen || (Shown(made[0]) && Shown(made[1]));
        }
        ASSERT_TRUE(Settled()) << "stuck after bar " << bar;
        EXPECT_EQ(gamePlay->numberShowCount, ++shows);
        EXPECT_TRUE(bubblesSeen);
        EXPECT_EQ(Bubbles(), made);
        EXPECT_EQ(made[0]->txtMes->text, std::to_string(gamePlay->lastNumberBegin));
        EXPECT_EQ(made[1]->txtMes->text, std::to_string(gamePlay->lastNumberEnd));
    }
    EXPECT_EQ(level->stateLevel, StateLevel::Win);
    EXPECT_TRUE(events->Has(rulestest::kWin));
    ExpectBookkeeping("after the win");

    // Taken before the next level is spawned: a Ref turns false once its object is destroyed,
    // whereas the raw pointers in made would dangle.
    engine::Ref<MessageBubble> old0(made[0]), old1(made[1]);
    LevelControl* next = SpawnJoinForces();
    ASSERT_NE(next, nullptr);
    StartLevelNumbers();
    Step();
    EXPECT_FALSE(old0);
    EXPECT_FALSE(old1);
    ASSERT_EQ(Bubbles().size(), 2u);
    for (MessageBubble* b : Bubbles()) {
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b->txtMes, nullptr);
        EXPECT_FALSE(b->entity()->ownActive());
    }
    EXPECT_EQ(group()->listTxtNum.size(), next->crowds.size());
}

}  // namespace
