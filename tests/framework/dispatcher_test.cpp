// The dispatcher: start-up, the depth-two walk, forwarding, delivery, the consent gate, duplicate
// dispatchers, scene reloads and delayed events.
#include <stdexcept>

#include "dispatcher_support.h"
#include "framework/Templates.h"

using namespace fwtest;
using Tarn::EventController;
using Tarn::EventParam;
using Strings = std::vector<std::string>;

namespace {

using Dispatcher = Fixture;

// Stands in for the consent screen: keeps the callback until the test answers.
class FakeGate : public engine::Component, public Tarn::IConsentGate {
public:
    // Kept after being called, so a test can answer a second time.
    std::function<void()> done;
    int asked = 0;
    void StartGetConsent(std::function<void()> onGetDone) override {
        ++asked;
        done = std::move(onGetDone);
    }
};

// B1 sits under B and is expected between B and C, so the walk is depth first: a controller's
// children come before its next sibling. Awake runs during activation, but Start waits for the
// first frame.
TEST_F(Dispatcher, StartsControllersInSceneOrderAndForwardsEveryFrame) {
    auto* ec = MakeDispatcher();
    AddProbe(ec->entity(), "A");
    Probe* b = AddProbe(ec->entity(), "B");
    AddProbe(b->entity(), "B1");
    AddProbe(ec->entity(), "C");
    Activate(ec);

    EXPECT_EQ(EventController::Instance(), ec);
    EXPECT_EQ(Tarn::Controllers::Get<EventController>(), ec);
    EXPECT_EQ(Calls("Locate"), (Strings{"A", "B", "B1", "C"}));
    EXPECT_EQ(Calls("Awake"), (Strings{"A", "B", "B1", "C"}));
    EXPECT_TRUE(Calls("Start").empty());
    EXPECT_EQ(rt->frameRateCap, 60);

    // Set to one sixtieth so that the 0.02 s frame below holds exactly one fixed step (0.0167 s,
    // with about 0.0033 s left over). A much shorter step would put several rounds of Fixed
    // entries in the journal.
    rt->fixedStepSeconds = 1.0f / 60.0f;
    rt->Step(1.0 / 60.0);  // first frame: delta 0, no fixed step
    EXPECT_EQ(Calls("Start"), (Strings{"A", "B", "B1", "C"}));
    journal.clear();
    rt->Step(0.02);
    EXPECT_EQ(journal, (Strings{"A:Fixed", "B:Fixed", "B1:Fixed", "C:Fixed", "A:Update", "B:Update", "B1:Update",
                                "C:Update", "A:Late", "B:Late", "B1:Late", "C:Late"}));
    EXPECT_FLOAT_EQ(b->lastDelta, 0.02f);

    // The index is -1 if the line is missing, so awake is asserted first; otherwise a missing
    // awake line could still pass the comparison with start.
    const int awake = log.IndexOf("EventController Awake");
    const int start = log.IndexOf("EventController Start");
    ASSERT_GE(awake, 0);
    EXPECT_GT(start, awake);
    EXPECT_FALSE(EventController::IsCheckInstance());
}

// Off itself gets no call because its own flag is off, yet the walk still goes through it to its
// child. Activity is judged per object, not through the parents.
TEST_F(Dispatcher, WalksTwoLevelsAndChecksOnlyTheOwnActiveFlag) {
    auto* ec = MakeDispatcher();
    Probe* a = AddProbe(ec->entity(), "A");
    Probe* deep = AddProbe(a->entity(), "A1");
    AddProbe(deep->entity(), "A1x");  // three levels down: never found
    Probe* off = AddProbe(ec->entity(), "Off", false);
    AddProbe(off->entity(), "OffChild");  // parent inactive, own flag on: found and called
    Activate(ec);
    Frame();
    EXPECT_EQ(Calls("Locate"), (Strings{"A", "A1", "OffChild"}));
    EXPECT_EQ(Calls("Awake"), (Strings{"A", "A1", "OffChild"}));
    EXPECT_EQ(Calls("Start"), (Strings{"A", "A1", "OffChild"}));
}

TEST_F(Dispatcher, InactiveAtBuildNeverCalledDeactivatedLaterSkippedUntilBack) {
    auto* ec = MakeDispatcher();
    Probe* late = AddProbe(ec->entity(), "Late", false);
    Probe* flip = AddProbe(ec->entity(), "Flip");
    Activate(ec);
    // Switching Late on after the dispatcher has woken does not add it: the set of controllers is
    // fixed at activation. Flip was active then, so it stays in the set and is merely skipped
    // while its flag is off.
    late->entity()->SetActive(true);
    Frame();
    EventController::RaiseEvent("X");
    // rfind with position 0 is a prefix test, so it catches calls of every kind made to Late.
    EXPECT_TRUE(std::none_of(journal.begin(), journal.end(), [](auto& e) { return e.rfind("Late:", 0) == 0; }));

    journal.clear();
    flip->entity()->SetActive(false);
    Frame();
    EventController::RaiseEvent("X");
    EventController::SendApplicationPause(scene(), true);
    EXPECT_TRUE(journal.empty());

    flip->entity()->SetActive(true);
    Frame();
    EventController::RaiseEvent("X");
    // Nothing missed while inactive is replayed: the X and the pause from that time do not show
    // up. The single Fixed entry relies on the runtime's default fixed step falling due exactly
    // once in this frame, since the test does not set it.
    EXPECT_EQ(journal, (Strings{"Flip:Fixed", "Flip:Update", "Flip:Late", "Flip:event X"}));
}

TEST_F(Dispatcher, InnerEventReachesEveryListenerBeforeOuterMovesOn) {
    auto* ec = MakeDispatcher();
    Probe* a = AddProbe(ec->entity(), "A");
    Probe* b = AddProbe(ec->entity(), "B");
    AddProbe(ec->entity(), "C");
    Activate(ec);
    // Delivery is nested, not queued. A receives outer and raises inner from its callback; B
    // receives inner and raises innermost, which runs through A, B and C before C sees inner. Only
    // then does outer go on to B and C. Each callback reacts to one name only, which is what ends
    // the recursion.
    a->onEvent = [](const std::string& e) {
        if (e == "outer") EventController::RaiseEvent("inner");
    };
    b->onEvent = [](const std::string& e) {
        if (e == "inner") EventController::RaiseEvent("innermost");
    };
    journal.clear();
    EventController::RaiseEvent("outer", EventParam(nullptr, 1));
    EXPECT_EQ(journal, (Strings{"A:event outer", "A:event inner", "B:event inner", "A:event innermost",
                                "B:event innermost", "C:event innermost", "C:event inner", "B:event outer",
                                "C:event outer"}));
}

TEST_F(Dispatcher, RaiseWithoutDispatcherIsDropped) {
    EXPECT_EQ(EventController::Instance(), nullptr);
    EventController::RaiseEvent(Tarn::EventList::NONE);
    EventController::RaiseEventDelay(0.1f, "later");
    auto* ec = MakeDispatcher();
    AddProbe(ec->entity(), "A");
    Activate(ec);
    // 30 frames cover about half a second, well past the 0.1 s delay, so an event that had been
    // stored for a later dispatcher would have shown up by now.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_TRUE(Calls("event later").empty());
    EXPECT_EQ(ec->delayedCount(), 0);
}

TEST_F(Dispatcher, DelayedEventWaitsGameTime) {
    auto* ec = MakeDispatcher();
    AddProbe(ec->entity(), "A");
    Activate(ec);
    // Uses up the first frame, whose delta is 0, so that every frame counted below adds its full
    // share of time.
    Frame();
    rt->timeScale = 0.5f;
    EventController::RaiseEventDelay(1.0f, "later", EventParam(ec));
    // One game second at half speed is two real seconds.
    for (int i = 0; i < 114; ++i) Frame();
    EXPECT_TRUE(Calls("event later").empty());
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_EQ(Calls("event later"), (Strings{"A"}));
    // Another half game second shows that the event fires once and does not repeat.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(Calls("event later").size(), 1u);
}

TEST_F(Dispatcher, DelayedEventEndsWithItsDispatcher) {
    auto* ec = MakeDispatcher();
    AddProbe(ec->entity(), "A");
    Activate(ec);
    Frame();
    EventController::RaiseEventDelay(0.5f, "later");
    scene().Destroy(ec->entity());
    // Instance is checked only after a frame has run, so the test does not depend on the destroy
    // taking effect at once.
    Frame();
    EXPECT_EQ(EventController::Instance(), nullptr);
    // A new dispatcher in charge does not inherit the old wait.
    auto* ec2 = MakeDispatcher("Events2");
    AddProbe(ec2->entity(), "B");
    Activate(ec2);
    // One second of frames is twice the original 0.5 s delay, enough for a wait that had wrongly
    // survived to fire at B.
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_TRUE(Calls("event later").empty());
}

TEST_F(Dispatcher, ConsentGateHoldsEveryCallUntilConsentIsSettled) {
    // The gate has to be in the scene before the dispatcher is activated, because activation is
    // the moment it is asked.
    auto* gate = scene().CreateObject("Consent")->Add<FakeGate>();
    auto* ec = MakeDispatcher();
    AddProbe(ec->entity(), "A");
    Activate(ec);
    EXPECT_EQ(gate->asked, 1);
    // While waiting, the dispatcher switches its own object off. Frames, raised events, pause and
    // a direct quit call must all leave the journal untouched.
    EXPECT_FALSE(ec->entity()->ownActive());
    EXPECT_EQ(Calls("Locate"), (Strings{"A"}));  // located before the gate
    for (int i = 0; i < 5; ++i) Frame();
    EventController::RaiseEvent("early");
    EventController::SendApplicationPause(scene(), true);
    ec->OnApplicationQuit();
    EXPECT_EQ(journal, (Strings{"A:Locate"}));
    EXPECT_EQ(log.Count("EventController Start"), 0);

    // Answering switches the object back on and runs Awake inside this call, with no frame in
    // between. Start still waits for the next frame.
    gate->done();
    EXPECT_TRUE(ec->entity()->ownActive());
    EXPECT_EQ(Calls("Awake"), (Strings{"A"}));
    Frame();
    EXPECT_EQ(Calls("Start"), (Strings{"A"}));
    EXPECT_EQ(Calls("Update"), (Strings{"A"}));
    gate->done();  // a second answer changes nothing
    EXPECT_EQ(Calls("Awake").size(), 1u);
}

TEST_F(Dispatcher, PauseResumeAndQuitAreForwarded) {
    auto* ec = MakeDispatcher();
    AddProbe(ec->entity(), "A");
    Activate(ec);
    Frame();
    journal.clear();
    EventController::SendApplicationPause(scene(), true);
    EventController::SendApplicationPause(scene(), false);
    // Pause and quit are sent through the scene and reach the controllers at once, so no frame is
    // needed before the check.
    EventController::SendApplicationQuit(scene());
    EXPECT_EQ(journal, (Strings{"A:Pause", "A:Resume", "A:Quit"}));
}

TEST_F(Dispatcher, TwoDispatchersInOneSceneThrow) {
    engine::Entity* root = scene().CreateInactive("Root");
    auto* first = MakeDispatcher("E1", root);
    auto* second = MakeDispatcher("E2", root);
    AddProbe(first->entity(), "A");
    first->entity()->SetActive(true);  // root still off: nothing wakes yet
    second->entity()->SetActive(true);
    try {
        // Both dispatchers wake within this one call, so the duplicate is found here and the
        // exception comes out through SetActive. Neither is left in charge, and A is not even
        // located.
        root->SetActive(true);
        FAIL() << "expected the duplicate error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "More than 1 EventController on Scene");
    }
    EXPECT_EQ(EventController::Instance(), nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(Dispatcher, SceneReloadKeepsStaticContainerAndHandsOverToNewDispatcher) {
    // Scene 1: a kept dispatcher and a static container with one scene-independent controller.
    auto buildScene = [&](const std::string& tag, bool withStatic) {
        engine::Entity* containerGo = scene().CreateInactive("Static" + tag);
        auto* container = containerGo->Add<Tarn::StaticObjectsContainer>();
        engine::Entity* parent = scene().CreateObject("StaticParent" + tag, containerGo);
        // Must be set before the container is switched on, which is why the container is created
        // inactive.
        container->staticControllersParent = &parent->transform();
        if (withStatic) AddProbe(parent, "S" + tag);
        containerGo->SetActive(true);
        auto* ec = MakeDispatcher("Events" + tag);
        ec->m_IsDontDestroy = true;
        AddProbe(ec->entity(), "P" + tag);
        Activate(ec);
        return std::make_pair(ec, container);
    };
    auto [ec1, container1] = buildScene("1", true);
    Frame();
    EXPECT_EQ(EventController::StaticObjects(), container1);
    EXPECT_EQ(Calls("Awake"), (Strings{"S1", "P1"}));

    // These references turn false once their object is destroyed, so the test can ask about
    // objects that may be gone. The raw pointers from buildScene would dangle. They live outside
    // the load callback because they are read after it returns.
    engine::Ref<EventController> old(ec1);
    engine::Ref<Tarn::StaticObjectsContainer> kept(container1);
    engine::Ref<Tarn::StaticObjectsContainer> brought;
    engine::Ref<EventController> fresh;
    scene().Load([&](engine::Scene&) {
        auto [ec2, container2] = buildScene("2", true);
        fresh = ec2;
        brought = container2;
    });
    // The new dispatcher is already in charge when Load returns. The frame that follows lets the
    // old dispatcher and the second container disappear before they are checked.
    EXPECT_EQ(EventController::Instance(), fresh.get());
    Frame();
    EXPECT_FALSE(old);
    EXPECT_FALSE(brought);
    ASSERT_TRUE(kept);
    EXPECT_EQ(EventController::StaticObjects(), kept.get());
    // S1 is located again by the new dispatcher because its container survived. S2 is missing
    // because the container that scene 2 brought gave way to the kept one before its controller
    // was located.
    EXPECT_EQ(Calls("Locate"), (Strings{"S1", "P1", "S1", "P2"}));

    journal.clear();
    EventController::RaiseEvent("after");
    // P1 is absent: its dispatcher was marked to survive loading but still gave way to the new
    // one, so only S1 carries over.
    EXPECT_EQ(journal, (Strings{"S1:event after", "P2:event after"}));
    EXPECT_EQ(log.Count("EventController Awake"), 2);
}

TEST_F(Dispatcher, EmptyControllerTemplateLogsNone) {
    auto* ec = MakeDispatcher();
    auto* empty = scene().CreateObject("Empty", ec->entity())->Add<Tarn::_EmptyController>();
    // Placed outside the dispatcher's tree, so its entry in the pool cannot come from the
    // dispatcher's walk.
    auto* group = scene().CreateObject("Group")->Add<Tarn::_EmptyGroup>();
    Activate(ec);
    EXPECT_EQ(Tarn::Controllers::Get<Tarn::_EmptyController>(), empty);
    EXPECT_EQ(Tarn::Pool::Get<Tarn::_EmptyGroup>(), group);
    EventController::RaiseEvent(Tarn::EventList::NONE);
    EventController::RaiseEvent(Tarn::EventList::GamePlay::NEW_GAME);
    // Two events were raised but only NONE produces this line, so a count of 1 also shows that
    // NEW_GAME does not fall into the same branch.
    EXPECT_EQ(log.Count("event none"), 1);
}

}  // namespace
