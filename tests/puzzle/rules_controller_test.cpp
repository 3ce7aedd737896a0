// Level controller rules on hand-built levels: crowd collection, level start, outcome tests, key
// delivery, booster choices and undo records. No navigation or running here.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavComponents.h"
#include "engine/render/Render.h"
#include "framework/Game.h"
#include "framework/Pool.h"
#include "level/GameConfig.h"
#include "level/TemplateLibrary.h"
#include "puzzle/CheckHumanAttacked.h"
#include "puzzle/Crowd.h"
#include "puzzle/Human.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/UndoData.h"

using namespace engine;

namespace {

// SetUp registers the sensor factory under this name and gives the same name to
// checkHumanTemplate, so InitLLevel can build sensors without a real template.
constexpr const char* kSensorTemplate = "RulesTestSensor";

// A level tree: root → House, Crowds, Pins. Crowds and doors sit under inactive holders so that
// only the fields matter (no set-up runs).
class RulesLevel : public ::testing::Test {
protected:
    // The pool is shared by all tests, so it is emptied before and after each one. Otherwise a
    // Game or GameConfig set by one test would still be there in the next. The Game goes in before
    // the LevelControl is added.
    void SetUp() override {
        Tarn::Pool::ClearAll();
        game = std::make_shared<Tarn::Game>();
        Tarn::Pool::Set(game);
        Tarn::TemplateLibrary::Instance().Register(kSensorTemplate, [](Scene& scene, Entity* parent) {
            Entity* go = scene.CreateObject("Sensor", parent);
            go->Add<CheckHumanAttacked>();
            return go;
        });
        // Creation order fixes the child order: House is child 0, Crowds child 1, Pins child 2.
        // GetAllCrow looks for crowds by child position, so swapping these lines changes what the
        // tests cover.
        root = rt.scene().CreateObject("Level");
        house = rt.scene().CreateObject("House", root);
        crowdHolder = rt.scene().CreateInactive("Crowds", root);
        pins = rt.scene().CreateInactive("Pins", root);
        level = root->Add<LevelControl>();
        level->checkHumanTemplate = kSensorTemplate;
    }
    void TearDown() override { Tarn::Pool::ClearAll(); }

    // Builds the crowd but does not touch level->crowds. A test that needs the level's list must
    // call GetAllCrow afterwards, and again after adding more crowds.
    Crowd* AddCrowd(ColorHuman color, int count, int nodeID = 0, Entity* parent = nullptr) {
        Entity* go = rt.scene().CreateObject("Crowd", parent ? parent : crowdHolder);
        auto* c = go->Add<Crowd>();
        c->colorHumanGroup = color;
        c->nodeID = nodeID;
        for (int i = 0; i < count; ++i) AddHuman(c, color);
        return c;
    }
    // The human is put into listHuman by hand, because no set-up runs under the inactive holder.
    // Current and old colour start equal, so no colour change is under way.
    Human* AddHuman(Crowd* c, ColorHuman color) {
        auto* h = rt.scene().CreateObject("Human", c->entity())->Add<Human>();
        h->colorHuman = h->oldColorHuman = color;
        c->listHuman.push_back(h);
        return h;
    }
    // The door is not registered with the level. A test that needs plugDoors fills it itself and
    // so picks the order.
    PlugDoor* AddDoor(const char* name, bool locked) {
        auto* d = rt.scene().CreateObject(name, pins)->Add<PlugDoor>();
        d->isLock = locked;
        return d;
    }

    Runtime rt{std::make_unique<ManualClock>()};
    std::shared_ptr<Tarn::Game> game;
    Entity* root = nullptr;
    Entity* house = nullptr;
    Entity* crowdHolder = nullptr;
    Entity* pins = nullptr;
    LevelControl* level = nullptr;
};

// The plain object between the two crowds must be skipped without ending the search or leaving a
// gap in the list.
TEST_F(RulesLevel, CollectsCrowdsFromChildOneInChildOrder) {
    Crowd* a = AddCrowd(ColorHuman::Green, 1);
    rt.scene().CreateObject("NotACrowd", crowdHolder);
    Crowd* b = AddCrowd(ColorHuman::Red, 1);
    level->GetAllCrow();
    EXPECT_EQ(level->crowds, (std::vector<Crowd*>{a, b}));
    level->GetAllCrow();  // collecting again starts from an empty list
    EXPECT_EQ(level->crowds.size(), 2u);
}

// The holders are swapped here: Crowds is child 0 and House is child 1. The wall gives child 1 a
// first child without a Crowd, which sends the search back to child 0. A second LevelControl on
// root2 keeps the fixture's own level out of it.
TEST_F(RulesLevel, CollectsCrowdsFromChildZeroWhenChildOneStartsWithoutCrowd) {
    // Child 0 holds the crowds; child 1's first child has none.
    Entity* root2 = rt.scene().CreateObject("Level2");
    Entity* holder = rt.scene().CreateInactive("Crowds", root2);
    Entity* other = rt.scene().CreateObject("House", root2);
    rt.scene().CreateObject("wall_0", other);
    Crowd* a = AddCrowd(ColorHuman::Green, 2, 0, holder);
    Crowd* b = AddCrowd(ColorHuman::Red, 1, 0, holder);
    auto* lc = root2->Add<LevelControl>();
    lc->GetAllCrow();
    EXPECT_EQ(lc->crowds, (std::vector<Crowd*>{a, b}));
}

// Grey humans count too: 5 + 4 + 3 = 12. The sensors hang directly under the level root, not under
// the crowds, and are numbered from 0.
TEST_F(RulesLevel, LevelStartCountsHumansAndMakesOneInactiveSensorEach) {
    AddCrowd(ColorHuman::Green, 5);
    AddCrowd(ColorHuman::Red, 4);
    AddCrowd(ColorHuman::Gray, 3);
    level->GetAllCrow();
    level->InitLLevel();
    EXPECT_EQ(level->numberHuman, 12);
    ASSERT_EQ(level->checkHumanAttackeds.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        Entity* go = level->checkHumanAttackeds[i]->entity();
        EXPECT_EQ(go->name(), "CheckHuman " + std::to_string(i));
        EXPECT_FALSE(go->ownActive());
        EXPECT_EQ(go->transform().parent(), &root->transform());
    }
    EXPECT_TRUE(level->lvlUndoData.listData.empty());
    EXPECT_EQ(level->GetNumberIndex(), "0__0");
}

TEST_F(RulesLevel, WallsOfTheFirstHouseGetCarvingObstaclesSizedByTheirMesh) {
    // Bounds with centre 0 and half extents 0.5 make a unit cube, so an object's scale equals its
    // size in units.
    MeshRef cube = std::make_shared<Mesh>(Mesh{"Cube", {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}});
    auto wall = [&](const char* name, Entity* parent, Vector3 scale) {
        Entity* go = rt.scene().CreateObject(name, parent);
        go->Add<MeshSource>()->mesh = cube;
        go->transform().SetScale(scale);
        return go;
    };
    Entity* w0 = wall("wall_0", house, {4, 1, 1});
    // An inactive wall must get no obstacle, though its name and mesh fit.
    Entity* hidden = wall("wall_1", house, {1, 1, 1});
    hidden->SetActive(false);
    // An active mesh in the same house whose name is not a wall name. It must stay without an
    // obstacle.
    Entity* floor = wall("Floor", house, {10, 1, 10});
    Entity* had = wall("wall_2", house, {1, 1, 1});
    // The odd size 7 marks this obstacle. If set-up replaced it, resized it or added a second one,
    // the checks at the end would show it.
    auto* existing = had->Add<CarveObstacle>();
    existing->size = {7, 7, 7};
    // A second House under the same root, after the first. Its wall must stay untouched, since
    // only the first house is handled.
    Entity* house2 = rt.scene().CreateObject("House", root);
    Entity* later = wall("wall_9", house2, {1, 1, 1});

    level->GetAllCrow();
    level->InitLLevel();

    // A 4-unit wall goes in as one carving box that covers it (the navigation splits long boxes).
    std::vector<CarveObstacle*> pieces;
    w0->GetAll(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_TRUE(pieces[0]->carving);
    // The wall's x scale of 4 on the unit cube gives a half extent of 2, so the box runs from -2
    // to 2. The z scale stays 1, which gives 0.5.
    NavBox box = pieces[0]->WorldBox();
    EXPECT_NEAR(box.center.x - box.halfExtents.x, -2.0f, 1e-4f);
    EXPECT_NEAR(box.center.x + box.halfExtents.x, 2.0f, 1e-4f);
    EXPECT_NEAR(box.halfExtents.z, 0.5f, 1e-4f);
    EXPECT_EQ(hidden->Get<CarveObstacle>(), nullptr);
    EXPECT_EQ(floor->Get<CarveObstacle>(), nullptr);
    std::vector<CarveObstacle*> obstacles;
    had->GetAll(obstacles);
    ASSERT_EQ(obstacles.size(), 1u);
    EXPECT_EQ(obstacles[0]->size.x, 7.0f);
    EXPECT_EQ(later->Get<CarveObstacle>(), nullptr);
}

// The chair is a child of the floor, so the test also shows that meshes are judged one by one: the
// floor stays on while the chair below it is switched off.
TEST_F(RulesLevel, NoDecorKeepsOnlyFloorMeshesOfTheFurniture) {
    auto config = std::make_shared<Tarn::GameConfig>();
    config->listFloorMesh = {"Floor"};
    // The config must be in the pool before InitLLevel runs, as the list of floor names comes from
    // there. TearDown removes it again.
    Tarn::Pool::Set(config);
    game->isLevelNoDecor = true;
    Entity* furniture = rt.scene().CreateObject("Furniture", house);
    Entity* floor = rt.scene().CreateObject("Floor", furniture);
    floor->Add<MeshSource>()->mesh = std::make_shared<Mesh>(Mesh{"Floor", {}});
    Entity* chair = rt.scene().CreateObject("Chair", floor);
    chair->Add<MeshSource>()->mesh = std::make_shared<Mesh>(Mesh{"Chair", {}});
    level->GetAllCrow();
    level->InitLLevel();
    EXPECT_TRUE(floor->ownActive());
    EXPECT_FALSE(chair->ownActive());
}

// Takes one set of crowds through a chain of changes. Each block builds on the state the block
// before it left, so the order of the steps matters.
TEST_F(RulesLevel, OutcomeTests) {
    Crowd* g = AddCrowd(ColorHuman::Green, 2);
    Crowd* r = AddCrowd(ColorHuman::Red, 1);
    Crowd* empty = AddCrowd(ColorHuman::Gray, 0);
    level->GetAllCrow();

    EXPECT_FALSE(level->CheckAllHumanRed());
    EXPECT_FALSE(level->CheckOneCrowdGreen());
    EXPECT_TRUE(level->CheckCrowdGreen(0));
    EXPECT_FALSE(level->CheckCrowdGreen(1));
    EXPECT_TRUE(level->CheckCrowdGreen(2));  // empty
    EXPECT_FALSE(level->CheckAllHumanGreen()) << "needs isAllGreenWin";
    EXPECT_EQ(level->EnemyCrowd(), r);
    EXPECT_TRUE(level->IsHaveEnemy());

    // Only the human's colour changes; the crowd's colorHumanGroup stays Red. The green test still
    // passes, so it goes by the members and not by the group colour.
    r->listHuman[0]->colorHuman = ColorHuman::Green;
    game->isAllGreenWin = true;
    EXPECT_TRUE(level->CheckAllHumanGreen());
    game->isAllGreenWin = false;
    EXPECT_FALSE(level->CheckAllHumanGreen());

    // An emptied crowd no longer counts for either side. One green crowd is left, and there is no
    // enemy although this crowd's group colour is still Red.
    r->listHuman.clear();
    EXPECT_TRUE(level->CheckOneCrowdGreen());
    EXPECT_EQ(level->EnemyCrowd(), nullptr);
    g->listHuman[1]->colorHuman = ColorHuman::Gray;  // grey counts as not green
    EXPECT_FALSE(level->CheckOneCrowdGreen());
    // The crowd is now one red and one grey. The red test passes, so it needs no green human to be
    // left rather than every human to be red.
    g->listHuman[0]->colorHuman = ColorHuman::Red;
    EXPECT_TRUE(level->CheckAllHumanRed());
    g->listHuman.clear();
    EXPECT_TRUE(level->CheckOneCrowdGreen()) << "no crowd left counts as green";
    // With nobody left both the green and the red test hold, so a caller's result for an empty
    // level depends on which one it asks first.
    EXPECT_TRUE(level->CheckAllHumanRed());
    (void)empty;
}

// The crowds are passed in directly, so GetAllCrow is not needed. Bar3 stands before Bar2 in
// plugDoors, so a search by name or by hierarchy would open the wrong bar first.
TEST_F(RulesLevel, KeysUnlockTheLockedBarsInRegistrationOrder) {
    Crowd* a = AddCrowd(ColorHuman::Green, 1);
    Crowd* b = AddCrowd(ColorHuman::Green, 1);
    Crowd* none = AddCrowd(ColorHuman::Green, 1);
    PlugDoor* open = AddDoor("Bar1", false);
    PlugDoor* second = AddDoor("Bar2", true);
    PlugDoor* first = AddDoor("Bar3", true);
    level->plugDoors = {open, first, second};  // set-up order, not hierarchy order
    a->isKey = b->isKey = true;

    // A crowd without a key must change nothing, even with locked bars waiting.
    level->MoveKeyToLock(none);
    EXPECT_TRUE(first->isLock);
    // The first entry in plugDoors is not locked, so the key passes over it and opens the next
    // one, Bar3.
    level->MoveKeyToLock(a);
    EXPECT_FALSE(first->isLock);
    EXPECT_TRUE(second->isLock);
    level->MoveKeyToLock(b);
    EXPECT_FALSE(second->isLock);
    b->isKey = true;
    level->MoveKeyToLock(b);  // nothing left to unlock: the crowd keeps its key
    EXPECT_TRUE(b->isKey);
}

// The big crowd is added last, so choosing it shows that size comes before list order. List order
// decides when each red crowd has a single member.
TEST_F(RulesLevel, KillPrefersRedCrowdsWithMoreThanOneMember) {
    AddCrowd(ColorHuman::Green, 2);
    Crowd* single1 = AddCrowd(ColorHuman::Red, 1);
    AddCrowd(ColorHuman::Red, 1);
    level->GetAllCrow();
    EXPECT_EQ(level->GetCrowdToKill(), single1) << "only one-member reds: the first in list order";
    Crowd* big = AddCrowd(ColorHuman::Red, 3);
    level->GetAllCrow();
    // Asked 20 times, because a choice that varied between calls could be right once by luck.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(level->GetCrowdToKill(), big);
}

// The run flag is set by hand. Both requests must be kept as pending counts, while the lists and
// the total of 2 + 2 = 4 stay as they are.
TEST_F(RulesLevel, BoostersWaitWhileCrowdsRun) {
    Crowd* g = AddCrowd(ColorHuman::Green, 2);
    Crowd* r = AddCrowd(ColorHuman::Red, 2);
    level->GetAllCrow();
    level->InitLLevel();
    level->isCrowdRun = true;
    level->KillRandomEnemy(1);
    level->AddAlly(1);
    EXPECT_EQ(r->listHuman.size(), 2u);
    EXPECT_EQ(g->listHuman.size(), 2u);
    EXPECT_EQ(level->numberHuman, 4);
    EXPECT_EQ(level->PendingKillEnemy(), 1);
    EXPECT_EQ(level->PendingAddAlly(), 1);
}

// ---------------------------------------------------------------- undo records

TEST_F(RulesLevel, RecordHoldsDoorStatesBeforeTheMoveAndBothCrowds) {
    Crowd* run = AddCrowd(ColorHuman::Green, 2);
    Crowd* hit = AddCrowd(ColorHuman::Red, 1);
    PlugDoor* moved = AddDoor("Bar1", false);
    PlugDoor* other = AddDoor("Bar2", false);
    moved->statePlug = StatePlug::Open;  // just opened
    other->statePlug = StatePlug::Open;
    run->listHuman[0]->transform().set_position({1, 0, 2});

    Tarn::LevelUndoData history;
    // The arguments are the moved door, the running crowd, the crowd it hits and the list of
    // doors. The list is what gives each door its state before the move.
    history.AddData(moved, run, hit, {moved, other});
    ASSERT_EQ(history.listData.size(), 1u);
    const Tarn::UndoData& r = history.listData[0];
    EXPECT_EQ(r.plugDoorData.door, moved);
    EXPECT_EQ(r.plugDoorData.state, StatePlug::Open);
    ASSERT_EQ(r.listDoorData.size(), 2u);
    // The moved door is already Open when the record is made, so its list entry is turned back to
    // Close. The other door was open before the move and keeps Open. plugDoorData above holds the
    // moved door's present state instead.
    EXPECT_EQ(r.listDoorData[0].state, StatePlug::Close);
    EXPECT_EQ(r.listDoorData[1].state, StatePlug::Open);
    ASSERT_EQ(r.crowdRunData.listHumanData.size(), 2u);
    EXPECT_EQ(r.crowdRunData.listHumanData[0].human, run->listHuman[0]);
    EXPECT_EQ(r.crowdRunData.listHumanData[0].color, ColorHuman::Green);
    EXPECT_EQ(r.crowdRunData.listHumanData[0].pos, (Vector3{1, 0, 2}));
    EXPECT_EQ(r.crowdAttackedData.crowd, hit);
    EXPECT_EQ(r.crowdAttackedData.listHumanData[0].color, ColorHuman::Red);
}

TEST_F(RulesLevel, ResetCrowdGivesBothCrowdsTheirMembersBack) {
    Crowd* run = AddCrowd(ColorHuman::Green, 3);
    Crowd* hit = AddCrowd(ColorHuman::Red, 2);
    Tarn::LevelUndoData history;
    // A null door and an empty door list are accepted, which leaves a record about the two crowds
    // alone.
    history.AddData(nullptr, run, hit, {});
    std::vector<Human*> runners = run->listHuman, hits = hit->listHuman;

    // After a conversion: the hit members, then the runners.
    hit->listHuman.insert(hit->listHuman.end(), runners.begin(), runners.end());
    run->listHuman.clear();
    // The hit list now has 2 + 3 = 5 members and the running list none. The reset must split them
    // again in their old order.
    history.listData[0].ResetCrowd();
    EXPECT_EQ(run->listHuman, runners);
    EXPECT_EQ(hit->listHuman, hits);

    // After a grey encounter the hit members and two runners were taken out of the list.
    hit->listHuman = {runners[2]};
    run->listHuman.clear();
    // The same record is used a second time, so a reset must not use it up. The hit members are in
    // neither list now and can come back only from the record.
    history.listData[0].ResetCrowd();
    EXPECT_EQ(run->listHuman, runners);
    EXPECT_EQ(hit->listHuman, hits);
}

// A record needs both a running encounter and undo switched on. The first two calls each lack one
// of these and must leave the history empty.
TEST_F(RulesLevel, MovesAreRecordedOnlyWhenTheyStartAnEncounterWithUndoOn) {
    AddCrowd(ColorHuman::Green, 1);
    AddCrowd(ColorHuman::Red, 1);
    PlugDoor* d = AddDoor("Bar1", false);
    level->GetAllCrow();
    level->InitLLevel();
    // The two indices point into crowds: 0 is the green crowd that runs, 1 the red one it hits.
    level->indexCrowdBegin = 0;
    level->indexCrowdEnd = 1;

    level->isCrowdRun = false;
    game->isHaveUndo = true;
    level->SetUndoData(d);
    level->isCrowdRun = true;
    game->isHaveUndo = false;
    level->SetUndoData(d);
    EXPECT_TRUE(level->lvlUndoData.listData.empty());
    EXPECT_FALSE(level->IsCanUndo());

    game->isHaveUndo = true;
    level->SetUndoData(d);
    EXPECT_EQ(level->lvlUndoData.listData.size(), 1u);
    EXPECT_FALSE(level->IsCanUndo()) << "refused while crowds run";
    level->isCrowdRun = false;
    EXPECT_TRUE(level->IsCanUndo());
}

}  // namespace
