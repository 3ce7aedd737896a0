// Humans, crowds, keys and arrival sensors on small levels built from level sources.
#include <algorithm>
#include <cmath>
#include <set>

#include "PuzzleFixture.h"
#include "engine/render/Render.h"
#include "puzzle/CheckHumanAttacked.h"
#include "puzzle/Human.h"
#include "puzzle/Key.h"

using namespace engine;

namespace {

// Green 3 and red 2 in two rooms joined by bar 1; a key of red lies in the green room.
constexpr const char* kTwoRooms = R"(name: ActorsTwoRooms
solution: 1
minimal: yes

map:
#########
#...#...#
#.A.1.B.#
#..b#...#
#########

bar 1: slide north 1
crowd A: green 3
crowd B: red 2
)";

// Index i follows the order of the "crowd" lines in the level source, not the order on the map.
// Spawning another level destroys the current one, so crowds and humans fetched earlier must not
// be used after that.
class ActorsCrowd : public PuzzleFixture {
protected:
    Crowd* CrowdAt(LevelControl* level, int i) { return level->crowds.at(static_cast<size_t>(i)); }
    // Height is left out, so a human standing slightly above or below its slot or target still
    // counts as being on it.
    static float FlatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

TEST_F(ActorsCrowd, SetUpPlacesEveryHumanOnItsSlotInTheCrowdColour) {
    LevelControl* level = SpawnSource(kTwoRooms);
    // This has to be an ASSERT: a source that fails to convert gives a null level, and the lines
    // below dereference it.
    ASSERT_NE(level, nullptr);
    Crowd* green = CrowdAt(level, 0);
    ASSERT_EQ(green->listHuman.size(), 3u);
    for (size_t i = 0; i < green->listHuman.size(); ++i) {
        Human* h = green->listHuman[i];
        EXPECT_LT(FlatDistance(h->transform().position(), green->listPositionHuman[i]->position()), 0.01f);
        EXPECT_EQ(h->colorHuman, ColorHuman::Green);
        ASSERT_NE(h->mesh, nullptr);
        EXPECT_EQ(h->mesh->material(), AssetLibrary::Instance().FindMaterial("HumanGreen"));
        EXPECT_FALSE(h->entity()->transform().Find("Material")->entity()->ownActive());
        // SpawnLevel builds the level while the walkable area is out and gives it back afterwards,
        // so this shows that the agents found their place on it again.
        EXPECT_TRUE(h->agent()->isOnNavMesh());
    }
    Step(2);  // humans set up before their first frame; the agents must not pull them back
    EXPECT_LT(FlatDistance(green->listHuman[2]->transform().position(), green->listPositionHuman[2]->position()), 0.05f);
    EXPECT_EQ(green->listHuman[0]->mesh->entity()->layer, PuzzleLayers::kHumanMesh);
    EXPECT_EQ(CrowdAt(level, 1)->listHuman[0]->mesh->material(), AssetLibrary::Instance().FindMaterial("HumanRed"));
}

TEST_F(ActorsCrowd, MirroredLevelMirrorsCrowdAndSlotParentBackAndHumansStillStandOnTheirSlots) {
    // The flag is read while the level is built, so it must be set first. The fixture clears Pool
    // around each test, so the setting does not reach other tests.
    GameData().isFlipLevel = true;
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    for (Crowd* c : level->crowds) {
        EXPECT_EQ(c->transform().scale().x, -1.0f);
        // The second mirroring cancels the first, -1 * -1 = 1, so the slots keep their normal
        // layout inside a mirrored crowd.
        EXPECT_EQ(c->SlotParent()->scale().x, -1.0f);
        for (size_t i = 0; i < c->listHuman.size(); ++i)
            EXPECT_LT(FlatDistance(c->listHuman[i]->transform().position(), c->listPositionHuman[i]->position()), 0.01f);
    }
}

TEST_F(ActorsCrowd, MissingColourMaterialLogsNullAndClearsTheMaterial) {
    // config is this test's own copy of the shipped configuration and is shared with Pool, so the
    // change reaches the level but no other test. It must come before the spawn, when humans get
    // their materials.
    config->characterConfig.normalModel.enemyMat = "NoSuchMaterial";
    puzzletest::LogCapture log;
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(log.Has("Null"));
    // The mesh ends with no material at all instead of keeping an earlier one.
    EXPECT_EQ(CrowdAt(level, 1)->listHuman[0]->mesh->material(), nullptr);
}

TEST_F(ActorsCrowd, KeyNearSlotZeroIsCarriedFartherAwayItLiesOnTheRoad) {
    // The lower-case b on the map places the key of crowd B in the green room, far from the red
    // crowd that owns it.
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Crowd* red = CrowdAt(level, 1);
    ASSERT_TRUE(red->isKey);
    ASSERT_NE(red->keyCrowd, nullptr);
    Key* key = red->keyCrowd->Get<Key>();
    EXPECT_EQ(key->parentKey, red);

    // The same crowd data with the key moved: within 0.4 of slot 0 (x, z) it is carried, else not.
    struct Case {
        float offset;
        TypeKey type;
        bool collider;
    };
    for (Case c : {Case{0.0f, TypeKey::InHuman, false}, Case{0.39f, TypeKey::InHuman, false},
                   Case{0.41f, TypeKey::InRoad, true}, Case{2.0f, TypeKey::InRoad, true}}) {
        Vector3 slot0 = red->listPositionHuman[0]->position();
        // positionKey is in the crowd's own space, so the world point is converted first. The 0.3
        // height shows that only x and z count: at offset 0.39 the full distance is about 0.49,
        // above the limit, yet the key is carried.
        red->positionKey = red->transform().ToLocal(slot0 + Vector3{c.offset, 0.3f, 0});
        // The old key goes first, because CreateKey puts a new one in keyCrowd and the pointer to
        // the old one would be lost.
        red->entity()->scene()->DestroyImmediate(red->keyCrowd);
        red->CreateKey();
        Key* k = red->keyCrowd->Get<Key>();
        EXPECT_EQ(k->typeKey, c.type) << c.offset;
        // A carried key has its collider off, so nobody can pick it up by walking over it.
        EXPECT_EQ(k->entity()->Get<BoxShape>()->enabled(), c.collider) << c.offset;
    }
}

TEST_F(ActorsCrowd, OnlyAGreenHumanTouchingAKeyDeliversIt) {
    // The lower-case a puts the key of red crowd A in the green room, and bar 2 starts locked.
    // Crowd G is listed first, so it has index 0 and the key's owner index 1.
    constexpr const char* kLocked = R"(name: ActorsKeyRoad
solution: 2 1
minimal: no

map:
###########
#.........#
#....B....#
#.........#
#####2#####
#...#.....#
#.A.1.aG..#
#...#.....#
###########

bar 1: slide north 1
bar 2: slide west 1 locked
crowd G: green 4
crowd A: red 2
crowd B: red 5
)";
    LevelControl* level = SpawnSource(kLocked);
    ASSERT_NE(level, nullptr);
    Step(1);
    Crowd* red = CrowdAt(level, 1);
    ASSERT_TRUE(red->isKey);
    Key* key = red->keyCrowd->Get<Key>();
    ASSERT_EQ(key->typeKey, TypeKey::InRoad);
    PlugDoor* locked = Doors().at(1);
    ASSERT_TRUE(locked->isLock);

    Human* redHuman = red->listHuman[0];
    // The overlap is delivered by hand, so the red human need not walk there. Neither the key nor
    // the lock may change.
    key->OnOverlapBegin(*redHuman->entity()->Get<Collider>());
    EXPECT_TRUE(red->isKey);
    EXPECT_TRUE(locked->isLock);

    // A green human walking over it: the key flies to the lock, both vanish after 0.5 s.
    Human* greenHuman = CrowdAt(level, 0)->listHuman[0];
    // Warping onto the key lets the physics step report the overlap, which covers the real path
    // and not just the handler.
    greenHuman->agent()->Warp(key->transform().position());
    StepSeconds(0.1);
    // The key and lock flags clear at the touch, while both objects stay visible until the flight
    // ends.
    EXPECT_FALSE(red->isKey);
    EXPECT_FALSE(locked->isLock);
    Entity* lock = locked->lockPlug;
    ASSERT_NE(lock, nullptr);
    // The touch came at some point in the 0.1 s before, so another 0.55 s is sure to cover the 0.5
    // s flight.
    StepSeconds(0.55);
    EXPECT_FALSE(lock->ownActive());
    EXPECT_FALSE(red->keyCrowd->ownActive());
    EXPECT_LT(FlatDistance(red->keyCrowd->transform().position(), lock->transform().position()), 0.01f);
}

TEST_F(ActorsCrowd, CollapseTightensAndPutsReachableSlotsFirst) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Crowd* green = CrowdAt(level, 0);
    Transform* s0 = green->listPositionHuman[0];
    Transform* s1 = green->listPositionHuman[1];
    Transform* s2 = green->listPositionHuman[2];
    Vector3 s1Local = s1->pos();
    // Slot 0 moved so that, tightened to 0.4, it lands in the red room behind the closed bar.
    Vector3 target = green->transform().ToLocal({2, 0, 0});
    // Collapsing multiplies each slot's local position by the factor, so dividing by 0.4
    // beforehand makes slot 0 land exactly on the target.
    s0->SetPos(target / 0.4f);
    green->CollapsePosition(0.4f);

    EXPECT_NEAR(s1->pos().x, s1Local.x * 0.4f, 1e-5f);
    EXPECT_NEAR(s1->pos().z, s1Local.z * 0.4f, 1e-5f);
    // No slot is dropped: the list still holds every child of the slot parent, including slots
    // that no human uses.
    ASSERT_EQ(green->listPositionHuman.size(), s0->parent()->childCount() * 1u);
    // Reachable slots keep their order among themselves, so s1 and s2 each move up by one.
    EXPECT_EQ(green->listPositionHuman[0], s1);
    EXPECT_EQ(green->listPositionHuman[1], s2);
    EXPECT_EQ(green->listPositionHuman.back(), s0);  // the unreachable slot ends up last
    EXPECT_FALSE(green->listHuman[0]->CheckPath(s0->position()));
}

TEST_F(ActorsCrowd, FlipMirrorsTheModelOnlyInY) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Human* h = CrowdAt(level, 0)->listHuman[0];
    Transform* model = h->humanTrans;
    ASSERT_NE(model, nullptr);
    const Vector3 base = model->scale();
    struct Case {
        bool flip;
        float sign;
    };
    // Repeated values check that the flip sets the sign and does not toggle it: a second true must
    // leave y negative.
    for (Case c : {Case{true, -1}, Case{true, -1}, Case{false, 1}, Case{false, 1}, Case{true, -1}, Case{false, 1}}) {
        h->SetHumanFlip(c.flip);
        EXPECT_FLOAT_EQ(model->scale().y, c.sign * std::fabs(base.y));
        EXPECT_FLOAT_EQ(model->scale().x, base.x);
        EXPECT_FLOAT_EQ(model->scale().z, base.z);
    }
}

TEST_F(ActorsCrowd, AnimatorParametersAndDances) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Step(1);
    Human* h = CrowdAt(level, 0)->listHuman[0];
    Animator* anim = h->entity()->Get<Animator>();
    h->set_isRun(true);
    EXPECT_TRUE(anim->GetBool("isRunning"));
    // The idle variant is chosen when running stops, so the flag has to be set before
    // set_isRun(false).
    GameData().isUseAltIdle = true;
    h->set_isRun(false);
    EXPECT_FALSE(anim->GetBool("isRunning"));
    EXPECT_EQ(anim->GetInteger("IdleId"), 1);
    GameData().isUseAltIdle = false;
    h->SetAnimIdle();
    EXPECT_EQ(anim->GetInteger("IdleId"), 0);

    std::set<std::string> seen;
    // If the four dances are equally likely, the chance that 200 picks miss one is far below one
    // in a billion, so the set comparison is stable.
    for (int i = 0; i < 200; ++i) {
        // Clearing the trigger and starting to run again makes each pass prove that DancingWin
        // itself stops the run and sets the trigger.
        anim->ResetTrigger("Victory");
        h->set_isRun(true);
        h->DancingWin();
        EXPECT_FALSE(anim->GetBool("isRunning"));
        EXPECT_TRUE(anim->IsTriggerSet("Victory"));
        seen.insert(anim->currentState());
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Dance0", "Dance1", "Dance2", "Dance3"}));
}

TEST_F(ActorsCrowd, ColourChangeBurstRepaintsAfterTheDelayAndHidesAfterAMoment) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Step(1);
    Human* h = CrowdAt(level, 1)->listHuman[0];
    ASSERT_NE(h->fxAttacked, nullptr);
    EXPECT_FALSE(h->fxAttacked->entity()->ownActive());
    MaterialRef green = AssetLibrary::Instance().FindMaterial("HumanGreen");
    // Changing the colour value alone does not repaint the mesh. The burst does that after its
    // delay.
    h->colorHuman = ColorHuman::Green;
    h->ShowEffectAttacked(green, 0.1f);
    // Time adds up over the steps: at 0.05 s the 0.1 s delay still runs, at 0.15 s the mesh is
    // repainted and the burst shows, and by 0.5 s it is hidden.
    StepSeconds(0.05);
    EXPECT_EQ(h->mesh->material(), AssetLibrary::Instance().FindMaterial("HumanRed"));
    StepSeconds(0.1);
    EXPECT_EQ(h->mesh->material(), green);
    EXPECT_TRUE(h->fxAttacked->entity()->ownActive());
    EXPECT_EQ(h->particleSystemRenderer->material(), green);
    EXPECT_EQ(h->fxAttacked->startColor.g, green->color.g);
    StepSeconds(0.35);
    EXPECT_FALSE(h->fxAttacked->entity()->ownActive());
    // No timed task may stay behind on the level once the burst is over.
    EXPECT_EQ(rt->Service<TaskScheduler>().RunningCount(level), 0);
}

TEST_F(ActorsCrowd, NewAndKilledHumansKeepTheListAndLeaveAnEffect) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Crowd* green = CrowdAt(level, 0);
    green->CreateNewHuman();
    ASSERT_EQ(green->listHuman.size(), 4u);
    Human* added = green->listHuman.back();
    // The newcomer takes the slot matching its place in the list, index 3 after the three humans
    // already there.
    EXPECT_LT(FlatDistance(added->transform().position(), green->listPositionHuman[3]->position()), 0.01f);
    EXPECT_EQ(added->colorHuman, ColorHuman::Green);
    EXPECT_NE(green->entity()->transform().Find("FxAllySpawn"), nullptr);

    Human* victim = green->listHuman[1];
    green->KillHuman(victim);
    EXPECT_EQ(green->listHuman.size(), 3u);
    EXPECT_EQ(std::count(green->listHuman.begin(), green->listHuman.end(), victim), 0);
    // A killed human is switched off and not destroyed, which is why the pointer can still be read
    // here.
    EXPECT_FALSE(victim->entity()->ownActive());
    // The effect hangs on the crowd, so it stays visible although the human is switched off.
    EXPECT_NE(green->entity()->transform().Find("FxKillEnemy"), nullptr);
}

// ---- arrival sensors ----

class ActorsSensor : public ActorsCrowd {
protected:
    // A sensor of the level's pool sending one green human to a point.
    CheckHumanAttacked* Send(LevelControl* level, Human* h, Vector3 point, int* arrivals) {
        // The callback keeps a pointer to the caller's counter, so that counter must live until
        // the sensor has finished.
        CheckHumanAttacked* sensor = level->checkHumanAttackeds.at(0);
        sensor->InitDataCheck(h, nullptr, point, TypeCheckHuman::MoveEnd, [arrivals] { ++*arrivals; });
        h->SetDesPoint(point);
        return sensor;
    }
};

TEST_F(ActorsSensor, ArrivalByTriggerCompletesOnceAndFreesTheSensor) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Step(1);
    Human* h = CrowdAt(level, 0)->listHuman[0];
    int arrivals = 0;
    // indexCheck rises by one for an ordinary arrival, so comparing it with the earlier value also
    // shows a double completion.
    const int before = level->indexCheck;
    CheckHumanAttacked* sensor = Send(level, h, {-2.5f, 0, -0.5f}, &arrivals);
    ASSERT_TRUE(sensor->entity()->ownActive());
    rt->RunUntil([&] { return arrivals > 0; }, 5.0);
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(sensor->entity()->ownActive());
    // Letting go of the human and switching off is what makes the sensor free for its next use.
    EXPECT_EQ(sensor->humanAttack, nullptr);
    EXPECT_TRUE(h->agent()->halted());
    EXPECT_FALSE(h->entity()->Get<Animator>()->GetBool("isRunning"));
    EXPECT_LT(FlatDistance(h->transform().position(), {-2.5f, 0, -0.5f}), 0.25f);
    // The long wait gives any time limit on the sensor the chance to run out, and it must not
    // complete the arrival again.
    StepSeconds(12);
    EXPECT_EQ(arrivals, 1);
    EXPECT_EQ(level->indexCheck, before + 1);
}

TEST_F(ActorsSensor, ArrivalIsGuaranteedWhenTheHumanCannotReachThePoint) {
    // Cases the trigger never sees: the point inside a wall, the human pushed away every frame,
    // the human switched off on the way. Each still completes exactly once, within bounds.
    enum class Trouble { PointInWall, Jostled, Deactivated };
    for (Trouble trouble : {Trouble::PointInWall, Trouble::Jostled, Trouble::Deactivated}) {
        LevelControl* level = SpawnSource(kTwoRooms);
        ASSERT_NE(level, nullptr);
        Step(1);
        Human* h = CrowdAt(level, 0)->listHuman[0];
        int arrivals = 0;
        const int before = level->indexCheck;
        // A map cell is one unit and the top wall row is centred on z = 2, so z = 1.9 lies inside
        // the wall.
        Vector3 point = trouble == Trouble::PointInWall ? Vector3{-2, 0, 1.9f} : Vector3{-2.5f, 0, -0.5f};
        CheckHumanAttacked* sensor = Send(level, h, point, &arrivals);
        const double start = rt->time;
        int frames = 0;
        while (arrivals == 0 && rt->time - start < 12.0) {
            // The human is put at x = -2.0, -1.7 and -1.4 in turn, never at the target, so walking
            // alone can't finish the trip.
            if (trouble == Trouble::Jostled) h->agent()->Warp({-2.0f + 0.3f * float(frames % 3), 0, 0.6f});
            if (trouble == Trouble::Deactivated && frames == 5) h->entity()->SetActive(false);
            Step(1);
            ++frames;
        }
        const double took = rt->time - start;
        EXPECT_EQ(arrivals, 1) << int(trouble);
        // The extra 0.1 s allows for whole frames, as time only advances in steps of 1/60 s.
        EXPECT_LE(took, CheckHumanAttacked::kMaxWaitSeconds + 0.1) << int(trouble);
        EXPECT_FALSE(sensor->isWaiting());
        EXPECT_FALSE(sensor->entity()->ownActive());
        if (trouble == Trouble::Jostled) {
            // The last warp left the human well away from the point, so being on it now means that
            // the sensor put it there.
            EXPECT_LT(FlatDistance(h->transform().position(), point), 0.05f);
        }
        if (trouble == Trouble::PointInWall) {
            // Here the human must not be placed on the point itself, because inside the wall it
            // would be off the walkable area.
            EXPECT_TRUE(h->agent()->isOnNavMesh());
        }
        StepSeconds(3);
        EXPECT_EQ(arrivals, 1) << int(trouble);
        EXPECT_EQ(level->indexCheck, before + 1) << int(trouble);
    }
}

TEST_F(ActorsSensor, MoveEndPushesTheHitHumanOnAndWaitingDieVanishes) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Step(1);
    Crowd* green = CrowdAt(level, 0);
    Human* runner = green->listHuman[0];
    Human* hit = green->listHuman[1];
    // This state makes the runner disappear on arrival, after the human it hit has been sent on.
    runner->stateAttack = StateAttack::WaitingDie;
    CheckHumanAttacked* first = level->checkHumanAttackeds.at(0);
    CheckHumanAttacked* next = level->checkHumanAttackeds.at(1);
    // The overload that takes a sensor gets no target point, so both sensors are placed by hand
    // before the first one is armed.
    next->transform().set_position({-2.5f, 0, 0.5f});
    first->transform().set_position(runner->transform().position());  // already there
    first->InitDataCheck(runner, hit, next, TypeCheckHuman::MoveEnd);
    StepSeconds(0.1);
    EXPECT_FALSE(first->entity()->ownActive());
    EXPECT_FALSE(runner->entity()->ownActive());
    EXPECT_TRUE(next->entity()->ownActive());
    // Finishing the first sensor arms the next one with the hit human and sets that human running
    // towards it.
    EXPECT_EQ(next->humanAttack, hit);
    EXPECT_EQ(next->typeCheckHuman(), TypeCheckHuman::MoveEnd);
    EXPECT_TRUE(hit->entity()->Get<Animator>()->GetBool("isRunning"));
    rt->RunUntil([&] { return !next->isWaiting(); }, 5.0);
    EXPECT_FALSE(next->entity()->ownActive());
    EXPECT_LT(FlatDistance(hit->transform().position(), {-2.5f, 0, 0.5f}), 0.25f);
}

TEST_F(ActorsSensor, DancingArrivalDancesAndLeavesTheEncounterCountAlone) {
    LevelControl* level = SpawnSource(kTwoRooms);
    ASSERT_NE(level, nullptr);
    Step(1);
    Human* h = CrowdAt(level, 0)->listHuman[0];
    CheckHumanAttacked* sensor = level->checkHumanAttackeds.at(0);
    const int before = level->indexCheck;
    int done = 0;
    // The target is where the human already stands, so arrival comes within the first frames.
    sensor->InitDataCheck(h, nullptr, h->transform().position(), TypeCheckHuman::MoveEndDancing, [&] { ++done; });
    StepSeconds(0.1);
    EXPECT_EQ(done, 1);
    // A dancing arrival does not count as an encounter, whereas the plain MoveEnd at the end of
    // this test adds one.
    EXPECT_EQ(level->indexCheck, before);
    EXPECT_TRUE(h->entity()->Get<Animator>()->IsTriggerSet("Victory"));
    // A later plain init of the same sensor must not run the old callback again.
    sensor->transform().set_position(h->transform().position());
    sensor->InitDataCheck(h, nullptr, nullptr, TypeCheckHuman::MoveEnd);
    StepSeconds(0.1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(level->indexCheck, before + 1);
}

}  // namespace
