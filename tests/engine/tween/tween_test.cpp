/*
 * Checks the tweens, which move a value to a target over time, and the sequences that arrange
 * tweens, pauses and callbacks on one timeline. A tween registers itself when it is made and is
 * then advanced by the steps of the runtime, so the tests only make it, step a manual clock and
 * look at the values. Expected positions follow from steps times their length and the easing
 * curve. Handles are light references that may be used after their tween has ended, and the last
 * tests cover owners, nesting and callbacks that end tweens while they are being advanced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/tween/Task.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

// An empty component, used to aim a tween or a task at a component instead of its object.
struct Body : Component {};

// The object and its transform belong to the scene of rt, so rt must stay the first member. With
// the default step of 0.1 s, ten steps make one second.
struct TweenTest : ::testing::Test {
    Runtime rt{std::make_unique<ManualClock>()};
    Entity* go = rt.scene().CreateObject("go");
    Transform& tr = go->transform();
    void SetUp() override { rt.Step(0); }
    void Steps(int n, double dt = 0.1) {
        for (int i = 0; i < n; ++i) rt.Step(dt);
    }
    float X() const { return tr.pos().x; }
};

// Compares each axis by itself, so a failure shows which one is off.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(EaseTest, CurvesStartAtZeroEndAtOneAndHaveTheirShape) {
    // Walks the enum by its numbers and relies on InOutBounce being the last curve; one added
    // after it would go unchecked.
    for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 0.0f), 0.0f) << e;
        EXPECT_EQ(EaseValue(static_cast<Ease>(e), 1.0f), 1.0f) << e;
    }
    struct Case {
        Ease ease;
        float t, value;
    };
    // The values follow from the curves: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and InOutCubic at
    // 0.25 is 4 * 0.25 cubed = 0.0625. The in-out curves are sampled away from the middle where
    // possible, since many of them give 0.5 there.
    for (const Case& c : std::vector<Case>{{Ease::Linear, 0.3f, 0.3f},
                                           {Ease::InQuad, 0.5f, 0.25f},
                                           {Ease::OutQuad, 0.5f, 0.75f},
                                           {Ease::InOutQuad, 0.25f, 0.125f},
                                           {Ease::InOutQuad, 0.75f, 0.875f},
                                           {Ease::InCubic, 0.5f, 0.125f},
                                           {Ease::OutCubic, 0.5f, 0.875f},
                                           {Ease::InOutCubic, 0.25f, 0.0625f},
                                           {Ease::InSine, 0.5f, 1 - std::cos(kPi / 4)},
                                           {Ease::OutSine, 0.5f, std::sin(kPi / 4)},
                                           {Ease::InOutSine, 0.5f, 0.5f},
                                           {Ease::OutBounce, 0.5f, 0.765625f}})
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.value, 1e-5f) << static_cast<int>(c.ease) << " at " << c.t;
    EXPECT_LT(EaseValue(Ease::InBack, 0.2f), 0.0f);   // pulls back first
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f);  // overshoots
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

TEST_F(TweenTest, MovesFromCurrentValueWithDefaultOutQuadAndLinearOnRequest) {
    tr.SetPos({1, 0, 0});
    Tween a = Tween::MoveLocal(go, {3, 0, 0}, 1.0f);
    Steps(5);
    // Half the time with OutQuad covers three quarters of the way from 1 to 3, which gives 2.5.
    EXPECT_NEAR(X(), 1 + 2 * 0.75f, 1e-4f);
    Steps(5);
    EXPECT_EQ(tr.pos(), Vector3(3, 0, 0));  // exact end value
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(a.IsComplete());

    Tween::MoveLocal(go, {4, 0, 0}, 1.0f).Easing(Ease::Linear);
    // The new tween begins at 3, where the first one ended, so 0.3 s of 1 s gives 3.3.
    Steps(3);
    EXPECT_NEAR(X(), 3.3f, 1e-4f);
}

TEST_F(TweenTest, TweenMadeDuringAFrameStartsInTheNextOne) {
    Tween t;
    auto starter = [&]() -> Task {
        // Moves the creation of the tween out of StartTask and into the middle of the next frame.
        co_await NextFrame{};
        t = Tween::MoveLocalX(go, 1, 0.2f).Easing(Ease::Linear);
    };
    StartTask(go, starter());
    rt.Step(0.1);  // made in this frame's task phase: not advanced yet
    EXPECT_EQ(X(), 0.0f);
    // The first step that counts for the tween: 0.1 s of 0.2 s is half the way.
    rt.Step(0.1);
    EXPECT_NEAR(X(), 0.5f, 1e-4f);
    rt.Step(0.1);
    EXPECT_TRUE(t.IsComplete());
}

TEST_F(TweenTest, CompletionRunsExactlyOnceWhicheverWayTheTweenEnds) {
    // The four ways for a tween to end; KillOnly is the one that must neither jump to the end
    // value nor report completion.
    enum class End { Natural, KillComplete, Complete, KillOnly };
    for (End how : {End::Natural, End::KillComplete, End::Complete, End::KillOnly}) {
        tr.SetPos({});
        int calls = 0;
        Tween t = Tween::MoveLocal(go, {2, 0, 0}, 0.5f).OnComplete([&] { ++calls; });
        rt.Step(0.1);
        switch (how) {
            // Ten steps make a second, well past the 0.5 s duration, so this case ends by itself.
            case End::Natural: Steps(10); break;
            case End::KillComplete: t.Kill(true); break;
            case End::Complete: t.Complete(); break;
            case End::KillOnly: t.Kill(); break;
        }
        // Further calls on the ended handle change nothing.
        t.Complete();
        t.Kill(true);
        // Time goes on past the planned end, to catch a tween that is still being advanced or
        // reports its completion twice.
        Steps(6);
        int expected = how == End::KillOnly ? 0 : 1;
        EXPECT_EQ(calls, expected) << static_cast<int>(how);
        EXPECT_FALSE(t.IsActive());
        // Killed after 0.1 s of 0.5 s, the object stays where it was, short of 2.
        if (how == End::KillOnly) EXPECT_LT(X(), 2.0f);
        else EXPECT_EQ(X(), 2.0f) << static_cast<int>(how);
    }
}

TEST_F(TweenTest, CompleteBeforeStartJumpsToEndValue) {
    tr.SetPos({1, 1, 1});
    int calls = 0;
    Tween t = Tween::Scale(go, 2.0f, 1.0f).SetDelay(5).OnComplete([&] { ++calls; });
    // No step has run and the 5 s delay is untouched, so completing has to skip the delay and do
    // the start work itself.
    t.Complete();
    EXPECT_EQ(tr.scale(), Vector3(2, 2, 2));
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, LoopsEndAtTheRightValueAfterLoopsTimesDuration) {
    struct Case {
        int loops;
        RepeatMode type;
        float end;
    };
    // A yoyo ends at its start after an even number of passes and at its target after an odd one,
    // whereas a restart ends at the target whatever the number.
    for (const Case& c : std::vector<Case>{{2, RepeatMode::Yoyo, 0.0f},
                                           {3, RepeatMode::Yoyo, 1.0f},
                                           {4, RepeatMode::Yoyo, 0.0f},
                                           {3, RepeatMode::Restart, 1.0f}}) {
        tr.SetPos({});
        bool done = false;
        // The repeat count is the total number of passes and not the number of extra ones: 2 loops
        // of 0.5 s take 1 s.
        Tween::MoveLocalX(go, 1.0f, 0.5f).Easing(Ease::Linear).Repeat(c.loops, c.type).OnComplete([&] { done = true; });
        // One step short of the end: a pass takes 5 steps, so 2 loops are checked after 9 steps
        // and must finish with the tenth.
        Steps(c.loops * 5 - 1);
        EXPECT_FALSE(done) << c.loops;
        rt.Step(0.1);
        EXPECT_TRUE(done) << c.loops;
        EXPECT_NEAR(X(), c.end, 1e-5f) << c.loops << " " << static_cast<int>(c.type);
    }
}

TEST_F(TweenTest, RestartJumpsBackWhileYoyoComesBack) {
    Tween r = Tween::MoveLocalX(go, 1.0f, 1.0f).Easing(Ease::Linear).Repeat(2, RepeatMode::Restart);
    // 1.3 s is 0.3 s into the second pass: a restart is at 0.3 again, and the yoyo below has come
    // back to 1 - 0.3 = 0.7.
    Steps(13);
    EXPECT_NEAR(X(), 0.3f, 1e-4f);
    r.Kill();
    // A tween begins at the value it finds, so the position has to be reset before the second
    // half.
    tr.SetPos({});
    Tween::MoveLocalX(go, 1.0f, 1.0f).Easing(Ease::Linear).Repeat(2, RepeatMode::Yoyo);
    Steps(13);
    EXPECT_NEAR(X(), 0.7f, 1e-4f);
}

TEST_F(TweenTest, EndlessLoopsKeepGoingUntilKilled) {
    int calls = 0;
    Tween t = Tween::MoveLocalX(go, 1.0f, 0.5f).Easing(Ease::Linear).Repeat(-1, RepeatMode::Yoyo).OnComplete([&] {
        ++calls;
    });
    Steps(1002);  // 100.2 s: 200 passes and 0.2 s into the next, a forward one
    EXPECT_TRUE(t.IsActive());
    // 0.2 s of a 0.5 s pass gives 0.4. The tolerance is wider because rounding errors add up over
    // a thousand steps.
    EXPECT_NEAR(X(), 0.4f, 1e-3f);
    t.Complete();  // ends at the end of a forward pass
    EXPECT_EQ(X(), 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, SequenceRunsItemsIntervalsAndCallbacksInOrder) {
    std::vector<std::pair<std::string, double>> events;
    // Stores the runtime's time with the name, so both the order and the moment of each callback
    // can be checked.
    auto mark = [&](std::string what) { events.push_back({std::move(what), rt.time}); };
    auto* other = rt.scene().CreateObject("other");
    Sequence s = Tween::NewSequence();
    // The timeline: the first move runs from 0 to 0.2 and the joined one from 0 to 0.4. The pause
    // counts from the later end, up to 0.7, where the callback stands, and the last move runs from
    // 0.7 to 0.8. The inserted callback has an absolute time and makes nothing longer.
    s.Append(Tween::MoveLocalX(go, 1.0f, 0.2f).Easing(Ease::Linear).OnComplete([&] { mark("first"); }))
        .Join(Tween::MoveLocalY(other, 2.0f, 0.4f).Easing(Ease::Linear))
        .ThenWait(0.3f)
        .ThenCall([&] { mark("callback"); })
        .Append(Tween::MoveLocalX(go, 0.0f, 0.1f).Easing(Ease::Linear))
        .InsertCallback(0.05f, [&] { mark("inserted"); })
        .OnComplete([&] { mark("done"); });
    EXPECT_FLOAT_EQ(s.Duration(), 0.8f);
    // A step of 0.05 s puts a frame on each of the event times; together the steps make 1 s, past
    // the end at 0.8.
    for (int i = 0; i < 20; ++i) rt.Step(0.05);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, "inserted");
    EXPECT_EQ(events[1].first, "first");
    EXPECT_EQ(events[2].first, "callback");
    EXPECT_EQ(events[3].first, "done");
    // Made before the first step, so the sequence's clock matches the runtime's.
    EXPECT_NEAR(events[0].second, 0.05, 1e-4);
    EXPECT_NEAR(events[1].second, 0.2, 1e-4);
    EXPECT_NEAR(events[2].second, 0.7, 1e-4);
    EXPECT_NEAR(events[3].second, 0.8, 1e-4);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_EQ(other->transform().pos().y, 2.0f);
}

TEST_F(TweenTest, SequencedMovesStartFromWhereThePreviousEnded) {
    // The plug-door shake: out towards the other end and back.
    Vector3 a{0, 0, 0}, b{1, 0, 0};
    Sequence s = Tween::NewSequence();
    // The second move is made while the object is still at 0, yet it must begin at 0.2. Its start
    // value is therefore read when its turn comes and not when it is appended.
    s.Append(Tween::Move(go, a + (b - a).Normalized() * 0.2f, 0.05f)).Append(Tween::Move(go, a, 0.05f));
    rt.Step(0.05);
    ExpectNear(tr.position(), {0.2f, 0, 0});
    // Half-way through the second move; had it read its start too early, it would go from 0 to 0
    // and fail the check below.
    rt.Step(0.025);
    EXPECT_GT(tr.position().x, 0.0f);
    EXPECT_LT(tr.position().x, 0.2f);
    rt.Step(0.025);
    EXPECT_EQ(tr.position(), a);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, YoyoSequencePlaysBackwardsEndlessly) {
    auto* big = rt.scene().CreateObject("big");
    Sequence s = Tween::NewSequence();
    s.Append(Tween::Scale(go, 0.7f, 0.2f)).Join(Tween::Scale(big, 1.2f, 0.2f)).Repeat(-1, RepeatMode::Yoyo);
    // One pass is 0.2 s, two steps. After the next two, both objects must be back at the scale of
    // 1 they began with.
    Steps(2);
    EXPECT_NEAR(tr.scale().x, 0.7f, 1e-5f);
    EXPECT_NEAR(big->transform().scale().x, 1.2f, 1e-5f);
    Steps(2);
    EXPECT_NEAR(tr.scale().x, 1.0f, 1e-5f);
    EXPECT_NEAR(big->transform().scale().x, 1.0f, 1e-5f);
    Steps(101);  // 10.5 s: half-way into a forward pass
    EXPECT_TRUE(s.IsActive());
    // 52 whole passes take 10.4 s, and an even number means that the next one runs forwards. Half
    // of it with OutQuad gives 1 - 0.3 * 0.75 = 0.775.
    EXPECT_NEAR(tr.scale().x, 1 - 0.3f * EaseValue(Ease::OutQuad, 0.5f), 1e-3f);

    // A delayed rotation inside a looping sequence (the tutorial hand).
    auto* hand = rt.scene().CreateObject("hand");
    Sequence h = Tween::NewSequence();
    // One pass lasts 0.28 s: a rest of 0.14 s, then the turn. The gap before the inserted tween
    // belongs to the sequence and is played backwards too, so the way back begins with the turn.
    h.Insert(0.14f, Tween::RotateLocal(hand, Vector3{0, 0, 7}, 0.14f).Easing(Ease::Linear)).Repeat(-1, RepeatMode::Yoyo);
    for (int i = 0; i < 2; ++i) rt.Step(0.07);
    EXPECT_NEAR(Quaternion::Angle(hand->transform().rot(), Quaternion::Identity()), 0.0f, 0.05f);
    for (int i = 0; i < 2; ++i) rt.Step(0.07);
    EXPECT_NEAR(Quaternion::Angle(hand->transform().rot(), Quaternion::Euler(0, 0, 7)), 0.0f, 0.05f);
    // Half of the backward pass undoes the turn; the hand would now rest for the other half.
    for (int i = 0; i < 2; ++i) rt.Step(0.07);
    EXPECT_NEAR(Quaternion::Angle(hand->transform().rot(), Quaternion::Identity()), 0.0f, 0.05f);
}

TEST_F(TweenTest, SequenceRestartLoopsRewindAndRefireCallbacks) {
    int ticks = 0;
    Sequence s = Tween::NewSequence();
    // The callback stands at the very end of a pass, where the restart also happens. It must fire
    // once in each pass and neither be skipped nor doubled.
    s.Append(Tween::MoveLocalX(go, 1.0f, 0.5f).Easing(Ease::Linear)).ThenCall([&] { ++ticks; }).Repeat(3);
    // 0.7 s is one pass of 0.5 s and 0.2 s of the next, which gives 0.2 / 0.5 = 0.4.
    Steps(7);
    EXPECT_EQ(ticks, 1);
    EXPECT_NEAR(X(), 0.4f, 1e-4f);
    // Now at 1.5 s, the exact end of the third pass: the last callback has fired and the object
    // stays at the target instead of rewinding.
    Steps(8);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(X(), 1.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, SpeedBasedPathTakesLengthOverSpeed) {
    std::vector<Vector3> path{{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};  // 7 units
    bool done = false;
    // With SetSpeedBased the last argument of LocalPath is units per second and not seconds, so 7
    // units at 2 per second take 3.5 s.
    Tween t = Tween::LocalPath(go, path, 2.0f).SetSpeedBased().Easing(Ease::Linear).OnComplete([&] { done = true; });
    // 0.5 s at speed 2 is one unit, still on the first leg of the path.
    Steps(2, 0.25);
    EXPECT_FLOAT_EQ(t.Duration(), 3.5f);
    ExpectNear(tr.pos(), {1, 0, 0});
    Steps(6, 0.25);  // 4 units: 3 along x, 1 up
    ExpectNear(tr.pos(), {3, 1, 0});
    // 13 steps make 3.25 s, so the path is not finished until the fourteenth.
    Steps(5, 0.25);
    EXPECT_FALSE(done);
    rt.Step(0.25);
    EXPECT_TRUE(done);
    EXPECT_EQ(tr.pos(), Vector3(3, 4, 0));
}

TEST_F(TweenTest, EndlessRestartPathRunsTheSameWayEveryTime) {
    // The plug-door arrow: placed at the path start, endless restart, linear, speed-based.
    std::vector<Vector3> path{{-1, 0, 0}, {1, 0, 0}};
    tr.SetPos(path[0]);
    Tween t = Tween::LocalPath(go, path, 1.0f).SetSpeedBased().Easing(Ease::Linear).Repeat(-1, RepeatMode::Restart);
    // The path is 2 units long at speed 1, so a loop takes 2 s and 0.5 s leads from -1 to -0.5.
    Steps(2, 0.25);
    ExpectNear(tr.pos(), {-0.5f, 0, 0});
    Steps(8, 0.25);  // 2.5 s: 1.25 loops
    // 0.5 s into the second loop it is at the same place as in the first; a tween that took its
    // new start from the end of the loop would be elsewhere.
    ExpectNear(tr.pos(), {-0.5f, 0, 0}, 1e-3f);
    EXPECT_TRUE(t.IsActive());
}

TEST_F(TweenTest, KillByIdTargetAndAll) {
    auto* other = rt.scene().CreateObject("other");
    auto* body = other->Add<Body>();
    int completions = 0;
    auto count = [&] { ++completions; };
    // An id may be a number or a text, and several tweens may share one.
    Tween a = Tween::MoveLocalX(go, 1, 1).SetId(7).OnComplete(count);
    Tween b = Tween::MoveLocalY(go, 1, 1).SetId("fx").OnComplete(count);
    Tween c = Tween::MoveLocalZ(body, 1, 1).SetId(8).OnComplete(count);
    // Empty, but no step runs in this test, so it is still active when its id is killed.
    Sequence d = Tween::NewSequence().SetId("fx");
    EXPECT_EQ(Tween::KillById(7), 1);
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(b.IsActive());
    EXPECT_EQ(Tween::KillById("fx", true), 2);  // completes b and d
    // Only b has both completed and a callback: a was killed without completion, and d has no
    // callback.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(go->transform().pos().y, 1.0f);
    EXPECT_TRUE(Tween::IsTweening(other));  // through its component
    // The tween c was aimed at the component, so killing by object has to match the components of
    // that object too.
    EXPECT_EQ(Tween::KillTweensOf(other), 1);
    EXPECT_FALSE(c.IsActive());
    Tween::MoveLocalX(go, 1, 1);
    Tween::MoveLocalX(other, 1, 1);
    EXPECT_EQ(Tween::ActiveCount(), 2);
    EXPECT_EQ(Tween::KillAll(), 2);
    EXPECT_EQ(Tween::ActiveCount(), 0);
    // Neither killing by target nor KillAll may report completion, so the count has not moved.
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DestroyedTargetKillsItsTweensSilently) {
    auto* doomed = rt.scene().CreateObject("doomed");
    auto* body = doomed->Add<Body>();
    int calls = 0;
    Tween t = Tween::MoveLocalX(doomed, 5, 1).OnComplete([&] { ++calls; });
    Sequence s = Tween::NewSequence();
    s.Append(Tween::Scale(doomed, 2.0f, 1)).OnComplete([&] { ++calls; });
    float alpha = 1;
    // The value lives outside the scene and is reached through a getter and a setter; body serves
    // as the owner whose end stops the writes.
    Tween f = Tween::Fade(body, [&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 1).OnComplete([&] { ++calls; });
    rt.Step(0.1);
    rt.scene().Destroy(doomed);  // takes effect at the end of the next frame
    rt.Step(0.1);
    // Read after the step that removes the object, because the tween may still write during that
    // frame.
    float alphaAtDeath = alpha;
    // Two seconds, longer than the three tweens last, so any of them that had survived would have
    // completed.
    Steps(20);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(f.IsActive());
    EXPECT_EQ(alpha, alphaAtDeath);  // no writes after the target died
    t.Complete();                    // still harmless
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, TimeScaleSlowsGameTimeTweensButNotUnscaledOnes) {
    auto* ui = rt.scene().CreateObject("ui");
    rt.timeScale = 0;
    Tween::MoveLocalX(go, 1, 1).Easing(Ease::Linear);
    // SetUpdate(true) makes the tween follow real time, so a time scale of 0 does not stop it.
    Tween::MoveLocalX(ui, 1, 1).Easing(Ease::Linear).SetUpdate(true);
    Steps(5);
    EXPECT_EQ(X(), 0.0f);
    EXPECT_NEAR(ui->transform().pos().x, 0.5f, 1e-4f);
    rt.timeScale = 2;
    // Two steps of 0.1 s at double speed are 0.4 s of game time. The frozen steps before must not
    // be made up for.
    Steps(2);
    EXPECT_NEAR(X(), 0.4f, 1e-4f);
}

TEST_F(TweenTest, DelayedTweenReadsItsStartWhenItStarts) {
    Tween::MoveLocalX(go, 2, 1).Easing(Ease::Linear).SetDelay(0.5f);
    Steps(3);
    // Moves the object during the delay; a start value read at creation would still be 0.
    tr.SetPos({1, 0, 0});
    Steps(2);  // delay over: starts from 1
    EXPECT_EQ(X(), 1.0f);
    // Half of the way from 1 to 2, so 1.5; from a start of 0 it would be 1.
    Steps(5);
    EXPECT_NEAR(X(), 1.5f, 1e-4f);
}

TEST_F(TweenTest, GenericColourRotationAndFade) {
    Color c = Color::Black();
    // Without a target object the tween works on the local colour through the two lambdas.
    Tween::To([&] { return c; }, [&](Color v) { c = v; }, Color::White(), 1).Easing(Ease::Linear);
    Tween::RotateLocal(go, Vector3{0, 90, 0}, 1).Easing(Ease::Linear);
    Steps(5);
    EXPECT_NEAR(c.r, 0.5f, 1e-4f);
    // Both colours are opaque, so alpha must stay at 1 while the other channels rise.
    EXPECT_NEAR(c.a, 1.0f, 1e-6f);
    // Compares the angle between rotations and not their numbers, since a quaternion and its
    // negative are the same rotation.
    EXPECT_NEAR(Quaternion::Angle(tr.rot(), Quaternion::Euler(0, 45, 0)), 0.0f, 0.05f);
    Steps(5);
    EXPECT_EQ(c, Color::White());
    EXPECT_NEAR(tr.angles().y, 90.0f, 1e-3f);
}

TEST_F(TweenTest, StartEffectFadeYoyoFourPassesLastsTwoSeconds) {
    float alpha = 0;
    bool done = false;
    Tween::Fade(go, [&] { return alpha; }, [&](float a) { alpha = a; }, 0.7f, 0.5f)
        .Repeat(4, RepeatMode::Yoyo)
        .OnComplete([&] { done = true; });
    // The end of the first pass; the value then goes back to 0, up to 0.7 and back to 0, four
    // passes of 0.5 s.
    Steps(5);
    EXPECT_NEAR(alpha, 0.7f, 1e-5f);
    // Step 19, at 1.9 s: one step before the end.
    Steps(14);
    EXPECT_FALSE(done);
    rt.Step(0.1);
    EXPECT_TRUE(done);
    EXPECT_EQ(alpha, 0.0f);
}

TEST_F(TweenTest, CallbacksMayRestartOrKillTweens) {
    // Restarting a tween on the same target from its completion (the arrow after a toggle).
    Tween next;
    Tween::MoveLocalX(go, 1, 0.2f).OnComplete([&] { next = Tween::MoveLocalX(go, 0, 0.2f).Easing(Ease::Linear); });
    Steps(2);
    EXPECT_TRUE(next.IsActive());
    // The new tween was made inside the frame that ended the old one, so it has not been advanced
    // yet and the object is still at 1.
    EXPECT_EQ(X(), 1.0f);
    Steps(1);
    EXPECT_NEAR(X(), 0.5f, 1e-4f);

    // A completion that kills everything, including tweens later in the same frame's list.
    int later = 0;
    // Made before the z tween and due in the same step, so its callback kills the z tween before
    // that one can complete. The list of tweens changes while it is being walked, which the walk
    // has to bear. The tween in next is killed as well.
    Tween::MoveLocalY(go, 1, 0.1f).OnComplete([] { Tween::KillAll(); });
    Tween::MoveLocalZ(go, 1, 0.1f).OnComplete([&] { ++later; });
    Steps(3);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, NestedTweensFollowTheirSequence) {
    Tween inner = Tween::MoveLocalX(go, 1, 1);
    Sequence s = Tween::NewSequence();
    // From here on the sequence alone controls the tween.
    s.Append(inner);
    inner.Kill();  // ignored: the sequence drives it
    rt.Step(0.1);
    EXPECT_TRUE(inner.IsActive());
    // A nested tween does not count by itself, so sequence and tween together are one.
    EXPECT_EQ(Tween::ActiveCount(), 1);
    // Ending the sequence ends what is nested in it, so the inner handle goes inactive too.
    s.Kill();
    EXPECT_FALSE(inner.IsActive());
    Tween y = Tween::MoveLocalY(go, 1, 1).Easing(Ease::Linear);
    s.Append(y);  // an ended sequence takes nothing: y runs on its own
    rt.Step(0.1);
    EXPECT_NEAR(tr.pos().y, 0.1f, 1e-4f);
    EXPECT_EQ(Tween::ActiveCount(), 1);
}

TEST(TweenLifetimeTest, HandlesOutliveTheRuntime) {
    // Declared outside the block, so the handles are still there after the runtime has gone.
    Tween t;
    Sequence s;
    {
        Runtime rt{std::make_unique<ManualClock>()};
        auto* go = rt.scene().CreateObject("go");
        t = Tween::MoveLocalX(go, 1, 1).OnComplete([] { FAIL() << "no completion on shutdown"; });
        s = Tween::NewSequence();
        rt.Step(0.1);
        EXPECT_TRUE(t.IsActive());
    }
    // The runtime's end kills its tweens without completing them, or the callback above would have
    // failed the test.
    EXPECT_FALSE(t.IsActive());
    // Asks for completion on a tween that is gone: no value may be written and no callback run, as
    // its object no longer exists.
    t.Kill(true);
    s.Complete();
    EXPECT_FALSE(t.IsComplete());
}

TEST_F(TweenTest, FieldTweensStopWritingWhenTheirOwnerDies) {
    struct Group : Component {
        float alpha = 1;
        Color color = Color::White();
    };
    auto* g = rt.scene().CreateObject("group")->Add<Group>();
    // Takes a reference straight to a field of the component, so it is valid only as long as g is.
    // The owner is passed as well, so that its removal can end the tween.
    Tween a = Tween::To(g, g->alpha, 0.0f, 1.0f).Easing(Ease::Linear);
    Tween c = Tween::To(g, g->color, Color::Clear(), 1.0f).Easing(Ease::Linear);
    Steps(5);
    EXPECT_NEAR(g->alpha, 0.5f, 1e-4f);
    EXPECT_NEAR(g->color.a, 0.5f, 1e-4f);
    g->entity()->RemoveComponent(g);  // frees the fields at once
    // Checked before another step: the tweens must end with the removal itself, since the next
    // update would be too late.
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(c.IsActive());
    Steps(5);  // would write freed memory if the tweens went on
}

TEST_F(TweenTest, DestroyingAnObjectEndsItsTweensAndItsComponentsTasks) {
    auto* doomed = rt.scene().CreateObject("doomed");
    auto* body = doomed->Add<Body>();
    bool tweenDone = false, taskResumed = false;
    Tween t = Tween::MoveLocalX(doomed, 1, 0.5f).OnComplete([&] { tweenDone = true; });
    auto wait = [](bool& flag) -> Task {
        co_await WaitSeconds{0.5f};
        flag = true;
    };
    // The task belongs to the component and the tween above targets the object; destroying the
    // object must end both.
    TaskHandle h = StartTask(body, wait(taskResumed));
    rt.Step(0.1);
    rt.scene().Destroy(doomed);
    // A full second, past the 0.5 s that both the tween and the wait need.
    Steps(10);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(tweenDone);
    EXPECT_FALSE(taskResumed);
    EXPECT_EQ(TaskScheduler::Of(rt).RunningCount(), 0);
}

TEST_F(TweenTest, SequencesNestAndDelaysInsideThemCount) {
    auto* other = rt.scene().CreateObject("other");
    Sequence inner = Tween::NewSequence();
    // The two moves make the inner sequence 0.4 s long; it then takes its place in the outer one
    // like a single tween.
    inner.Append(Tween::MoveLocalX(go, 1, 0.2f).Easing(Ease::Linear)).Append(Tween::MoveLocalX(go, 2, 0.2f).Easing(Ease::Linear));
    Sequence outer = Tween::NewSequence();
    int done = 0;
    // A delay inside a sequence takes up time on its line: 0.4 s for the inner sequence, 0.1 s of
    // delay and 0.2 s of movement make 0.7 s.
    outer.Append(inner).Append(Tween::MoveLocalX(other, 1, 0.2f).Easing(Ease::Linear).SetDelay(0.1f)).OnComplete([&] {
        ++done;
    });
    EXPECT_FLOAT_EQ(outer.Duration(), 0.7f);
    Steps(3);
    // At 0.3 s the second inner move is half-way from 1 to 2.
    EXPECT_NEAR(X(), 1.5f, 1e-4f);
    Steps(2);
    EXPECT_EQ(X(), 2.0f);
    EXPECT_EQ(other->transform().pos().x, 0.0f);  // still in its delay
    // At 0.6 s the move, which began at 0.5 s, is half done.
    Steps(1);
    EXPECT_NEAR(other->transform().pos().x, 0.5f, 1e-4f);
    Steps(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(other->transform().pos().x, 1.0f);
}

TEST_F(TweenTest, SequenceCallbackMayEndItsOwnSequence) {
    Sequence s = Tween::NewSequence().SetId("self");
    int after = 0;
    bool done = false;
    // The kill and the callback behind it stand at the same moment, 0.1 s. Once the first has
    // ended the sequence, the items after it must be dropped, even those due in the same step.
    s.Append(Tween::MoveLocalX(go, 1, 0.1f))
        .ThenCall([&] { Tween::KillById("self"); })
        .ThenCall([&] { ++after; })
        .Append(Tween::MoveLocalX(go, 2, 0.1f))
        .OnComplete([&] { done = true; });
    Steps(5);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(done);
    // The first move reached its end before the kill, and the second one never began.
    EXPECT_EQ(X(), 1.0f);

    // A setter that kills its own tween.
    Tween t;
    float v = 0;
    // The setter uses t, which is filled only when To has returned. So it relies on the tween not
    // writing before the first step.
    t = Tween::To([&] { return v; }, [&](float x) { v = x; t.Kill(); }, 1.0f, 1.0f);
    Steps(2);
    EXPECT_FALSE(t.IsActive());
    // The write that led to the kill did happen, so the value has left 0; the tween ends after it
    // and not before.
    EXPECT_GT(v, 0.0f);
}
