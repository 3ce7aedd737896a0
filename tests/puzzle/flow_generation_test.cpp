// Level generation: list-index choice, mirroring, data spawning onto templates, the camera move and
// the flags it sets.
#include <gtest/gtest.h>

#include "engine/render/Render.h"
#include "puzzle/PuzzleFixture.h"

using Tarn::GamePlayGroup;

namespace {

// One expectation for ChooseListIndex: the 1-based level and the list length go in, and the
// 0-based index and the mirror flag should come out.
struct IndexCase {
    int level, count, index;
    bool flip;
};

// Past the end of the list, play repeats only the entries from index 16 on, so a list of 50 has a
// replay cycle of 34 levels. Level 51 starts the first pass at index 16, mirrored, and level 84
// ends it at index 49. Level 85 starts the second pass at 16 again, plain, and level 119 the
// third, mirrored. With 17 entries the cycle is a single level, so the flag changes on each level
// from 18 on.
TEST(FlowListIndex, LoopsFromThe17thLevelMirroredOnAlternatePasses) {
    const IndexCase cases[] = {
        {1, 50, 0, false},   {17, 50, 16, false}, {50, 50, 49, false}, {51, 50, 16, true},
        {84, 50, 49, true},  {85, 50, 16, false}, {118, 50, 49, false}, {119, 50, 16, true},
        {52, 50, 17, true},  {18, 17, 16, true},  {19, 17, 16, false}, {20, 17, 16, true},
    };
    for (const auto& c : cases) {
        // The flag goes in as the opposite of the expected result, so a call that leaves it
        // unwritten fails the check.
        bool flip = !c.flip;
        EXPECT_EQ(GamePlayGroup::ChooseListIndex(c.level, c.count, flip), c.index) << c.level << "/" << c.count;
        EXPECT_EQ(flip, c.flip) << c.level << "/" << c.count;
    }
}

// Here the index is (level - 1) modulo the count: level 40 of 16 gives 39 % 16 = 7, and level 8 of
// 3 gives 7 % 3 = 1.
TEST(FlowListIndex, ShortListsLoopOverTheWholeListUnmirrored) {
    // 16 levels or fewer leave no replay cycle: play the list again from its first level.
    const IndexCase cases[] = {
        {16, 16, 15, false}, {17, 16, 0, false}, {33, 16, 0, false}, {40, 16, 7, false},
        {22, 21 - 5, 5, false}, {2, 1, 0, false}, {7, 3, 0, false}, {8, 3, 1, false},
    };
    for (const auto& c : cases) {
        // Starting from true shows that the call clears the flag itself and does not just leave it
        // alone.
        bool flip = true;
        EXPECT_EQ(GamePlayGroup::ChooseListIndex(c.level, c.count, flip), c.index) << c.level << "/" << c.count;
        EXPECT_FALSE(flip) << c.level << "/" << c.count;
    }
    bool flip = true;
    EXPECT_EQ(GamePlayGroup::ChooseListIndex(5, 0, flip), 0);  // no levels at all: no crash
    EXPECT_FALSE(flip);
}

}  // namespace

#include "engine/core/Runtime.h"
#include "procedural/ListLevelRandomConfig.h"
#include "procedural/ProceduralLevel.h"
#include "puzzle/Human.h"
#include "puzzle/InfoCrowd.h"

namespace {

// Two rooms joined by bar 1, with green 5 to the north and red 3 to the south. The tests rely on
// the resulting order: crowds[0] is the green crowd, crowds[1] the red one, and the root's
// children are House, the crowds and Pins. Changing this text can therefore break indices used
// further down.
constexpr const char* kSmallLevel = R"(name: FlowSmall
solution: 1
minimal: yes

map:
#######
#.....#
#..G..#
#.....#
###1###
#.....#
#..R..#
#.....#
#######

bar 1: slide east 1
crowd G: green 5
crowd R: red 3
)";

class FlowGenerate : public PuzzleFixture {
protected:
    // Converts the text afresh on each call and returns the asset by value. The name is written to
    // both the root object and the asset so that the two agree.
    Tarn::LevelDataAsset Small(const std::string& name = "FlowSmall") {
        auto data = ConvertSource(kSmallLevel);
        data->rootLevelObj.name = name;
        data->assetName = name;
        return *data;
    }
    // The level list: one level per entry (named "Lv<i>" when not given), empty entries for null.
    void UseList(int count, const std::vector<int>& empty = {}) {
        // Names follow the 0-based index, so the name of the spawned level tells which slot was
        // chosen: level 7 of a long list must give "Lv6". An empty slot keeps its name and its
        // place in the list but has a null asset, so the indices after it do not shift.
        Tarn::ListLevelDataConfig list;
        for (int i = 0; i < count; ++i) {
            Tarn::LevelDataRef ref;
            ref.name = "Lv" + std::to_string(i);
            if (std::find(empty.begin(), empty.end(), i) == empty.end())
                ref.asset = std::make_shared<Tarn::LevelDataAsset>(Small("Lv" + std::to_string(i)));
            list.dataLevels.push_back(ref);
        }
        config->listDataLevels = list;
    }
    // Gives "none" when no level was spawned, so a name comparison fails with a readable message
    // instead of dereferencing null.
    std::string CurrentName() const {
        return gamePlay->levelCurrent ? gamePlay->levelCurrent->entity()->name() : std::string("none");
    }
    float CameraZ() const { return mapCamera->transform().pos().z; }
};

TEST_F(FlowGenerate, ClosesInputUntilTheCameraMoveEndsThenOpensIt) {
    UseList(20);
    Player().level = 7;
    // The time scale and the colour flag are set to non-default values beforehand, so that the
    // later checks prove they were reset.
    rt->timeScale = 1.2f;
    gamePlay->isBlockChangeColor = true;
    puzzletest::LogCapture log;
    gamePlay->GenerateLevel();

    EXPECT_TRUE(log.Has("GenerateLevel"));
    EXPECT_EQ(CurrentName(), "Lv6");
    EXPECT_FALSE(GameData().isFlipLevel);
    EXPECT_FALSE(touchPlug->isCanTouch);
    EXPECT_FALSE(surface->hasData());
    EXPECT_TRUE(gamePlay->isBlockUi);
    // Generation arms both flags again, and the checks at the end of this test show the first
    // crowd run using them up.
    EXPECT_TRUE(gamePlay->isOnebuild);
    EXPECT_TRUE(gamePlay->isOneCollapse);
    EXPECT_FLOAT_EQ(rt->timeScale, 1.0f);
    EXPECT_EQ(ui->screenInGame->txtLevel->text, "Level 7");
    EXPECT_FALSE(ui->numberBegin->entity()->ownActive());
    EXPECT_TRUE(gamePlay->tween.IsActive());

    // These two steps bracket the end of the camera move: input is still closed after 0.2 s and
    // open by 0.35 s. A change to the move's duration has to stay inside that window or change
    // these numbers.
    StepSeconds(0.2);
    EXPECT_FALSE(touchPlug->isCanTouch);
    StepSeconds(0.15);
    EXPECT_NEAR(CameraZ(), -6.46f, 1e-4);
    EXPECT_TRUE(touchPlug->isCanTouch);
    EXPECT_TRUE(surface->hasData());
    EXPECT_FALSE(gamePlay->isBlockChangeColor);
    EXPECT_FALSE(gamePlay->isBlockUi);
    // The generated level is playable: its bar registered and a tap resolves the encounter.
    ASSERT_EQ(Doors().size(), 1u);
    Tap(Doors()[0]);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(gamePlay->levelCurrent->stateLevel, StateLevel::Win);
    EXPECT_FALSE(gamePlay->isOnebuild);  // cleared by the first crowd run
    EXPECT_FALSE(gamePlay->isOneCollapse);
    EXPECT_EQ(gamePlay->crowdRunCheckCount, 1);
}

// Level 1 differs from the level 7 case above in one point: touch on the map opens when the move
// ends, but isBlockUi stays set.
TEST_F(FlowGenerate, LevelOneKeepsTheButtonsBlockedAfterTheMove) {
    UseList(20);
    Player().level = 1;
    gamePlay->GenerateLevel();
    StepSeconds(0.5);
    EXPECT_TRUE(touchPlug->isCanTouch);
    EXPECT_TRUE(gamePlay->isBlockUi);
}

TEST_F(FlowGenerate, SwipeHolderIsActiveExactlyWithSlidingPlugs) {
    UseList(20);
    // True comes first, so the second round also proves that a holder left active by the previous
    // level is switched off again.
    for (bool sliding : {true, false}) {
        GameData().isSlidingPlug = sliding;
        gamePlay->GenerateLevel();
        EXPECT_EQ(gamePlay->swipeInput->ownActive(), sliding);
        StepSeconds(0.4);
    }
}

TEST_F(FlowGenerate, MirroringNegatesOnlyTheRootsXOfScaleAndPosition) {
    // Count 17: level 18 replays index 16 mirrored.
    UseList(17);
    auto& entry = config->listDataLevels->dataLevels[16];
    // The entry gets an edited copy of its asset with an off-centre, unevenly scaled root. With x
    // at 0 or equal scales, a wrong sign or a swapped axis could go unnoticed.
    auto data = std::make_shared<Tarn::LevelDataAsset>(*entry.asset);
    data->rootLevelObj.transData.position = {1.5f, 0.25f, -2};
    data->rootLevelObj.transData.scale = {2, 1, 3};
    entry.asset = data;
    Player().level = 18;
    gamePlay->GenerateLevel();
    ASSERT_TRUE(GameData().isFlipLevel);
    engine::Transform& root = gamePlay->levelCurrent->transform();
    EXPECT_EQ(root.pos(), (engine::Vector3{-1.5f, 0.25f, -2}));
    EXPECT_EQ(root.scale(), (engine::Vector3{-2, 1, 3}));
    // Children keep their authored transforms.
    const auto& childs = *data->rootLevelObj.childs;
    // The spawned root may have more children than the record, but the recorded ones must come
    // first and in order, since they are compared by index. Their local transforms stay as
    // authored, and the root's negative x scale alone mirrors them in the world.
    ASSERT_GE(root.childCount(), static_cast<int>(childs.size()));
    for (int i = 0; i < static_cast<int>(childs.size()); ++i) {
        EXPECT_EQ(root.GetChild(i)->pos(), childs[static_cast<std::size_t>(i)].transData.position);
        EXPECT_EQ(root.GetChild(i)->scale(), childs[static_cast<std::size_t>(i)].transData.scale);
    }

    // Level 17 plays the same entry, index 16, on the plain pass. This shows that the flag is
    // cleared again and that mirroring did not write the negated values back into the shared
    // asset.
    Player().level = 17;
    gamePlay->GenerateLevel();
    EXPECT_FALSE(GameData().isFlipLevel);
    EXPECT_EQ(gamePlay->levelCurrent->transform().scale(), (engine::Vector3{2, 1, 3}));
}

TEST_F(FlowGenerate, ShortListReplaysFromItsFirstLevel) {
    UseList(3);
    // (5 - 1) % 3 = 1, hence "Lv1".
    Player().level = 5;
    gamePlay->GenerateLevel();
    EXPECT_EQ(CurrentName(), "Lv1");
    EXPECT_FALSE(GameData().isFlipLevel);
}

TEST_F(FlowGenerate, GenerationDuringTheCameraMoveFinishesThePreviousMoveFirst) {
    UseList(20);
    Player().level = 3;
    gamePlay->GenerateLevel();
    LevelControl* first = gamePlay->levelCurrent;
    // The Ref turns false once the entity is destroyed, so it can be tested after the old level
    // has gone, when the raw pointer can no longer be used.
    engine::Ref<engine::Entity> firstObject(first->entity());
    // A copy of the handle is needed because the second generation puts its own move into
    // gamePlay->tween.
    engine::TweenHandle firstMove = gamePlay->tween;
    StepSeconds(0.1);
    ASSERT_TRUE(firstMove.IsActive());
    ASSERT_FALSE(touchPlug->isCanTouch);

    Player().level = 4;
    gamePlay->GenerateLevel();
    EXPECT_TRUE(firstMove.IsComplete());
    EXPECT_NEAR(CameraZ(), -6.46f, 1e-4);   // jumped to the end of the first move
    EXPECT_TRUE(touchPlug->isCanTouch);     // by the first move's completion
    EXPECT_TRUE(gamePlay->tween.IsActive());  // the new move runs
    EXPECT_EQ(CurrentName(), "Lv3");

    Step();
    EXPECT_FALSE(firstObject);  // the old level is gone at the end of the frame
    StepSeconds(0.35);
    EXPECT_FALSE(gamePlay->tween.IsActive());
    EXPECT_TRUE(touchPlug->isCanTouch);
    EXPECT_TRUE(surface->hasData());
}

TEST_F(FlowGenerate, EmptySlotsAreReplacedByARandomFilledOne) {
    UseList(20, {2, 5});
    // Level 3 maps to index 2, which is one of the empty slots. The replacement is random, so the
    // test can only require that neither empty slot was taken.
    Player().level = 3;
    puzzletest::LogCapture log;
    gamePlay->GenerateLevel();
    EXPECT_TRUE(log.Has("Null Level:3_Index Base:2"));
    ASSERT_NE(gamePlay->levelCurrent, nullptr);
    EXPECT_NE(CurrentName(), "Lv2");
    EXPECT_NE(CurrentName(), "Lv5");

    // Without the check the empty slot is not replaced: no level, and play does not stop.
    GameData().isCheckIgnoreNullLevel = false;
    gamePlay->GenerateLevel();
    EXPECT_EQ(gamePlay->levelCurrent, nullptr);
    StepSeconds(0.4);
    EXPECT_TRUE(touchPlug->isCanTouch);
}

// Drawing again until a filled slot turns up would never end here, so generation has to give up,
// log it and leave levelCurrent null.
TEST_F(FlowGenerate, ListWithNoFilledSlotDoesNotHang) {
    UseList(4, {0, 1, 2, 3});
    puzzletest::LogCapture log;
    gamePlay->GenerateLevel();
    EXPECT_EQ(gamePlay->levelCurrent, nullptr);
    EXPECT_TRUE(log.Has("No level data"));
}

TEST_F(FlowGenerate, CrowdRecordWithMoreSlotEntriesThanTheTemplateHas) {
    Tarn::LevelDataAsset data = Small();
    Tarn::LevelObject& crowds = (*data.rootLevelObj.childs)[1];
    Tarn::CrowdData& crowd = (*crowds.childs)[0].crowdData;
    ASSERT_TRUE(crowd.isCrowd);
    crowd.structure.clear();
    // Each entry has its own position, so an entry landing on the wrong slot shows up in the
    // comparison below.
    for (int i = 0; i < 200; ++i) crowd.structure.push_back({{0.01f * i, 0, 0.02f * i}, {}, {1, 1, 1}});
    LevelControl* level = SpawnLevel(data);
    ASSERT_NE(level, nullptr);
    Crowd* c = level->crowds[0];
    engine::Transform* slots = c->SlotParent();
    ASSERT_NE(slots, nullptr);
    // Guards the premise: if the template had 200 slots or more, no record entry would be left
    // over and the test would prove nothing.
    ASSERT_LT(slots->childCount(), 200);
    for (int i = 0; i < slots->childCount(); ++i)
        EXPECT_EQ(slots->GetChild(i)->pos(), crowd.structure[static_cast<std::size_t>(i)].position);
    // The number of humans comes from the crowd's count in the level text, not from the length of
    // the structure list.
    EXPECT_EQ(c->listHuman.size(), 5u);
}

TEST_F(FlowGenerate, ProceduralNumbersRecolourCrowdsFromLevelEleven) {
    GameData().isUseLevelProcedural = true;
    engine::Entity* procGo = rt->scene().CreateObject("Procedural_FlowSmall");
    auto* proc = procGo->Add<Tarn::ProceduralLevel>();
    // One number per crowd, in crowd order: -4 turns the green crowd of 5 into a red crowd of 4,
    // so the sign selects the colour and the magnitude the size.
    proc->listProcedural = {"[-4,0]*3"};
    Tarn::Pool::Get<Tarn::ListLevelRandomConfig>()->dataLevels = {proc};

    // Level 10 is the last one that keeps the authored crowds, even with the procedural switch on.
    Player().level = 10;
    LevelControl* level = SpawnLevel(Small());
    EXPECT_EQ(level->crowds[0]->colorHumanGroup, ColorHuman::Green);
    EXPECT_EQ(level->crowds[0]->listHuman.size(), 5u);

    Player().level = 11;
    level = SpawnLevel(Small());
    EXPECT_EQ(level->crowds[0]->colorHumanGroup, ColorHuman::Red);
    EXPECT_EQ(level->crowds[0]->listHuman.size(), 4u);
    EXPECT_EQ(level->crowds[1]->colorHumanGroup, ColorHuman::Red);  // 0: a red crowd of nobody
    EXPECT_EQ(level->crowds[1]->listHuman.size(), 0u);
}

TEST_F(FlowGenerate, ConvertColourSwapsGreenAndRedAndRepaints) {
    LevelControl* level = SpawnLevel(Small());
    puzzletest::LogCapture log;
    gamePlay->ConvertColorHuman();
    EXPECT_TRUE(log.Has("Convert Color Human"));
    EXPECT_EQ(level->crowds[0]->colorHumanGroup, ColorHuman::Red);
    EXPECT_EQ(level->crowds[1]->colorHumanGroup, ColorHuman::Green);
    // The group colour and the colour of each human are separate fields, so a member is checked as
    // well as its crowd.
    EXPECT_EQ(level->crowds[0]->listHuman[0]->colorHuman, ColorHuman::Red);
}

TEST_F(FlowGenerate, NumberLabelsGrowOverHalfASecondThenHideAndCallBack) {
    LevelControl* level = SpawnLevel(Small());
    int calls = 0;
    InfoCrowd begin{5, &level->crowds[0]->transform(), InfoCrowd::LabelColor(ColorHuman::Green)};
    InfoCrowd end{3, &level->crowds[1]->transform(), InfoCrowd::LabelColor(ColorHuman::Red)};
    // The callbacks add 1, 10 and 100, so the total shows which of them ran and how often: 1, then
    // 11, then 111.
    gamePlay->ShowNumberHuman(begin, end, [&] { ++calls; });
    engine::Text* b = ui->numberBegin;
    EXPECT_TRUE(b->entity()->ownActive());
    EXPECT_EQ(b->text, "5");
    EXPECT_EQ(ui->numberEnd->text, "3");
    EXPECT_FLOAT_EQ(b->transform().scale().x, 0.5f);
    // The begin crowd stands north of the end crowd: its label sits higher on the screen.
    EXPECT_GT(b->uiRect()->anchorPos.y, ui->numberEnd->uiRect()->anchorPos.y);
    // Halfway through the half second a linear growth from 0.5 to 1 stands at 0.75. The tolerance
    // leaves room for the frame step.
    StepSeconds(0.25);
    EXPECT_NEAR(b->transform().scale().x, 0.75f, 0.03f);  // linear
    // A second display finishes the first at once (its callback runs).
    gamePlay->ShowNumberHuman(end, begin, [&] { calls += 10; });
    EXPECT_EQ(calls, 1);
    StepSeconds(0.55);
    EXPECT_EQ(calls, 11);
    EXPECT_FALSE(b->entity()->ownActive());
    EXPECT_FALSE(ui->numberEnd->entity()->ownActive());

    // With the labels hidden the callback still runs, and at once, so whatever waits for it is not
    // held up.
    GameData().isHidenNumberHuman = true;
    gamePlay->ShowNumberHuman(begin, end, [&] { calls += 100; });
    EXPECT_EQ(calls, 111);
    EXPECT_FALSE(b->entity()->ownActive());
}

TEST_F(FlowGenerate, MoveSpeedAndCollapseHelpers) {
    LevelControl* level = SpawnLevel(Small());
    gamePlay->SetMoveScale();
    EXPECT_FLOAT_EQ(rt->timeScale, 1.2f);
    gamePlay->SetMoveNormal();
    EXPECT_FLOAT_EQ(rt->timeScale, 1.0f);
    // Slot positions are local to their parent, so a smaller magnitude means that the slot has
    // moved towards the parent's origin.
    engine::Vector3 slot = level->crowds[0]->listPositionHuman.back()->pos();
    gamePlay->OneCollapsePositionCrowd();
    EXPECT_FALSE(gamePlay->isOneCollapse);
    StepSeconds(1.0);
    engine::Vector3 collapsed = level->crowds[0]->listPositionHuman.back()->pos();
    EXPECT_LT(collapsed.Magnitude(), slot.Magnitude());
    gamePlay->OneCollapsePositionCrowd();  // only once per level
    StepSeconds(1.0);
    // Exact equality is intended: the first call cleared isOneCollapse, so the second must not
    // move the slot at all.
    EXPECT_EQ(level->crowds[0]->listPositionHuman.back()->pos(), collapsed);
}

TEST_F(FlowGenerate, DoorCameraTakesTheUiCamerasDepth) {
    uiCamera->depth = 7;
    gamePlay->SetActiveCameraDoor(true);
    EXPECT_TRUE(doorCamera->entity()->ownActive());
    EXPECT_FLOAT_EQ(doorCamera->depth, 7);
    gamePlay->SetActiveCameraDoor(false);
    EXPECT_FALSE(doorCamera->entity()->ownActive());
}

TEST_F(FlowGenerate, MapCameraFramesEveryShippedLevelAfterTheMove) {
    for (const auto& path : puzzletest::ShippedLevelSources()) {
        SCOPED_TRACE(path.filename().string());
        auto data = LoadLevelFile(path);
        ASSERT_TRUE(data);
        Tarn::ListLevelDataConfig list;
        // With a single entry, any level number wraps to index 0, unmirrored, so the player's
        // level does not matter here.
        list.dataLevels.push_back({data->assetName, std::make_shared<Tarn::LevelDataAsset>(*data)});
        config->listDataLevels = list;
        gamePlay->GenerateLevel();
        StepSeconds(0.4);
        std::vector<engine::MeshDraw*> meshes;
        gamePlay->levelCurrent->entity()->FindAllInTree<engine::MeshDraw>(meshes);
        int walls = 0;
        for (auto* m : meshes) {
            // rfind with position 0 matches only at the start of the name, which makes this a
            // prefix test.
            if (m->entity()->name().rfind("wall", 0) != 0) continue;
            ++walls;
            // Viewport coordinates inside 0 to 1 are on the screen, and a positive z is in front
            // of the camera. Only each wall's origin is tested, so a wall's outer edge could still
            // be cut off.
            engine::Vector3 v = mapCamera->WorldToViewportPoint(m->transform().position());
            EXPECT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1 && v.z > 0) << m->entity()->name();
        }
        // Without this check the test would pass on a level where no mesh name starts with "wall".
        EXPECT_GT(walls, 0);
    }
}

TEST_F(FlowGenerate, WaitingDoorOpensWithTouchOffAndChecksTheCrowds) {
    LevelControl* level = SpawnLevel(Small());
    gamePlay->OpenWaitDoor();  // nothing queued: nothing happens
    EXPECT_TRUE(touchPlug->isCanTouch);
    // The door is queued by hand and opened without a tap. The call empties the field, so a
    // further call would find nothing to open.
    gamePlay->waitOpenDoor = Doors().at(0);
    gamePlay->OpenWaitDoor();
    EXPECT_EQ(gamePlay->waitOpenDoor, nullptr);
    EXPECT_FALSE(touchPlug->isCanTouch);
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(level->stateLevel, StateLevel::Win);
}

TEST_F(FlowGenerate, RecordsSyncOntoTemplateChildrenAndGetTheirMeshes) {
    Tarn::LevelDataAsset data = Small();
    const Tarn::LevelObject& pins = (*data.rootLevelObj.childs)[2];
    const Tarn::LevelObject& record = (*pins.childs)[0];
    ASSERT_TRUE(record.plugDoorData.isPlugDoor);
    LevelControl* level = SpawnLevel(data);
    ASSERT_EQ(Doors().size(), 1u);
    PlugDoor* door = Doors()[0];
    EXPECT_EQ(door->transform().parent()->entity()->name(), "Pins");
    EXPECT_EQ(door->transform().pos(), record.transData.position);
    auto* box = door->entity()->Get<engine::BoxShape>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->center, record.plugDoorData.boxCenter);
    EXPECT_EQ(box->size, record.plugDoorData.boxSize);
    // The end markers come from the record, on the template's own children.
    for (int i : {1, 2}) {
        const auto& child = (*record.childs)[static_cast<std::size_t>(i)];
        engine::Transform* node = door->transform().GetChild(i);
        EXPECT_EQ(node->entity()->name(), child.name);
        EXPECT_EQ(node->pos(), child.transData.position) << child.name;
    }
    EXPECT_EQ(door->pointMax01, door->transform().GetChild(1));

    // Walls are made from their records with the named mesh and material.
    engine::Transform* house = level->transform().GetChild(0);
    ASSERT_EQ(house->entity()->name(), "House");
    int walls = 0;
    for (int i = 0; i < house->childCount(); ++i) {
        engine::Entity* go = house->GetChild(i)->entity();
        if (go->name().rfind("wall", 0) != 0) continue;
        ++walls;
        auto* filter = go->Get<engine::MeshSource>();
        auto* renderer = go->Get<engine::MeshDraw>();
        ASSERT_TRUE(filter && renderer);
        // Compares pointers: the wall must use the library's own "Cube" mesh, not merely an equal
        // one.
        EXPECT_EQ(filter->mesh, engine::AssetLibrary::Instance().FindMesh("Cube"));
        ASSERT_FALSE(renderer->materials.empty());
        EXPECT_NE(renderer->materials[0], nullptr);
    }
    EXPECT_GT(walls, 0);
}

}  // namespace
