/*
 * Drives a runtime frame by frame with scripted touches, mouse and keys, and checks what the input
 * queries, the presses on colliders and the swipe detector report. A test queues steps on the
 * script by frame number or time, calls Frame() to advance 1/60 s, then reads the state of that
 * frame. With PointerFixture a tap goes from the script through the input system and a ray from
 * the camera to a component that logs it. Frames count from 1, so a step queued at rt.frameCount +
 * 1 is due in the next Frame().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "engine/world/PointerEvents.h"
#include "engine/world/Swipe.h"

using namespace engine;

namespace {

// The members depend on their order: input refers to a service owned by rt, so rt must be built
// first. The script is shared with the input system, which lets a test queue more steps after it
// has been added.
struct InputFixture : ::testing::Test {
    Runtime rt{std::make_unique<ManualClock>()};
    std::shared_ptr<ScriptedInput> script = std::make_shared<ScriptedInput>();
    InputSystem& input = rt.Service<InputSystem>();
    InputFixture() {
        Screen::SetResolution(1080, 1920);
        input.AddSource(script);
    }
    void Frame() { rt.Step(1.0 / 60); }
};

TEST_F(InputFixture, TouchPhasesAcrossFramesAndTapSplitOverTwoFrames) {
    script->AtFrame(2).TouchDown({100, 200}).Wait(1).TouchMove({110, 205}).Wait(1).TouchUp({110, 205});
    script->AtFrame(6).Tap({500, 500}, 3);
    struct Seen {
        int count;
        TouchStage phase;
        Vector2 pos, delta;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < 8; ++i) {
        Frame();
        // This also runs on frames without a touch, so index 0 must be answerable when touchCount
        // is 0.
        Touch t = Input::GetTouch(0);
        seen.push_back({Input::touchCount(), t.stage, t.position, t.deltaPosition});
    }
    // seen[i] holds frame i + 1: the finger goes down in frame 2, moves in frame 3 and lifts in
    // frame 4, which are seen[1] to seen[3].
    EXPECT_EQ(seen[0].count, 0);
    EXPECT_EQ(seen[1].count, 1);
    EXPECT_EQ(seen[1].phase, TouchStage::Began);
    EXPECT_EQ(seen[2].phase, TouchStage::Moved);
    EXPECT_EQ(seen[2].delta, Vector2(10, 5));
    EXPECT_EQ(seen[3].phase, TouchStage::Ended);
    // The finger lifts where the last move left it, so the final delta is zero rather than a
    // repeat of (10, 5).
    EXPECT_EQ(seen[3].delta, Vector2(0, 0));
    EXPECT_EQ(seen[4].count, 0);
    // The tap's down and up are due in one frame; the up waits for the next.
    EXPECT_EQ(seen[5].phase, TouchStage::Began);
    // Read after the loop, when frame 8 has no touch left, so this is the answer for an index past
    // the end.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(seen[6].phase, TouchStage::Ended);
    EXPECT_EQ(seen[6].pos, Vector2(500, 500));
    EXPECT_EQ(seen[7].count, 0);
    EXPECT_TRUE(script->finished());
}

TEST_F(InputFixture, StationaryFingerAndTwoFingers) {
    // Finger 0 goes down in frame 1 and stays, finger 1 goes down in frame 2 and lifts in frame 4.
    // An ended touch is still listed in its last frame, so the count drops to 1 only in frame 5.
    script->AtFrame(1).TouchDown({10, 10}, 0).Wait(1).TouchDown({50, 50}, 1).Wait(2).TouchUp({50, 50}, 1);
    Frame();
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Stationary);
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    Frame();
    Frame();
    EXPECT_EQ(Input::GetTouch(1).stage, TouchStage::Ended);
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputFixture, MouseActsAsTouchZeroAndTouchDrivesMouse) {
    script->AtFrame(1).MouseDown({300, 400}).Wait(1).MouseMove({320, 400}).Wait(1).MouseUp({330, 400});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Began);
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(20, 0));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::GetTouch(0).stage, TouchStage::Ended);
    // No move to 330 was scripted: the release brings its own position, and the ending touch has
    // to take it over.
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(330, 400));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // Now the other way round: a finger other than 0 must press and release mouse button 0 and set
    // the mouse position.
    script->AtFrame(rt.frameCount + 1).Tap({77, 88}, 4);
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(77, 88, 0));
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));

    // With the switch off the mouse button still reports, but no touch is made from it.
    input.simulateTouchWithMouse = false;
    script->AtFrame(rt.frameCount + 1).Click({5, 5});
    Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputFixture, KeysDownHeldUpAndNames) {
    // Frame 3 holds both the release of the back quote and the press of Space. The release of
    // Space is due then too, but waits for frame 4 so that the key is seen down for one frame.
    script->AtFrame(1).KeyDown(KeyCode::BackQuote).Wait(2).KeyUp(KeyCode::BackQuote).KeyPress(KeyCode::Space);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::BackQuote));
    EXPECT_TRUE(Input::GetKey("`"));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::BackQuote));
    EXPECT_TRUE(Input::GetKey(KeyCode::BackQuote));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::BackQuote));
    EXPECT_TRUE(Input::GetKeyDown("space"));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    // A key in its release frame no longer counts as held.
    EXPECT_FALSE(Input::anyKey());

    // Names ignore case. A function key needs a number from 1 to 12 with nothing around it, so
    // "f01", "f1x" and "f1 " give None, while a lone "f" is the letter.
    const std::pair<const char*, KeyCode> names[] = {
        {"a", KeyCode::A}, {"Z", KeyCode::Z}, {"1", KeyCode::Alpha1}, {"return", KeyCode::Return},
        {"Escape", KeyCode::Escape}, {"left shift", KeyCode::LeftShift}, {"f12", KeyCode::F12},
        {"up", KeyCode::UpArrow}, {"nonsense", KeyCode::None}, {"f13", KeyCode::None},
        {"F1", KeyCode::F1}, {"f10", KeyCode::F10}, {"f1x", KeyCode::None}, {"f1 ", KeyCode::None},
        {"f0", KeyCode::None}, {"f01", KeyCode::None}, {"f", KeyCode::F},
    };
    for (auto& [n, k] : names) EXPECT_EQ(KeyFromName(n), k) << n;
    EXPECT_EQ(KeyFromName(KeyName(KeyCode::PageDown)), KeyCode::PageDown);
}

TEST_F(InputFixture, ScriptByTimeWaitsForTheClock) {
    script->AtTime(0.1).TouchDown({1, 1});
    int frameSeen = -1;
    // The bound of 20 frames ends the loop if the touch never comes; the clock then stands near
    // 0.33 s and the upper limit below fails.
    for (int i = 0; i < 20 && frameSeen < 0; ++i) {
        Frame();
        if (Input::touchCount() > 0) frameSeen = rt.frameCount;
    }
    EXPECT_GE(rt.unscaledTime, 0.1 - 1e-6);
    EXPECT_LT(rt.unscaledTime, 0.1 + 1.0 / 60);
}

// ---- pointer-down on colliders ----

struct PointerLog : Component {
    std::vector<std::string>* log;
    explicit PointerLog(std::vector<std::string>* l) : log(l) {}
    // A press is logged as name@x,y with the pixels cut to whole numbers, so expected strings must
    // cut them the same way. A trailing "?" marks an event that carries no collider.
    void OnPointerDown(const PointerEventData& d) override {
        log->push_back(entity()->name() + "@" + std::to_string(int(d.position.x)) + "," +
                       std::to_string(int(d.position.y)) + (d.hit.collider ? "" : "?"));
    }
};

struct PointerFixture : InputFixture {
    Camera* cam = nullptr;
    std::vector<std::string> log;
    PointerFixture() {
        rt.Service<PointerEventSystem>();
        Entity* c = rt.scene().CreateObject("cam");
        c->tag = "MainCamera";
        c->transform().set_position({0, 12, -6.46f});
        c->transform().SetWorldAngles({62, 0, 0});
        cam = c->Add<Camera>();
    }
    // The box is a trigger, so presses reach it only if the press ray accepts triggers.
    Entity* Plug(const std::string& name, Vector3 pos, int layer = 0) {
        Entity* g = rt.scene().CreateObject(name);
        g->transform().set_position(pos);
        g->layer = layer;
        auto* box = g->Add<BoxShape>();
        box->size = {2, 0.5f, 1.89f};
        box->isTrigger = true;
        g->Add<PointerLog>(&log);
        return g;
    }
    Vector2 ScreenOf(Entity* g) {
        Vector3 s = cam->ProjectToScreen(g->transform().position());
        return {s.x, s.y};
    }
};

TEST_F(PointerFixture, ScriptedTapReachesTheColliderUnderIt) {
    Entity* left = Plug("left", {-2, 0, 0});
    Entity* right = Plug("right", {2, 0, 1});
    Vector2 p = ScreenOf(right);
    // The taps fall in frames 2, 5 and 8. The last one passes between the plugs: it adds no log
    // entry and leaves lastPress at the left plug.
    script->AtFrame(2).Tap(p).Wait(3).Tap(ScreenOf(left)).Wait(3).Tap({540, 1900});
    for (int i = 0; i < 10; ++i) Frame();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "right@" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
    EXPECT_EQ(log[1].substr(0, 5), "left@");
    EXPECT_EQ(rt.Service<PointerEventSystem>().lastPress().hit.entity(), left);
}

TEST_F(PointerFixture, MaskCameraAndSwitchDecideWhoHears) {
    Entity* plug = Plug("plug", {0, 0, 0}, 8);
    Entity* wall = Plug("wall", {0, 2.5f, -1.5f}, 0);  // in front of the plug as seen from the camera
    wall->Get<BoxShape>()->size = {4, 2, 0.2f};
    auto& pes = rt.Service<PointerEventSystem>();
    Vector2 p = ScreenOf(plug);
    RaycastHit hit;
    // Without this check the first tap could land on the wall because of a bad layout rather than
    // because the nearest collider wins.
    ASSERT_TRUE(Physics::Raycast(cam->RayThroughScreen({p.x, p.y, 0}), hit, 100));
    ASSERT_EQ(hit.entity(), wall) << "fixture: the wall hides the plug";

    script->AtFrame(2).Tap(p);
    Frame();
    Frame();
    EXPECT_EQ(log, std::vector<std::string>{"wall@" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y))});

    log.clear();
    // The mask takes the wall's layer 0 out of the ray cast, so the ray goes on to the plug behind
    // it instead of stopping at the wall.
    pes.eventMask = LayerSet::Of(8);
    script->AtFrame(rt.frameCount + 1).Tap(p);
    Frame();
    // The second frame delivers the release that a tap puts off, so the next tap starts with no
    // finger down.
    Frame();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].substr(0, 5), "plug@");

    log.clear();
    pes.enabled = false;
    script->AtFrame(rt.frameCount + 1).Tap(p);
    Frame();
    Frame();
    EXPECT_TRUE(log.empty());

    // A disabled component on the hit object hears nothing; the others still do.
    pes.enabled = true;
    std::vector<std::string> other;
    plug->Add<PointerLog>(&other)->set_enabled(false);
    script->AtFrame(rt.frameCount + 1).Tap(p);
    Frame();
    Frame();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(other.empty());

    // Another camera that does not see layer 8.
    log.clear();
    Entity* ui = rt.scene().CreateObject("uiCam");
    auto* uiCam = ui->Add<Camera>();
    uiCam->drawMask = LayerSet::Of(5);
    // eventMask is still layer 8 from above, which this camera's drawMask of layer 5 leaves out.
    pes.camera = uiCam;
    script->AtFrame(rt.frameCount + 1).Tap(p);
    Frame();
    Frame();
    EXPECT_TRUE(log.empty());
}

TEST_F(PointerFixture, MouseClickWithoutTouchSimulationStillPresses) {
    Plug("plug", {0, 0, 0});
    input.simulateTouchWithMouse = false;
    script->AtFrame(2).Click(ScreenOf(rt.scene().Find("plug")));
    Frame();
    Frame();
    ASSERT_EQ(log.size(), 1u);
    // A press that comes from the mouse itself carries pointer id -1, which sets it apart from
    // finger ids.
    EXPECT_EQ(rt.Service<PointerEventSystem>().lastPress().pointerId, -1);
}

// ---- swipes ----

TEST(SwipeClassify, TableOfVectors) {
    struct Case {
        Vector2 v;
        SwipeDirection want;
    };
    // Classify gets a least length of 20 px and a widest angle of 30° off an axis. The length
    // limit is inclusive: 19 gives None and 20 gives Right. A drag that is long enough but too
    // slanted gives Other, not None.
    const Case cases[] = {
        {{0, 0}, SwipeDirection::None},        {{19, 0}, SwipeDirection::None},
        {{20, 0}, SwipeDirection::Right},      {{-100, 10}, SwipeDirection::Left},
        {{5, 80}, SwipeDirection::Up},         {{-5, -80}, SwipeDirection::Down},
        {{100, 57}, SwipeDirection::Right},    // 29.7° off x
        {{100, 58}, SwipeDirection::Other},    // 30.1°
        {{100, 100}, SwipeDirection::Other},   {{-60, 70}, SwipeDirection::Other},
        {{-57, -100}, SwipeDirection::Down},   {{14, 14}, SwipeDirection::None},  // 19.8 px
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwipeDetector::Classify(c.v, 20, 30), c.want) << c.v.x << "," << c.v.y;
    EXPECT_EQ(SwipeDetector::Classify({100, 100}, 20, 45), SwipeDirection::Right) << "ties go to x";
}

TEST_F(InputFixture, SwipeStartSwipeEndFromAScriptedDrag) {
    auto& sd = rt.Service<SwipeDetector>();
    std::vector<std::pair<SwipeEvent, Gesture>> got;
    // The kind is captured by value because each callback outlives its turn of the loop.
    for (SwipeEvent k : {SwipeEvent::Start, SwipeEvent::Swipe, SwipeEvent::End})
        sd.Subscribe(k, [&got, k](const Gesture& g) { got.push_back({k, g}); });
    // Down at frame 2, moves of 10 px per frame to the left for 6 frames, up with the last move.
    script->AtFrame(2).Drag({500, 900}, {440, 902}, 6, 6);
    for (int i = 0; i < 12; ++i) Frame();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front().first, SwipeEvent::Start);
    // The moves reach 490, 480, 470, 460, 450 and 440. At 490 the drag is only 10 px long; at 480
    // it reaches 20 and starts.
    EXPECT_FLOAT_EQ(got.front().second.position.x, 480);
    EXPECT_EQ(got.back().first, SwipeEvent::End);
    EXPECT_EQ(got.back().second.swipe, SwipeDirection::Left);
    EXPECT_EQ(got.back().second.startPosition, Vector2(500, 900));
    EXPECT_EQ(got.size(), 5u);  // start at 20 px, swipe ×3, end
    for (auto& [k, g] : got) EXPECT_EQ(g.swipe, SwipeDirection::Left);
}

TEST_F(InputFixture, HeldSwipeKeepsNotifyingAndShortTouchSendsNothing) {
    auto& sd = rt.Service<SwipeDetector>();
    int starts = 0, swipes = 0, ends = 0;
    sd.Subscribe(SwipeEvent::Start, [&](const Gesture&) { ++starts; });
    int swipeId = sd.Subscribe(SwipeEvent::Swipe, [&](const Gesture& g) {
        ++swipes;
        EXPECT_EQ(g.swipe, SwipeDirection::Up);
    });
    sd.Subscribe(SwipeEvent::End, [&](const Gesture&) { ++ends; });

    script->AtFrame(2).TouchDown({100, 100}).Wait(1).TouchMove({100, 110}).Wait(1).TouchUp({100, 110});
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(starts + swipes + ends, 0) << "10 px is no swipe";

    script->AtFrame(rt.frameCount + 1).TouchDown({100, 100}).Wait(1).TouchMove({100, 150}).Wait(5).TouchUp({100, 150});
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(starts, 1);
    // The move in the second frame starts the swipe and the release comes five frames later, which
    // leaves four frames between them with one notice each.
    EXPECT_EQ(swipes, 4) << "held still after the start frame, it keeps notifying";
    EXPECT_EQ(ends, 1);

    sd.Unsubscribe(swipeId);
    // The finger jumps 200 px with its release and no move before it, so start and end must both
    // come from that one frame.
    script->AtFrame(rt.frameCount + 1).TouchDown({100, 100}).Wait(1).TouchUp({100, 300});
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(starts, 2) << "a flick starts and ends in one frame";
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(swipes, 4);
}

}  // namespace
