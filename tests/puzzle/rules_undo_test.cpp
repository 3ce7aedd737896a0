// Undo on spawned levels: colours back at once, mirrored walk-back to the formation slots, bars
// back to where they were, several undos in a row, refusal while crowds run, undo of a grey
// encounter, and boosters ending the history.
#include <gtest/gtest.h>

#include <cmath>

#include "rules_scene_support.h"

namespace {

// Compares only x and z, so a human standing higher or lower than its slot still counts as being
// on it.
float Flat(engine::Vector3 a, engine::Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

class RulesUndo : public RulesScene {
protected:
    // Holds the Human pointers themselves, so two snapshots are equal only if the same humans
    // stand in the same order in the same crowds; another human of equal colour in a slot would
    // show as a difference. The outer index of members and colours is the crowd's index. The
    // pointers mean nothing once another level is spawned.
    struct Snapshot {
        std::vector<std::vector<Human*>> members;
        std::vector<std::vector<ColorHuman>> colours;
        std::vector<ColorHuman> crowdColours;
        std::vector<StatePlug> doors;
        int numberHuman = 0;
    };
    // Copies the lists by value, so a snapshot taken before a move stays as it was while the
    // crowds merge and split afterwards.
    Snapshot Take() const {
        Snapshot s;
        for (Crowd* c : level()->crowds) {
            s.members.push_back(c->listHuman);
            std::vector<ColorHuman> col;
            for (Human* h : c->listHuman) col.push_back(h->colorHuman);
            s.colours.push_back(col);
            s.crowdColours.push_back(c->colorHumanGroup);
        }
        for (PlugDoor* d : Doors()) s.doors.push_back(d->statePlug);
        s.numberHuman = level()->numberHuman;
        return s;
    }
    // Uses EXPECT throughout, so one mismatch doesn't hide the others. Bars are compared too, and
    // a bar slides back only after the walk, so callers step about 0.3 s past WaitSettled before
    // taking the second snapshot.
    void ExpectSame(const Snapshot& a, const Snapshot& b, const std::string& where) const {
        EXPECT_EQ(a.members, b.members) << where;
        EXPECT_EQ(a.colours, b.colours) << where;
        EXPECT_EQ(a.crowdColours, b.crowdColours) << where;
        EXPECT_EQ(a.doors, b.doors) << where;
        EXPECT_EQ(a.numberHuman, b.numberHuman) << where;
    }
    // Each member stands at its own formation slot (the slots are closer together than the
    // humans are wide after the collapse, so within a human's reach) and is no longer mirrored.
    void ExpectOnSlots(const std::string& where) const {
        for (Crowd* c : level()->crowds)
            for (size_t i = 0; i < c->listHuman.size(); ++i) {
                Human* h = c->listHuman[i];
                EXPECT_LT(Flat(h->transform().position(), c->listPositionHuman[i]->position()), 1.0f)
                    << where << ": member " << i << " of " << c->entity()->name();
                // A human without humanTrans has nothing to mirror and is passed over here; its
                // position and active state are still checked.
                if (h->humanTrans) {
                    EXPECT_GT(h->humanTrans->scale().y, 0) << where;
                }
                EXPECT_TRUE(h->entity()->ownActive()) << where;
            }
    }
    // Mirroring is a negative y scale. A human without humanTrans counts as not mirrored, so an
    // EXPECT_TRUE on it fails while an EXPECT_FALSE passes without proving much.
    bool Flipped(Human* h) const { return h->humanTrans && h->humanTrans->scale().y < 0; }
};

TEST_F(RulesUndo, UndoOfAConversionRestoresColoursAtOnceAndWalksEveryoneBack) {
    LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    // Read before the move and compared after the undo, so the test depends on what these humans
    // really showed and not on a material name.
    const std::string redMat = ShownMaterial(lc->crowds[1]->listHuman[0]);
    const Snapshot before = Take();
    ASSERT_TRUE(Move(Doors()[0]));
    ASSERT_FALSE(Ended());
    ASSERT_EQ(lc->lvlUndoData.listData.size(), 1u);
    // The five green runners join the three red humans they ran to: 5 + 3 = 8 members, now all in
    // crowd 1.
    ASSERT_EQ(lc->crowds[1]->listHuman.size(), 8u);
    StepSeconds(0.5);  // the last bursts
    ASSERT_TRUE(lc->IsCanUndo());

    lc->UndoLevel();
    EXPECT_TRUE(lc->lvlUndoData.listData.empty()) << "the record goes at once";
    EXPECT_TRUE(lc->isCrowdRun);
    EXPECT_FALSE(touchPlug->isCanTouch);
    EXPECT_FALSE(lc->IsCanUndo());
    for (Human* h : before.members[1]) {
        EXPECT_EQ(h->colorHuman, ColorHuman::Red);
        EXPECT_EQ(h->oldColorHuman, ColorHuman::Red);
        EXPECT_EQ(ShownMaterial(h), redMat) << "no bursts: the colour is back at once";
    }
    // Membership goes back inside the UndoLevel call, before anyone has walked. Only positions,
    // mirroring and the bar lag behind, which is why they are checked further down.
    EXPECT_EQ(lc->crowds[0]->listHuman, before.members[0]);
    EXPECT_EQ(lc->crowds[1]->listHuman, before.members[1]);
    Step();
    for (Human* h : before.members[0]) EXPECT_TRUE(Flipped(h)) << "runners walk back mirrored";
    EXPECT_EQ(Doors()[0]->statePlug, StatePlug::Open) << "the bar stays open while they walk";

    ASSERT_TRUE(WaitSettled());
    ExpectOnSlots("after the walk-back");
    StepSeconds(0.3);  // the bar slides back last
    ExpectSame(before, Take(), "after undo");
    ExpectBookkeeping("after undo");

    // The same move plays again.
    ASSERT_TRUE(Move(Doors()[0]));
    // Playing the move again shows that the undo left nothing behind: the merge again gives 8, and
    // the history holds one new record, not two.
    EXPECT_EQ(lc->crowds[1]->listHuman.size(), 8u);
    EXPECT_EQ(lc->lvlUndoData.listData.size(), 1u);
}

TEST_F(RulesUndo, ABarMovedAfterTheEncounterIsPutBackBeforeTheWalk) {
    LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    const Snapshot before = Take();
    ASSERT_TRUE(Move(Doors()[0]));
    ASSERT_TRUE(Move(Doors()[0]));  // closing it again connects nothing
    EXPECT_TRUE(log.Has("Move Human Fail")) << lc->indexCrowdBegin << " -> " << lc->indexCrowdEnd;
    ASSERT_EQ(Doors()[0]->statePlug, StatePlug::Close);
    // The failed move adds no record, so the history still holds the first encounter alone. One
    // undo therefore goes back past both taps, to the state before the first.
    ASSERT_EQ(lc->lvlUndoData.listData.size(), 1u);
    StepSeconds(0.5);

    lc->UndoLevel();
    EXPECT_EQ(Doors()[0]->statePlug, StatePlug::Open) << "reopened first";
    Step();
    // One frame after the undo in the conversion test the runners were already mirrored; here the
    // bar has to slide open first, so they must not be yet.
    for (Human* h : before.members[0]) EXPECT_FALSE(Flipped(h)) << "the walk waits for the bar";
    ASSERT_TRUE(WaitSettled());
    ExpectOnSlots("after the walk-back");
    StepSeconds(0.3);
    ExpectSame(before, Take(), "after undo");
}

TEST_F(RulesUndo, AnotherBarMovedByAFailedMoveSlidesBackBeforeTheWalk) {
    // Four rooms in a column with the third one empty. Opening bar 3 joins crowd E to that empty
    // room, so the move finds nobody to run to and fails. Doors() counts from 0, so bar 3 is
    // Doors()[2].
    const char* src = R"(name: T_Four
solution: 1 2 3
minimal: no

map:
#######
#.....#
#..G..#
#.....#
###1###
#.....#
#..R..#
#.....#
###2###
#.....#
#.....#
#.....#
###3###
#.....#
#..E..#
#.....#
#######

bar 1: slide east 1
bar 2: slide east 1
bar 3: slide east 1
crowd G: green 5
crowd R: red 3
crowd E: red 1
)";
    LevelControl* lc = Spawn(src);
    ASSERT_NE(lc, nullptr);
    const Snapshot before = Take();
    ASSERT_TRUE(Move(Doors()[0]));
    ASSERT_TRUE(Move(Doors()[2]));  // opens onto an empty room: nothing connects
    ASSERT_TRUE(log.Has("Move Human Fail"));
    ASSERT_EQ(lc->lvlUndoData.listData.size(), 1u);
    StepSeconds(0.5);

    lc->UndoLevel();
    EXPECT_EQ(Doors()[2]->statePlug, StatePlug::Close) << "the other bar goes back first";
    // The bar of the undone encounter must stay open for the walk home, although it is closed in
    // the snapshot that the final state is compared with.
    EXPECT_EQ(Doors()[0]->statePlug, StatePlug::Open);
    Step();
    for (Human* h : before.members[0]) EXPECT_FALSE(Flipped(h)) << "the walk waits for the bar";
    StepSeconds(0.3);
    for (Human* h : before.members[0]) EXPECT_TRUE(Flipped(h)) << "then they walk";
    ASSERT_TRUE(WaitSettled());
    StepSeconds(0.3);
    ExpectSame(before, Take(), "after undo");
}

TEST_F(RulesUndo, TwoUndosTakeBackTwoEncountersInReverseOrder) {
    // The last crowd stays behind the unopened third bar, which keeps the level from ending. The
    // first encounter makes 5 + 3 = 8, the second 8 + 1 = 9.
    LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "red 1", "red 2"));
    ASSERT_NE(lc, nullptr);
    const Snapshot start = Take();
    ASSERT_TRUE(Move(Doors()[0]));
    StepSeconds(0.5);
    // This middle snapshot shows that one undo takes back one encounter: comparing with the start
    // alone would miss a first undo that went too far.
    const Snapshot afterFirst = Take();
    ASSERT_TRUE(Move(Doors()[1]));
    ASSERT_FALSE(Ended());
    ASSERT_EQ(lc->crowds[2]->listHuman.size(), 9u);
    ASSERT_EQ(lc->lvlUndoData.listData.size(), 2u);
    StepSeconds(0.7);

    ASSERT_TRUE(Undo());
    StepSeconds(0.3);
    ExpectSame(afterFirst, Take(), "after the first undo");
    ASSERT_TRUE(Undo());
    StepSeconds(0.3);
    ExpectSame(start, Take(), "after the second undo");
    ExpectOnSlots("after two undos");
    EXPECT_FALSE(lc->IsCanUndo());
}

TEST_F(RulesUndo, RefusedWhileHumansRun) {
    LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    // Tap returns without waiting for the crowd, so 0.4 s later the runners are still on their
    // way, as the next check confirms.
    Tap(Doors()[0]);
    StepSeconds(0.4);
    ASSERT_TRUE(lc->isCrowdRun);
    // The record is already there during the run, so a non-empty history is not enough to allow an
    // undo; the running crowd has to forbid it.
    ASSERT_EQ(lc->lvlUndoData.listData.size(), 1u);
    EXPECT_FALSE(lc->IsCanUndo());
    lc->UndoLevel();  // ignored
    EXPECT_EQ(lc->lvlUndoData.listData.size(), 1u);
    ASSERT_TRUE(WaitSettled());
    EXPECT_EQ(lc->crowds[1]->listHuman.size(), 8u);
    EXPECT_TRUE(lc->IsCanUndo());
}

TEST_F(RulesUndo, UndoOfAGreyEncounterBringsTheVanishedBack) {
    LevelControl* lc = Spawn(rulestest::Column("green 5", "grey 2", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    const Snapshot before = Take();
    const std::string greyMat = ShownMaterial(lc->crowds[1]->listHuman[0]);
    ASSERT_TRUE(Move(Doors()[0]));
    ASSERT_FALSE(Ended());
    // Nine humans start the level. The two greys vanish and take two greens with them, leaving 3 +
    // 1 + 1 = 5 in both the counter and the scene.
    ASSERT_EQ(lc->numberHuman, 5);
    ASSERT_EQ(ActiveHumans(), 5);

    ASSERT_TRUE(Undo());
    StepSeconds(0.3);
    ExpectSame(before, Take(), "after undo");
    ExpectOnSlots("after undo");
    ExpectBookkeeping("after undo");
    // Matching colours and counts would still let a returned grey be invisible or wrongly painted,
    // so the shown material and the mesh are checked as well.
    for (Human* h : lc->crowds[1]->listHuman) {
        EXPECT_EQ(ShownMaterial(h), greyMat);
        EXPECT_TRUE(h->mesh == nullptr || h->mesh->enabled());
    }

    ASSERT_TRUE(Move(Doors()[0]));  // and the encounter plays again the same way
    EXPECT_EQ(lc->numberHuman, 5);
    EXPECT_EQ(lc->crowds[1]->listHuman.size(), 3u);
    ExpectBookkeeping("replayed");
}

TEST_F(RulesUndo, BoostersEndTheHistory) {
    for (int booster = 0; booster < 2; ++booster) {
        LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "red 1", "red 2"));
        ASSERT_NE(lc, nullptr);
        ASSERT_TRUE(Move(Doors()[0]));
        // Makes sure an undo was possible just before, so that the refusal below can only come
        // from the booster.
        ASSERT_TRUE(lc->IsCanUndo());
        if (booster == 0) lc->AddAlly(1);
        else lc->KillRandomEnemy(1);
        EXPECT_FALSE(lc->IsCanUndo()) << booster;
        ExpectBookkeeping("after booster " + std::to_string(booster));
    }
}

TEST_F(RulesUndo, WithHiddenNumbersTheRecordIsTakenBeforeTheDispatch) {
    // Set before Spawn, so the level already starts with hidden numbers.
    GameData().isHidenNumberHuman = true;
    LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    const Snapshot before = Take();
    ASSERT_TRUE(Move(Doors()[0]));
    ASSERT_EQ(lc->lvlUndoData.listData.size(), 1u);
    // This refers into listData, whose entry the undo removes, so it must not be read after
    // Undo().
    const auto& rec = lc->lvlUndoData.listData[0];
    // Five runners and three attacked are the crowd sizes before the encounter. A record made
    // after the merge would not show this split.
    EXPECT_EQ(rec.crowdRunData.listHumanData.size(), 5u);
    EXPECT_EQ(rec.crowdAttackedData.listHumanData.size(), 3u);
    StepSeconds(0.5);
    ASSERT_TRUE(Undo());
    StepSeconds(0.3);
    ExpectSame(before, Take(), "after undo");
}

}  // namespace
