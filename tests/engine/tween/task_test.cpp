/*
 * Checks coroutine tasks that are driven by the frames of a runtime. Starting a task runs it up to
 * its first wait, and later steps resume it when that wait is over. A manual clock supplies the
 * time, so the tests choose the length of each frame. A task ends by finishing, by an exception,
 * by being stopped, or together with its owner or runtime, and its coroutine frame is freed then,
 * which the tests count through destructors.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/tween/Task.h"

using namespace engine;

namespace {

// Adds nothing to a component; it is there so that tasks have something to belong to.
struct Owner : Component {};

// Counts destructor runs, to see that stopped frames are freed.
struct Guard {
    int* count;
    explicit Guard(int* c) : count(c) {}
    ~Guard() { ++*count; }
};

struct TaskTest : ::testing::Test {
    Runtime rt{std::make_unique<ManualClock>()};
    // Belongs to the scene of rt, so rt has to be declared first.
    Owner* owner = rt.scene().CreateObject("owner")->Add<Owner>();
    std::vector<std::string> log;
    // A frame of zero length, so the tests start after a first frame but with no time spent.
    void SetUp() override { rt.Step(0); }
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) rt.Step(dt);
    }
};

// The tag is taken by value because the coroutine reads it again after the wait, when the caller's
// string may be gone. The log is a reference and has to outlive the task.
Task Record(std::vector<std::string>& log, std::string tag, float seconds) {
    log.push_back(tag + ".begin");
    co_await WaitSeconds{seconds};
    log.push_back(tag + ".end");
}

}  // namespace

TEST_F(TaskTest, RunsAtOnceToFirstSuspensionThenResumesAfterGameTime) {
    auto h = StartTask(owner, Record(log, "a", 0.5f));
    EXPECT_EQ(log, (std::vector<std::string>{"a.begin"}));
    EXPECT_TRUE(h.IsRunning());
    // Four steps make 0.4 s, short of the 0.5 s wait; the fifth step ends it.
    Steps(4, 0.1);
    EXPECT_EQ(log.size(), 1u);
    rt.Step(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.begin", "a.end"}));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(TaskScheduler::Of(rt).RunningCount(), 0);
}

TEST_F(TaskTest, GameTimeWaitFollowsTimeScaleWhileRealTimeWaitDoesNot) {
    bool game = false, real = false;
    // The flag is a parameter rather than a capture: a coroutine keeps its parameters in its own
    // frame, but reaches captures through the lambda object, which would then have to stay alive.
    auto waitGame = [](bool& flag) -> Task {
        co_await WaitSeconds{1.0f};
        flag = true;
    };
    auto waitReal = [](bool& flag) -> Task {
        co_await WaitRealSeconds{1.0f};
        flag = true;
    };
    rt.timeScale = 0.5f;
    StartTask(owner, waitGame(game));
    StartTask(owner, waitReal(real));
    Steps(10, 0.1);  // 1 s real, 0.5 s game
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    // Ten more steps bring game time to 1 s, the point where the slowed wait ends.
    Steps(10, 0.1);
    EXPECT_TRUE(game);

    // Time scale 0 freezes game waits completely.
    bool frozen = false;
    rt.timeScale = 0;
    StartTask(owner, waitGame(frozen));
    Steps(30, 0.1);
    EXPECT_FALSE(frozen);
}

TEST_F(TaskTest, NextFrameAndWaitUntil) {
    int frames = 0;
    bool gate = false, passed = false;
    auto counter = [](int& n) -> Task {
        // Has no end of its own, so its frame is freed only when something else ends the task.
        for (;;) {
            ++n;
            co_await NextFrame{};
        }
    };
    auto waiter = [](bool& g, bool& p) -> Task {
        co_await WaitUntil{[&g] { return g; }};
        p = true;
    };
    StartTask(owner, counter(frames));
    StartTask(owner, waiter(gate, passed));
    // The first count is made inside StartTask, before any step; the three steps below bring it to
    // 4.
    EXPECT_EQ(frames, 1);
    Steps(3, 0.02);
    EXPECT_EQ(frames, 4);
    EXPECT_FALSE(passed);
    // Changing the flag resumes nothing by itself; the predicate is asked again in the next step.
    gate = true;
    rt.Step(0.02);
    EXPECT_TRUE(passed);

    // A predicate that already holds does not suspend.
    bool atOnce = false;
    StartTask(owner, waiter(gate, atOnce));
    EXPECT_TRUE(atOnce);
}

TEST_F(TaskTest, StoppedTaskNeverResumesAndFreesItsFrame) {
    int freed = 0;
    bool resumed = false;
    auto body = [](int* f, bool& r) -> Task {
        Guard g(f);
        co_await WaitSeconds{0.2f};
        r = true;
    };
    auto h = StartTask(owner, body(&freed, resumed));
    // Half of the wait, so the task is stopped while suspended.
    rt.Step(0.1);
    h.Stop();
    // The guard lives in the coroutine frame, so the count shows that Stop frees the frame itself
    // and does not leave it to a later step.
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(h.IsRunning());
    Steps(5, 0.1);
    EXPECT_FALSE(resumed);
    h.Stop();  // harmless after the end
}

TEST_F(TaskTest, DestroyedOwnerEndsItsTasksWithoutResumingThem) {
    auto* other = rt.scene().CreateObject("other")->Add<Owner>();
    int freed = 0;
    bool resumedMine = false, resumedOther = false;
    auto body = [](int* f, bool& r) -> Task {
        Guard g(f);
        co_await WaitSeconds{0.3f};
        r = true;
    };
    auto mine = StartTask(owner, body(&freed, resumedMine));
    auto theirs = StartTask(other, body(&freed, resumedOther));
    rt.scene().Destroy(owner->entity());
    // Just 0.1 s of the 0.3 s wait has passed, so the task can have ended only because its owner
    // was destroyed.
    rt.Step(0.1);
    EXPECT_FALSE(mine.IsRunning());
    Steps(5, 0.1);
    EXPECT_FALSE(resumedMine);
    EXPECT_TRUE(resumedOther);
    // One frame was freed with its owner, the other after running to its end.
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(TaskScheduler::Of(rt).RunningCount(), 0);
}

TEST_F(TaskTest, StopAllTasksStopsOnlyThatOwner) {
    auto* other = rt.scene().CreateObject("other")->Add<Owner>();
    StartTask(owner, Record(log, "a", 1));
    StartTask(owner, Record(log, "b", 1));
    StartTask(other, Record(log, "c", 1));
    EXPECT_EQ(StopAllTasks(owner), 2);
    EXPECT_EQ(TaskScheduler::Of(rt).RunningCount(owner), 0);
    // 1.2 s is past all three waits, so a task of the stopped owner that still lived would have
    // logged its end.
    Steps(12, 0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"a.begin", "b.begin", "c.begin", "c.end"}));
}

TEST_F(TaskTest, AwaitingATaskRunsItToItsEndFirst) {
    auto outer = [](std::vector<std::string>& l) -> Task {
        l.push_back("outer.begin");
        // The awaited task starts at once, which is why "inner.begin" is in the log before the
        // first step.
        co_await Record(l, "inner", 0.2f);
        l.push_back("outer.after");
        co_await WaitSeconds{0.1f};
        l.push_back("outer.end");
    };
    auto h = StartTask(owner, outer(log));
    EXPECT_EQ(log, (std::vector<std::string>{"outer.begin", "inner.begin"}));
    // The inner wait of 0.2 s ends in the second step, and the outer task goes on in that same
    // step without losing a frame.
    Steps(2, 0.1);
    EXPECT_EQ(log.back(), "outer.after");
    rt.Step(0.1);
    EXPECT_EQ(log.back(), "outer.end");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(TaskTest, StoppingAnAwaitingTaskFreesTheAwaitedOneToo) {
    int freed = 0;
    auto inner = [](int* f) -> Task {
        Guard g(f);
        co_await WaitSeconds{5};
    };
    auto outer = [&](int* f) -> Task {
        Guard g(f);
        co_await inner(f);
    };
    auto h = StartTask(owner, outer(&freed));
    rt.Step(0.1);
    h.Stop();
    // One for each of the two frames: the awaited task has no handle here, so it must go with the
    // task that awaits it.
    EXPECT_EQ(freed, 2);
}

TEST_F(TaskTest, ExceptionsAreLoggedAndEndTheTask) {
    std::vector<std::string> errors;
    int id = Log::AddListener([&](const std::string& m, const std::string&, LogType t) {
        // Keeps exceptions alone, so other log lines cannot change the count.
        if (t == LogType::Exception) errors.push_back(m);
    });
    auto thrower = []() -> Task {
        co_await NextFrame{};
        throw std::runtime_error("boom");
    };
    bool caught = false;
    auto catcher = [&]() -> Task {
        try {
            co_await thrower();
        } catch (const std::runtime_error&) {
            caught = true;
        }
    };
    // The same coroutine runs twice: by itself, where nobody can catch the exception and it is
    // logged, and inside the catcher, where it is caught. So just one error is expected.
    auto h = StartTask(owner, thrower());
    StartTask(owner, catcher());
    rt.Step(0.1);
    // Removed before the ASSERT below, which can leave the test early while the listener still
    // refers to the local vector.
    Log::RemoveListener(id);
    EXPECT_FALSE(h.IsRunning());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("boom"), std::string::npos);
    EXPECT_TRUE(caught);  // an awaited task's exception reaches the awaiter
    EXPECT_EQ(TaskScheduler::Of(rt).RunningCount(), 0);
}

TEST_F(TaskTest, TaskCanStopItselfAndItsOwnerAtOnce) {
    bool after = false;
    TaskHandle self;
    auto body = [&]() -> Task {
        // This wait is needed: self is assigned only after StartTask has returned, so stopping it
        // earlier would reach an empty handle.
        co_await NextFrame{};
        // The coroutine is running, so its code goes on after being stopped. It is the next wait
        // that it never gets past, and StopAllTasks must cope with a task already stopped.
        self.Stop();
        StopAllTasks(owner);
        co_await NextFrame{};
        after = true;
    };
    self = StartTask(owner, body());
    Steps(3, 0.1);
    EXPECT_FALSE(after);
    EXPECT_FALSE(self.IsRunning());
}

TEST_F(TaskTest, TasksEndWithTheRuntime) {
    int freed = 0;
    TaskHandle h;
    {
        Runtime local{std::make_unique<ManualClock>()};
        auto body = [](int* f) -> Task {
            Guard g(f);
            co_await WaitSeconds{10};
        };
        // Without an owner the task lives as long as the runtime that is current now, which is the
        // local one and not the fixture's.
        h = StartTask(nullptr, body(&freed));
        local.Step(0.1);
        EXPECT_TRUE(h.IsRunning());
    }
    // Its 10 s wait was far from over, so the frame was freed by the end of the runtime.
    EXPECT_EQ(freed, 1);
    EXPECT_FALSE(h.IsRunning());
    // The handle outlives both task and runtime, and using it must still do nothing.
    h.Stop();
}
