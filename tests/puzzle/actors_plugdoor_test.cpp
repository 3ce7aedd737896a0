// Plug doors: set-up, locks, taps, toggles, snaps, swipes, the drag handler and the arrows.
#include <cmath>
#include <string>
#include <vector>

#include "PuzzleFixture.h"
#include "engine/render/Render.h"
#include "framework/EventController.h"
#include "puzzle/Human.h"

using namespace engine;

namespace {

// Green 3 above red 2, the wall between them opened by bar 1 sliding east.
constexpr const char* kBar = R"(name: ActorsBar
solution: 1
minimal: yes

map:
#######
#..G..#
#.....#
###1###
#.....#
#..A..#
#######

bar 1: slide east 1
crowd G: green 3
crowd A: red 2
)";

// Records every event the dispatcher delivers.
class EventRecorder : public Tarn::_BaseBehaviour, public Tarn::IController, public Tarn::IEventListener {
public:
    // Names are kept in delivery order with repeats, so a test can ask how often an event came as
    // well as whether it came.
    std::vector<std::string> events;
    void LocateController() override {}
    bool IsActive() override { return IsOwnActive(); }
    void OnEventRaise(const std::string& e, const Tarn::EventParam&) override { events.push_back(e); }
    // Matches the whole event name and gives 0 for one that was not delivered, so it also serves
    // to prove that nothing was raised.
    int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

// Tests of one bar on the kBar map. Settings in GameData are made before SpawnBar, because the bar
// takes its set-up from them while the level spawns.
class ActorsPlug : public PuzzleFixture {
protected:
    static constexpr const char* kMoveDoor = "GamePlay.ON_START_MOVE_DOOR";

    // Spawns the level and returns its bar, set up; `locked` locks it as level data would.
    PlugDoor* SpawnBar(bool locked = false) {
        // A failed spawn comes back as null, so callers assert on the result before they touch the
        // bar.
        LevelControl* level = SpawnSource(kBar);
        if (!level) return nullptr;
        Step(1);
        // Exactly one bar must exist after the set-up frame. Tests that call this in a loop rely
        // on it too: if a bar from the level before were still in the scene, the helper would
        // return null and not the wrong bar.
        auto doors = rt->scene().FindAll<PlugDoor>();
        if (doors.size() != 1) return nullptr;
        // The lock goes on after the set-up frame, when the bar is already in place. The flag is
        // set before the lock object is added.
        if (locked) {
            doors[0]->isLock = true;
            doors[0]->AddLockPlug();
        }
        return doors[0];
    }
    EventRecorder* AddRecorder() {
        // The parent stays inactive until the controller and the recorder are both attached, so
        // they come alive together. Events raised before this helper returns may be missed, so add
        // the recorder before the tap under test.
        Entity* go = rt->scene().CreateInactive("Events");
        go->Add<Tarn::EventController>();
        auto* rec = rt->scene().CreateObject("Recorder", go)->Add<EventRecorder>();
        go->SetActive(true);
        Step(1);
        return rec;
    }
    static float Dist(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    // Crowd 0 is green, on the side with the larger z, and crowd 1 is red. The at() calls throw if
    // the crowd or its first human is missing, so a bad spawn fails here and not later on a stray
    // pointer.
    Human* Runner(int crowd) { return gamePlay->levelCurrent->crowds.at(size_t(crowd))->listHuman.at(0); }
};

TEST_F(ActorsPlug, SetUpRegistersTheBarAndItBlocksItsPassageUntilOpened) {
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(Doors(), std::vector<PlugDoor*>{door});
    EXPECT_EQ(door->statePlug, StatePlug::Close);
    // m_PositionMax02 is the closed end, where the bar spawns. m_PositionMax01 is the open end,
    // one unit along +x because the map says "slide east 1".
    EXPECT_LT(Dist(door->m_PositionMax02, door->transform().position()), 1e-4f);
    EXPECT_LT(Dist(door->m_PositionMax01, door->m_PositionMax02 + Vector3{1, 0, 0}), 1e-4f);
    EXPECT_FLOAT_EQ(door->transform().GetChild(0)->pos().y, 0.636f);
    EXPECT_FLOAT_EQ(door->entity()->Get<BoxShape>()->size.z, 1.89f);
    EXPECT_EQ(door->meshPin.at(0)->material(), AssetLibrary::Instance().FindMaterial("PinYellow"));

    // The same path query is asked before and after the slide, so the bar's position is the one
    // thing that can change the answer.
    Vector3 red = Runner(1)->transform().position();
    EXPECT_FALSE(Runner(0)->CheckPath(red));
    bool done = false;
    door->TogPlugDoor([&] { done = true; });
    // The slide ends somewhere between 0.15 and 0.22 seconds, so 0.25 leaves room for the
    // callback.
    StepSeconds(0.25);
    EXPECT_TRUE(done);
    EXPECT_TRUE(Runner(0)->CheckPath(red));  // the obstacle moved with the bar
}

TEST_F(ActorsPlug, ClosingBarMovesAHumanOutOfTheDoorwayFirst) {
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    // The first toggle opens the bar. The human is then put exactly where the closed bar will lie,
    // and the second toggle closes onto it.
    door->TogPlugDoor([] {});
    StepSeconds(0.25);
    Human* h = Runner(0);
    const Vector3 doorway = door->m_PositionMax02;
    h->agent()->Warp(doorway);
    Step(1);
    door->TogPlugDoor([] {});
    StepSeconds(0.25);
    const Vector3 p = h->transform().position();
    // The bar slides along x, so the ways out of the doorway lie along z. Either side is accepted,
    // as long as the human stands on the nav mesh there.
    EXPECT_GT(std::fabs(p.z - doorway.z), 0.3f);  // beside the bar, not under it
    EXPECT_TRUE(h->agent()->isOnNavMesh());
    EXPECT_TRUE(h->CheckPath(Runner(p.z > doorway.z ? 0 : 1)->transform().position()));
}

// With the setting on, the box depth is 2.5 where the normal set-up gives 1.89.
TEST_F(ActorsPlug, LargerPullWidensTheTouchBox) {
    GameData().isLargerPull = true;
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    EXPECT_FLOAT_EQ(door->entity()->Get<BoxShape>()->size.z, 2.5f);
}

TEST_F(ActorsPlug, LockedBarGetsAFollowingLockAndGreyMaterials) {
    PlugDoor* door = SpawnBar(true);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->lockPlug, nullptr);
    Transform& lock = door->lockPlug->transform();
    // The lock is a sibling of the bar, not its child. It does not inherit the bar's scale, but it
    // also does not follow through the hierarchy, which is why a joint has to carry it.
    EXPECT_EQ(lock.parent(), door->transform().parent());
    EXPECT_LT(Dist(lock.position(), door->transform().position() + Vector3{0, 1, -0.3f}), 1e-4f);
    EXPECT_LT(Dist(lock.worldScale(), Vector3::One()), 1e-4f);
    EXPECT_TRUE(door->entity()->Get<PhysicsBody>()->movedByCode);
    EXPECT_EQ(door->meshPin.at(0)->material(), AssetLibrary::Instance().FindMaterial("PinGray"));
    EXPECT_EQ(door->meshWall.at(0)->material(), AssetLibrary::Instance().FindMaterial("WallGray"));

    door->transform().set_position(door->m_PositionMax01);
    Step(2);  // the joint carries the lock along
    EXPECT_LT(Dist(lock.position(), door->m_PositionMax01 + Vector3{0, 1, -0.3f}), 1e-3f);
    // Back to the closed end, so the material check below runs on a bar in its normal place.
    door->transform().set_position(door->m_PositionMax02);

    door->SetMaterialLock(false);
    EXPECT_EQ(door->meshPin.at(0)->material(), AssetLibrary::Instance().FindMaterial("PinYellow"));
    EXPECT_EQ(door->meshWall.at(0)->material(), AssetLibrary::Instance().FindMaterial("Wall"));
}

// The shake goes 0.2 units towards the open end and is back within 0.11 seconds. Input, state,
// crowd and the one-time collapse must all be as they were, so the player can go straight on to
// another bar.
TEST_F(ActorsPlug, TapOnALockedBarShakesItAndChangesNothingElse) {
    PlugDoor* door = SpawnBar(true);
    ASSERT_NE(door, nullptr);
    EventRecorder* events = AddRecorder();
    const Vector3 a = door->m_PositionMax02;
    Tap(door);
    StepSeconds(0.05);
    EXPECT_LT(Dist(door->transform().position(), a + Vector3{0.2f, 0, 0}), 0.02f);
    StepSeconds(0.06);
    EXPECT_LT(Dist(door->transform().position(), a), 1e-4f);
    EXPECT_EQ(door->statePlug, StatePlug::Close);
    EXPECT_TRUE(touchPlug->isCanTouch);
    EXPECT_FALSE(gamePlay->levelCurrent->isCrowdRun);
    EXPECT_TRUE(gamePlay->isOneCollapse);
    EXPECT_EQ(events->Count(kMoveDoor), 0);
}

TEST_F(ActorsPlug, TapWhileTouchIsOffOnlyShakesWhenAskedTo) {
    // The shake depends on isShakePin alone. Fast forward needs both settings: by itself it leaves
    // the time scale at 1.0, and together with the shake it gives 1.2.
    struct Case {
        bool shake, fastForward;
        bool moves;
        float timeScale;
    };
    for (Case c : {Case{false, false, false, 1.0f}, Case{false, true, false, 1.0f}, Case{true, false, true, 1.0f},
                   Case{true, true, true, 1.2f}}) {
        GameData().isShakePin = c.shake;
        GameData().isFastForwardPull = c.fastForward;
        // The time scale belongs to the runtime and not to the level, so it is reset here to keep
        // a value from one case out of the next.
        rt->timeScale = 1.0f;
        PlugDoor* door = SpawnBar();
        ASSERT_NE(door, nullptr);
        // Touch is turned off after the spawn, standing in for a move that is still being played
        // out.
        touchPlug->isCanTouch = false;
        const Vector3 a = door->transform().position();
        Tap(door);
        EXPECT_FLOAT_EQ(rt->timeScale, c.timeScale);
        Step(3);  // about the peak of the shake
        const float moved = Dist(door->transform().position(), a);
        if (c.moves) {
            EXPECT_GT(moved, 0.1f) << c.shake << c.fastForward;
        } else {
            // Compared exactly, since a bar that must not shake may not move by even a small step.
            EXPECT_EQ(moved, 0.0f) << c.shake << c.fastForward;
        }
        StepSeconds(0.2);
        EXPECT_LT(Dist(door->transform().position(), a), 1e-4f);
        EXPECT_EQ(door->statePlug, StatePlug::Close);
        EXPECT_FALSE(touchPlug->isCanTouch);
    }
}

TEST_F(ActorsPlug, TapSlidesTheBarRaisesTheEventAndRunsTheCrowdCheckToTheEnd) {
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    EventRecorder* events = AddRecorder();
    Tap(door);
    // The event has arrived by the time Tap returns, before the slide has got far. The state and
    // the input block change at the same moment, so nothing can start a second move during the
    // slide.
    EXPECT_EQ(events->Count(kMoveDoor), 1);
    EXPECT_EQ(door->statePlug, StatePlug::Open);  // set when the slide starts
    EXPECT_FALSE(touchPlug->isCanTouch);
    EXPECT_TRUE(gamePlay->isBlockUi);
    StepSeconds(0.1);
    // After 0.1 seconds the bar is still on its way. The collapse flag must not drop yet, because
    // that step belongs to the end of the slide.
    EXPECT_GT(Dist(door->transform().position(), door->m_PositionMax01), 0.05f);
    EXPECT_TRUE(gamePlay->isOneCollapse);
    StepSeconds(0.12);
    EXPECT_LT(Dist(door->transform().position(), door->m_PositionMax01), 1e-4f);
    EXPECT_FALSE(gamePlay->isBlockUi);
    EXPECT_FALSE(gamePlay->isOneCollapse);           // the one-time collapse ran
    EXPECT_TRUE(gamePlay->levelCurrent->isCrowdRun);  // and the crowd check found the pair
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(gamePlay->levelCurrent->stateLevel, StateLevel::Win);
    // Counted again after the crowds have finished, to show that the run itself raises no further
    // door event.
    EXPECT_EQ(events->Count(kMoveDoor), 1);
}

TEST_F(ActorsPlug, ToggleToAStateSkipsTheReachedStateAndCallsBackOtherwise) {
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    EventRecorder* events = AddRecorder();
    int calls = 0;
    // The bar is already closed, so the request is dropped whole: no slide, no event and no
    // callback. A caller that waits for the callback would wait for ever in this case.
    door->TogPlugDoor(StatePlug::Close, [&] { ++calls; });
    StepSeconds(0.3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(events->Count(kMoveDoor), 0);

    door->TogPlugDoor(StatePlug::Open, [&] { ++calls; });
    EXPECT_EQ(door->statePlug, StatePlug::Open);
    EXPECT_EQ(events->Count(kMoveDoor), 1);
    // At 0.15 seconds the slide is still running and the callback is held back; by 0.22 it has run
    // once.
    StepSeconds(0.15);
    EXPECT_EQ(calls, 0);
    StepSeconds(0.07);
    EXPECT_EQ(calls, 1);
    EXPECT_LT(Dist(door->transform().position(), door->m_PositionMax01), 1e-4f);
}

TEST_F(ActorsPlug, DestroyedBarNeverCallsBack) {
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    int calls = 0;
    door->TogPlugDoor([&] { ++calls; });
    // Destroyed in mid-slide. The pending callback must go with the bar, since it could otherwise
    // reach objects that no longer exist.
    rt->scene().Destroy(door->entity());
    StepSeconds(0.3);
    EXPECT_EQ(calls, 0);
}

TEST_F(ActorsPlug, SnapGoesToTheNearerEndAndTiesClose) {
    struct Case {
        float along;  // 0 closed end … 1 open end
        StatePlug state;
    };
    // The slide is one unit long, so 0.49 and 0.51 lie just either side of the middle. Exactly 0.5
    // closes, and a bar already resting at the open end still gets its callback.
    for (Case c : {Case{0.5f, StatePlug::Close}, Case{0.49f, StatePlug::Close}, Case{0.51f, StatePlug::Open},
                   Case{1.0f, StatePlug::Open}}) {
        PlugDoor* door = SpawnBar();
        ASSERT_NE(door, nullptr);
        // Moves the transform alone, so statePlug still says Close and the snap has to decide from
        // the position.
        door->transform().set_position(Vector3::Lerp(door->m_PositionMax02, door->m_PositionMax01, c.along));
        bool done = false;
        door->CheckSliding([&] { done = true; });
        // The state changes as the snap begins, before the bar has reached its end.
        EXPECT_EQ(door->statePlug, c.state) << c.along;
        StepSeconds(0.22);
        EXPECT_TRUE(done);
        Vector3 end = c.state == StatePlug::Open ? door->m_PositionMax01 : door->m_PositionMax02;
        EXPECT_LT(Dist(door->transform().position(), end), 1e-4f) << c.along;
    }
}

TEST_F(ActorsPlug, SwipeDriftsTheBarWithinItsBoundsAndSnapsOnRelease) {
    GameData().isSlidingPlug = true;
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->directionPlug, DirectionPlug::MoveHorizontal);
    // The bar opens to the east, so its closed end is the left bound and its open end the right
    // one.
    EXPECT_FLOAT_EQ(door->Left, door->m_PositionMax02.x);
    EXPECT_FLOAT_EQ(door->Right, door->m_PositionMax01.x);

    // Gestures carry screen pixels, so the centre of the bar's collider is projected through the
    // map camera to get a point that hits it.
    Vector3 onBar = mapCamera->ProjectToScreen(door->entity()->Get<Collider>()->worldCenter());
    Gesture g;
    g.startPosition = g.position = {onBar.x, onBar.y};
    g.swipe = SwipeDirection::Right;
    // A swipe that starts off the bar is not this bar's.
    Gesture off = g;
    off.startPosition = off.position = {10, 10};
    door->On_SwipeStart(off);
    EXPECT_FALSE(door->SwipeStart);
    EXPECT_TRUE(touchPlug->isCanTouch);

    door->On_SwipeStart(g);
    ASSERT_TRUE(door->SwipeStart);
    EXPECT_FALSE(touchPlug->isCanTouch);
    EXPECT_TRUE(gamePlay->isBlockUi);
    // The orthographic size is half the view height: a screen 1000 pixels high with size 5 would
    // give 100 pixels per unit.
    const float unitPx = Screen::height() / (2 * uiCamera->orthographicSize);  // UI pixels per unit
    g.position.x += 0.25f * unitPx;  // 0.25 units right: 0.2 per notification at gain 0.8
    const float x0 = door->transform().position().x;
    door->On_Swipe(g);
    EXPECT_NEAR(door->transform().position().x, x0 + 0.2f, 1e-3f);
    Gesture up = g;
    up.swipe = SwipeDirection::Up;  // the wrong axis for this bar
    door->On_Swipe(up);
    EXPECT_NEAR(door->transform().position().x, x0 + 0.2f, 1e-3f);
    // The gesture is unchanged, yet the bar moves another 0.2. The offset is taken from where the
    // swipe started and not from the last call, so each accepted notification adds the full step.
    door->On_Swipe(g);
    EXPECT_NEAR(door->transform().position().x, x0 + 0.4f, 1e-3f);
    // Ten more steps of 0.2 would carry the bar to 2.4 units, but it must stop at the bound, 1
    // unit from the start.
    for (int i = 0; i < 10; ++i) door->On_Swipe(g);
    EXPECT_FLOAT_EQ(door->transform().position().x, door->Right);

    door->On_SwipeEnd(g);
    EXPECT_EQ(door->statePlug, StatePlug::Open);
    StepSeconds(0.22);
    // SwipeStart and the UI block are released when the snap ends, not when the finger lifts.
    EXPECT_FALSE(door->SwipeStart);
    EXPECT_FALSE(gamePlay->isBlockUi);
    EXPECT_TRUE(gamePlay->levelCurrent->isCrowdRun);
    ASSERT_TRUE(RunUntilIdle());
}

TEST_F(ActorsPlug, SwipeGesturesFromTheInputDriveTheBar) {
    GameData().isSlidingPlug = true;
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    auto script = std::make_shared<ScriptedInput>();
    rt->Service<InputSystem>().AddSource(script);
    Vector3 onBar = mapCamera->ProjectToScreen(door->entity()->Get<Collider>()->worldCenter());
    const Vector2 from{onBar.x, onBar.y};
    const Vector2 to{onBar.x + 150, onBar.y};

    // The same swipe as above, but sent through the input system, so gesture recognition and the
    // hit on the bar are tested along with the movement.
    script->AtFrame(rt->frameCount + 1).Drag(from, to, 8, 4);
    Step(14);
    EXPECT_FALSE(touchPlug->isCanTouch);
    EXPECT_EQ(door->statePlug, StatePlug::Open);  // dragged past half-way, snapped open
    StepSeconds(0.25);
    EXPECT_LT(Dist(door->transform().position(), door->m_PositionMax01), 1e-4f);
    EXPECT_FALSE(door->SwipeStart);
    EXPECT_TRUE(gamePlay->levelCurrent->isCrowdRun);
    ASSERT_TRUE(RunUntilIdle());
}

TEST_F(ActorsPlug, DragHandlerDriftsAThirtiethOfTheOffsetEachFrame) {
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    touchPlug->isDragEnabled = true;
    auto script = std::make_shared<ScriptedInput>();
    rt->Service<InputSystem>().AddSource(script);
    Vector3 onBar = mapCamera->ProjectToScreen(door->entity()->Get<Collider>()->worldCenter());
    const float unitPx = Screen::height() / (2 * uiCamera->orthographicSize);
    const Vector2 down{onBar.x, onBar.y};
    const Vector2 held{onBar.x + 0.5f * unitPx, onBar.y};  // 0.5 units right of the start
    // The finger goes down on the first frame and moves on a later one, so the bar is picked up
    // before there is any offset to follow.
    script->AtFrame(rt->frameCount + 1).TouchDown(down).Wait(1).TouchMove(held);
    Step(1);
    ASSERT_EQ(touchPlug->plugDoorCurent, door);
    EXPECT_TRUE(touchPlug->isHolding);
    const float x0 = door->transform().position().x;
    Step(1);
    const float x1 = door->transform().position().x;
    // An offset of 0.5 units gives 0.5 / 30, about 0.0167 units a frame.
    EXPECT_NEAR(x1 - x0, 0.5f / 30.0f, 1e-3f);
    Step(1);  // the finger rests: the bar keeps going by the same step
    EXPECT_NEAR(door->transform().position().x - x1, 0.5f / 30.0f, 1e-3f);
    // Together with the two frames above this makes 62 steps of about 0.0167, or 1.03 units, just
    // enough to reach the open end and show that the bar is held there.
    Step(60);
    EXPECT_FLOAT_EQ(door->transform().position().x, door->m_PositionMax01.x);
    // Unlike a swipe, a drag leaves touch on while the finger is down; it goes off at release,
    // when the snap starts.
    EXPECT_TRUE(touchPlug->isCanTouch);

    script->TouchUp(held);
    Step(1);
    EXPECT_FALSE(touchPlug->isCanTouch);
    EXPECT_FALSE(touchPlug->isHolding);
    EXPECT_EQ(door->statePlug, StatePlug::Open);
    StepSeconds(0.22);
    // The current bar is let go once the snap has finished, which is also when the crowd check has
    // run.
    EXPECT_EQ(touchPlug->plugDoorCurent, nullptr);
    EXPECT_TRUE(gamePlay->levelCurrent->isCrowdRun);
    ASSERT_TRUE(RunUntilIdle());
}

TEST_F(ActorsPlug, TwoFingersNeitherStartNorEndADrag) {
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    touchPlug->isDragEnabled = true;
    auto script = std::make_shared<ScriptedInput>();
    rt->Service<InputSystem>().AddSource(script);
    Vector3 onBar = mapCamera->ProjectToScreen(door->entity()->Get<Collider>()->worldCenter());
    // Both fingers land on the bar in the same frame, so a missed hit cannot be the reason that no
    // drag starts.
    script->AtFrame(rt->frameCount + 1).TouchDown({onBar.x, onBar.y}, 0).TouchDown({onBar.x, onBar.y}, 1);
    Step(3);
    EXPECT_EQ(touchPlug->plugDoorCurent, nullptr);
    EXPECT_TRUE(touchPlug->isCanTouch);
}

TEST_F(ActorsPlug, ArrowsShowTheNextMoveAndTurnAfterEachTap) {
    GameData().isDirectionPlug = true;
    PlugDoor* door = SpawnBar();
    ASSERT_NE(door, nullptr);
    ASSERT_NE(door->gameObjecArrow, nullptr);
    ASSERT_EQ(door->listArrow.size(), 2u);
    // The arrows hang under the bar and ride along with it, so the path and positions below are in
    // the bar's local space.
    EXPECT_EQ(door->gameObjecArrow->parent(), &door->transform());
    for (Transform* t : door->listArrow) {
        EXPECT_EQ(t->scale().x, 1.0f);
        EXPECT_EQ(t->entity()->Get<SpriteRenderer>()->sprite, door->spriteDirection[0]);
    }
    // The path runs from -1.2 to 0.5, towards the open end. At 0.1 units a second the arrows stand
    // near -1.1 after one second.
    EXPECT_NEAR(door->path[0].x, -0.5f - 0.7f, 1e-4f);
    EXPECT_NEAR(door->path[1].x, 0.5f, 1e-4f);
    EXPECT_TRUE(door->tweener.IsActive());
    StepSeconds(1.0);  // 0.1 units a second along the bar
    EXPECT_NEAR(door->gameObjecArrow->pos().x, -1.1f, 0.02f);

    Tap(door);
    StepSeconds(0.22);
    for (Transform* t : door->listArrow) {
        // The next move now closes the bar, so the arrows are mirrored in x, take the second
        // sprite and run the same path from the other end.
        EXPECT_EQ(t->scale().x, -1.0f);
        EXPECT_EQ(t->entity()->Get<SpriteRenderer>()->sprite, door->spriteDirection[1]);
    }
    EXPECT_NEAR(door->path[0].x, 0.5f, 1e-4f);
    EXPECT_NEAR(door->path[1].x, -1.2f, 1e-4f);
    EXPECT_TRUE(door->tweener.IsActive());
    StepSeconds(1.0);
    // Having started again at 0.5, the arrows must now be somewhere to the left of it.
    EXPECT_LT(door->gameObjecArrow->pos().x, 0.5f);
}

}  // namespace
