/*
 * Drives a runtime by hand, one Step per frame, and checks what objects, transforms, time and
 * queued work look like between frames. Probe components and phase hooks append to one shared call
 * list, so a test can compare the exact order in which callbacks ran. Tests clear that list midway
 * when they want to see a single stretch of frames. Creation and activation act at once, while
 * Start, updates, destruction and posted work wait for a Step.
 */
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThreadDispatcher.h"
#include "engine/core/Runtime.h"

using namespace engine;

namespace {

// Outlives each test, so the fixture empties it in SetUp; otherwise calls from an earlier test
// would show up in exact comparisons.
std::vector<std::string> g_Calls;

struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t) : tag(std::move(t)) {}
    void Awake() override { g_Calls.push_back(tag + ".Awake"); }
    void OnEnable() override { g_Calls.push_back(tag + ".OnEnable"); }
    void Start() override { g_Calls.push_back(tag + ".Start"); }
    void Update() override { g_Calls.push_back(tag + ".Update"); }
    void LateUpdate() override { g_Calls.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_Calls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_Calls.push_back(tag + ".OnDestroy"); }
};

// scene refers into rt, so rt has to be declared first.
struct CoreTest : ::testing::Test {
    Runtime rt{std::make_unique<ManualClock>()};
    Scene& scene = rt.scene();
    void SetUp() override { g_Calls.clear(); }
};

}  // namespace

TEST_F(CoreTest, OwnAndTreeActiveFlagsDiffer) {
    auto* parent = scene.CreateObject("parent");
    auto* child = scene.CreateObject("child", parent);
    parent->SetActive(false);
    EXPECT_TRUE(child->ownActive());
    EXPECT_FALSE(child->activeInTree());
    parent->SetActive(true);
    EXPECT_TRUE(child->activeInTree());
}

TEST_F(CoreTest, LifecycleOrderAcrossFramesAndActivation) {
    auto* go = scene.CreateObject("a");
    go->Add<Probe>("a");
    // Awake and OnEnable run inside Add; Start waits for the first frame.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    rt.Step(0.016);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}));
    g_Calls.clear();
    go->SetActive(false);
    // This frame must add nothing to the list, since the object is inactive. Switching it back on
    // repeats OnEnable but not Awake.
    rt.Step(0.016);
    go->SetActive(true);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"a.OnDisable", "a.OnEnable"}));
}

TEST_F(CoreTest, InactiveObjectAwakesOnFirstActivation) {
    auto* parent = scene.CreateInactive("p");
    auto* child = scene.CreateObject("c", parent);
    child->Add<Probe>("c");
    // The child's own flag is on, but an inactive ancestor is enough to hold back Awake.
    EXPECT_TRUE(g_Calls.empty());
    parent->SetActive(true);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
}

TEST_F(CoreTest, DestroyTakesEffectAtEndOfFrameAndRefsTurnFalse) {
    auto* parent = scene.CreateObject("p");
    auto* child = scene.CreateObject("c", parent);
    auto* probe = child->Add<Probe>("c");
    // The Refs are taken before Destroy because the raw pointers must not be used once the frame
    // has ended.
    Ref<Entity> refParent(parent);
    Ref<Probe> refProbe(probe);
    scene.Destroy(parent);
    EXPECT_TRUE(refParent);  // still there until the frame ends
    rt.Step(0.016);
    EXPECT_FALSE(refParent);
    EXPECT_FALSE(refProbe);
    EXPECT_EQ(g_Calls.back(), "c.OnDestroy");
    EXPECT_TRUE(scene.roots().empty());
}

TEST_F(CoreTest, SceneLoadKeepsObjectsMarkedToSurvive) {
    auto* kept = scene.CreateObject("kept");
    auto* keptChild = scene.CreateObject("kc", kept);
    scene.CreateObject("gone");
    // Marking a child keeps its whole tree: the root "kept" survives the load although only "kc"
    // was marked.
    scene.KeepAcrossLoads(keptChild);
    Ref<Entity> k(kept);
    scene.Load([](Scene& s) { s.CreateObject("new"); });
    ASSERT_EQ(scene.roots().size(), 2u);
    EXPECT_TRUE(k);
    EXPECT_EQ(scene.roots()[1]->name(), "new");
    EXPECT_EQ(scene.Find("gone"), nullptr);
}

TEST_F(CoreTest, WorldAndLocalConversions) {
    auto* parent = scene.CreateObject("p");
    parent->transform().SetPos({1, 2, 3});
    parent->transform().SetAngles({0, 90, 0});
    parent->transform().SetScale({2, 2, 2});
    auto* child = scene.CreateObject("c", parent);
    child->transform().SetPos({1, 0, 0});
    // The local offset (1, 0, 0) scales to (2, 0, 0), turns to (0, 0, -2) and lands at (1, 2, 1)
    // once the parent's position is added.
    Vector3 w = child->transform().position();
    // 90 degrees about y turns +x into -z; scale 2 doubles the offset.
    EXPECT_NEAR(w.x, 1, 1e-4);
    EXPECT_NEAR(w.y, 2, 1e-4);
    EXPECT_NEAR(w.z, 1, 1e-4);
    Vector3 back = parent->transform().ToLocal(w);
    EXPECT_NEAR(back.x, 1, 1e-4);
    EXPECT_NEAR(back.z, 0, 1e-4);

    // Reparenting keeps the world pose by default.
    child->transform().SetParent(nullptr);
    Vector3 w2 = child->transform().position();
    EXPECT_NEAR(w2.x, w.x, 1e-4);
    EXPECT_NEAR(w2.z, w.z, 1e-4);
    // The former parent's scale of 2 moves into the child's own scale, or the child would shrink
    // on being detached.
    EXPECT_NEAR(child->transform().scale().x, 2, 1e-4);
}

TEST(MathTest, AnglesRoundTrip) {
    const Vector3 cases[] = {{0, 0, 0}, {30, 45, 60}, {10, 200, 350}, {0, 90, 0}, {45, 0, 90}};
    for (Vector3 e : cases) {
        Quaternion q = Quaternion::Euler(e);
        // Compares rotations rather than angles, because different angle triples can describe the
        // same rotation.
        Quaternion r = Quaternion::Euler(q.Angles());
        EXPECT_LT(Quaternion::Angle(q, r), 0.05f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(CoreTest, FixedStepsFollowScaledTime) {
    int fixed = 0;
    rt.AddHook(FramePhase::FixedStep, [&](float) { ++fixed; });
    rt.fixedStepSeconds = 0.02f;
    rt.Step(0.0);  // first frame has no delta
    for (int i = 0; i < 10; ++i) rt.Step(0.05);
    // Ten frames of 0.05 s make 0.5 s, or 25 steps of 0.02 s. At double scale the same frames make
    // 1 s and 50 steps, so scaled time ends at 0.5 + 1.0 = 1.5 while unscaled time reaches 1.0.
    EXPECT_EQ(fixed, 25);
    rt.timeScale = 2.0f;
    fixed = 0;
    for (int i = 0; i < 10; ++i) rt.Step(0.05);
    EXPECT_EQ(fixed, 50);
    EXPECT_NEAR(rt.unscaledTime, 1.0, 1e-6);
    EXPECT_NEAR(rt.time, 1.5, 1e-5);
}

TEST_F(CoreTest, TimeScalesTheLoopCannotRunAreClamped) {
    int fixed = 0;
    rt.AddHook(FramePhase::FixedStep, [&](float) { ++fixed; });
    rt.Step(0.0);
    // Written straight into the runtime: each frame still ends, with at most the largest scale.
    for (float scale : {1e6f, std::numeric_limits<float>::infinity(), -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(scale);
        rt.timeScale = scale;
        fixed = 0;
        rt.Step(0.05);
        // Time left over from an earlier frame can complete one more step, hence the extra one.
        EXPECT_LE(fixed, static_cast<int>(0.05 * Runtime::kMaxTimeScale / rt.fixedStepSeconds) + 1);
        EXPECT_TRUE(rt.timeScale >= 0 && rt.timeScale <= Runtime::kMaxTimeScale) << rt.timeScale;
    }
    struct Case { float asked, got; };
    rt.timeScale = 1;
    // The order matters: NaN leaves the current scale alone, so its expected 4 comes from the case
    // before it.
    for (Case c : std::vector<Case>{{1e6f, 100}, {4, 4}, {std::numeric_limits<float>::quiet_NaN(), 4}, {-1, 0}}) {
        Time::set_timeScale(c.asked);
        EXPECT_EQ(Time::timeScale(), c.got) << c.asked;
    }
}

TEST_F(CoreTest, LongFramesAreClamped) {
    rt.Step(0.0);
    rt.Step(5.0);
    // Only the frame's delta is capped; the real clock still counts all 5 seconds.
    EXPECT_NEAR(rt.rawDeltaTime, rt.maximumDeltaTime, 1e-6);
    EXPECT_NEAR(rt.realSeconds(), 5.0, 1e-9);
}

TEST_F(CoreTest, WorkPostedFromAnotherThreadRunsInTheNextFramesQueuePhase) {
    scene.CreateObject("a")->Add<Probe>("a");
    const char* names[] = {"Input", "FixedStep", "Update", "Tasks", "Tweens", "LateUpdate", "EndOfFrame", "Render"};
    // p is captured by value because the hooks run after the loop has ended. names is indexed by
    // phase, so it needs an entry for each one, in enum order.
    for (int p = 0; p < static_cast<int>(FramePhase::Count); ++p)
        rt.AddHook(static_cast<FramePhase>(p), [&, p](float) { g_Calls.push_back(std::string("hook.") + names[p]); });
    // Gets Start and the frame without a delta out of the way, so the list below holds one
    // ordinary frame.
    rt.Step(0.0);
    g_Calls.clear();

    std::thread::id ranOn;
    // Joining before the next Step guarantees that the work is already queued, and that no other
    // thread touches g_Calls while it is read.
    std::thread([&] {
        MainThreadDispatcher::Main().Enqueue([&] {
            g_Calls.push_back("queued");
            ranOn = std::this_thread::get_id();
        });
    }).join();
    EXPECT_TRUE(g_Calls.empty());  // nothing runs between frames
    // Exactly one fixed step long, so the FixedStep hook appears once.
    rt.Step(rt.fixedStepSeconds);
    // Components run before the hooks of their phase, and posted work runs after Update but ahead
    // of the Tasks hook.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"hook.Input", "hook.FixedStep", "a.Update", "hook.Update", "queued",
                                                 "hook.Tasks", "hook.Tweens", "a.LateUpdate", "hook.LateUpdate",
                                                 "hook.EndOfFrame", "hook.Render"}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(MainThreadDispatcher::Main().pending(), 0u);
}
