// Encounters played on spawned levels: who runs, colour changes and their ripple, merges, grey
// encounters, the ends of a level, key delivery and the boosters.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/platform/Device.h"

#include "rules_scene_support.h"

namespace {

// Green 5 above red 3, one bar between them.
const char* kGreen5Red3 = R"(name: T_Convert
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

// Writes a level with the first crowd above bar 1 and the second below it. Crowds are declared in
// that order, so they become crowds[0] and crowds[1]. The leading std::string makes each + join
// strings instead of adding to a pointer.
std::string TwoRooms(const std::string& first, const std::string& second, const char* firstLetter = "G",
                     const char* secondLetter = "R") {
    return std::string("name: T_Two\nsolution: 1\nminimal: no\n\nmap:\n"
                       "#######\n#.....#\n#..") + firstLetter + "..#\n#.....#\n###1###\n#.....#\n#.." +
           secondLetter + "..#\n#.....#\n#######\n\nbar 1: slide east 1\ncrowd " + firstLetter + ": " + first +
           "\ncrowd " + secondLetter + ": " + second + "\n";
}

using RulesEncounter = RulesScene;

TEST_F(RulesEncounter, GreenConvertsRedWithARippleAndWinsWithEveryoneInOneCrowd) {
    LevelControl* lc = Spawn(kGreen5Red3);
    ASSERT_NE(lc, nullptr);
    ASSERT_EQ(lc->crowds.size(), 2u);
    ASSERT_EQ(lc->crowds[0]->listHuman.size(), 5u);
    ASSERT_EQ(lc->crowds[1]->listHuman.size(), 3u);
    ASSERT_EQ(Doors().size(), 1u);
    Crowd* green = lc->crowds[0];
    Crowd* red = lc->crowds[1];
    // Copies, because the encounter moves members between the live lists. They keep the old order
    // for the checks below.
    std::vector<Human*> runners = green->listHuman, reds = red->listHuman;
    const std::string greenMat = ShownMaterial(runners[0]);

    Tap(Doors()[0]);
    // Step until the end, noting when each former red first shows green.
    std::map<Human*, double> turned;
    double start = rt->time;
    // Stops at an end event or after 30 s of game time, so a level that never ends fails the win
    // check instead of hanging.
    while (!Ended() && rt->time - start < 30) {
        Step();
        // The first sighting alone is stored for each human, so later steps do not overwrite the
        // time of the change.
        for (Human* h : reds)
            if (!turned.count(h) && ShownMaterial(h) == greenMat) turned[h] = rt->time;
    }
    ASSERT_TRUE(events->Has(rulestest::kWin));
    EXPECT_TRUE(log.Has("Check Crowd Done"));
    EXPECT_EQ(lc->indexCrowdBegin, 0);
    EXPECT_EQ(lc->indexCrowdEnd, 1);
    EXPECT_EQ(lc->stateLevel, StateLevel::Win);
    // All 5 + 3 = 8 humans are counted, those who ran and those who were hit.
    EXPECT_EQ(lc->numberActiveTouch(), 8);
    EXPECT_EQ(lc->indexCheck, 8);

    // The crowd run into holds the 3 former reds, then the 5 runners, all green.
    std::vector<Human*> expected = reds;
    expected.insert(expected.end(), runners.begin(), runners.end());
    EXPECT_EQ(red->listHuman, expected);
    EXPECT_TRUE(green->listHuman.empty());
    EXPECT_EQ(red->colorHumanGroup, ColorHuman::Green);
    for (Human* h : red->listHuman) EXPECT_EQ(h->colorHuman, ColorHuman::Green);

    // Bursts ripple from the last hit member to member 0, 0.05 s apart.
    ASSERT_EQ(turned.size(), 3u);
    EXPECT_LT(turned[reds[2]], turned[reds[1]]);
    EXPECT_LT(turned[reds[1]], turned[reds[0]]);
    // Three members have two gaps between them: 2 x 0.05 = 0.10 s. The tolerance is there because
    // a change is noticed only at the end of a step.
    EXPECT_NEAR(turned[reds[0]] - turned[reds[2]], 0.10, 0.035);

    EXPECT_NEAR(mapCamera->transform().pos().z, -6.96f, 1e-3f);
    EXPECT_FALSE(events->Has(rulestest::kLose));
    // After the end, touch stays off and the UI stays blocked, unlike after a move that leaves the
    // level open.
    EXPECT_FALSE(touchPlug->isCanTouch);
    EXPECT_TRUE(gamePlay->isBlockUi);
}

// Column lists its crowds as G, R, E, F, so they are crowds 0 to 3. At 4 against 4 red is the
// runner, and its 4 members join the 4 taken greens in crowds[0], which makes 8 reds. No green is
// left anywhere, so the level is lost.
TEST_F(RulesEncounter, RedRunsOnEqualSizeAndTakingTheLastGreenLoses) {
    LevelControl* lc = Spawn(rulestest::Column("green 4", "red 4", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_EQ(lc->indexCrowdBegin, 1) << "red runs";
    EXPECT_EQ(lc->indexCrowdEnd, 0);
    EXPECT_TRUE(log.Has("State Over"));
    EXPECT_EQ(lc->stateLevel, StateLevel::GameOver);
    EXPECT_TRUE(events->Has(rulestest::kLose));
    EXPECT_FALSE(events->Has(rulestest::kWin));
    for (Human* h : lc->crowds[0]->listHuman) EXPECT_EQ(h->colorHuman, ColorHuman::Red);
    EXPECT_EQ(lc->crowds[0]->listHuman.size(), 8u);
}

TEST_F(RulesEncounter, HapticsFollowThePlayersVibrationSwitch) {
    using engine::HapticPattern;
    struct Case {
        bool vibration, merge;
        const char* green;  // against red 4: green 4 is taken (a green human turns red), green 5 wins
        std::vector<HapticPattern> expected;
    };
    // The first two rows differ only in the merge switch, which decides about the Failure pulse.
    // The third shows that the player's switch silences both. In the last no green human turns
    // red, so no Failure is due even with both switches on.
    const Case cases[] = {
        {true, true, "green 4", {HapticPattern::MediumImpact, HapticPattern::Failure}},
        {true, false, "green 4", {HapticPattern::MediumImpact}},
        {false, true, "green 4", {}},
        {true, true, "green 5", {HapticPattern::MediumImpact}},
    };
    engine::ScriptedDevice& device = rt->Service<engine::DeviceService>().scripted();
    for (const Case& c : cases) {
        // Old events must go before each case. Ended() looks through the whole log, so an end
        // event from the case before would make Move return after its first step.
        events->events.clear();
        device.haptics.clear();
        Player().vibration = c.vibration;
        GameData().isVibrationMerge = c.merge;
        ASSERT_NE(Spawn(rulestest::Column(c.green, "red 4", "red 1", "red 1")), nullptr);
        ASSERT_TRUE(Move(Doors()[0]));
        EXPECT_EQ(device.haptics, c.expected) << c.vibration << c.merge << c.green;
    }
}

// After the move the 5 greens and 3 former reds stand together, with two single greens in other
// rooms. All humans are green but in three crowds, so the switch alone decides between Win and
// Idle.
TEST_F(RulesEncounter, AllGreenWinsWithoutOneCrowdOnlyWhenSwitchedOn) {
    for (bool allGreen : {false, true}) {
        SCOPED_TRACE(allGreen);
        // Without this the win of an earlier pass would count as the end of the next one.
        events->events.clear();
        GameData().isAllGreenWin = allGreen;
        LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "green 1", "green 1"));
        ASSERT_NE(lc, nullptr);
        ASSERT_TRUE(Move(Doors()[0]));
        EXPECT_EQ(lc->stateLevel, allGreen ? StateLevel::Win : StateLevel::Idle);
        EXPECT_EQ(events->Has(rulestest::kWin), allGreen);
    }
}

TEST_F(RulesEncounter, EqualColoursAndSizesTheLowerNodeNumberRuns) {
    // B stands in room 2 but is listed first; A (room 1) must run.
    std::string src = TwoRooms("green 3", "green 3", "A", "B");
    // Swaps the two crowd lines while the map stays the same. The length covers both lines, so
    // nothing of the old order remains.
    src.replace(src.find("crowd A"), std::string("crowd A: green 3\ncrowd B: green 3").size(),
                "crowd B: green 3\ncrowd A: green 3");
    LevelControl* lc = Spawn(src);
    ASSERT_NE(lc, nullptr);
    // Guards the set-up: list order and node order must disagree, or the test could not tell which
    // of them picks the runner.
    ASSERT_GT(lc->crowds[0]->nodeID, lc->crowds[1]->nodeID);
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_EQ(lc->indexCrowdBegin, 1);
    EXPECT_EQ(lc->indexCrowdEnd, 0);
    EXPECT_EQ(lc->crowds[0]->listHuman.size(), 6u);
    EXPECT_TRUE(events->Has(rulestest::kWin));
}

// Three greys take three greens with them, so nobody remains. The level has no green human, yet it
// counts as won and not as lost.
TEST_F(RulesEncounter, GreyAndGreenOfEqualSizeVanishTogetherAndAnEmptyLevelIsWon) {
    LevelControl* lc = Spawn(TwoRooms("green 3", "grey 3"));
    ASSERT_NE(lc, nullptr);
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_EQ(lc->indexCrowdBegin, 1) << "between green and grey the later crowd runs";
    EXPECT_TRUE(events->Has(rulestest::kWin));
    EXPECT_EQ(lc->numberHuman, 0);
    for (Crowd* c : lc->crowds) EXPECT_TRUE(c->listHuman.empty());
    // This counts humans in the level tree, not in the lists, so it shows that the vanished ones
    // were switched off and not just dropped from their crowds.
    EXPECT_EQ(ActiveHumans(), 0);
}

TEST_F(RulesEncounter, GreenFiveIntoGreyTwoLeavesThreeGreenRunners) {
    LevelControl* lc = Spawn(TwoRooms("green 5", "grey 2"));
    ASSERT_NE(lc, nullptr);
    std::vector<Human*> runners = lc->crowds[0]->listHuman;
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_TRUE(events->Has(rulestest::kWin));
    EXPECT_EQ(lc->numberHuman, 3);
    // The first two runners vanish with the two greys, which leaves 5 - 2 = 3. The survivors are
    // members 2 to 4 in their old order, now listed in the crowd they ran into.
    EXPECT_EQ(lc->crowds[1]->listHuman, (std::vector<Human*>{runners[2], runners[3], runners[4]}));
    for (Human* h : lc->crowds[1]->listHuman) EXPECT_EQ(h->colorHuman, ColorHuman::Green);
    EXPECT_EQ(ActiveHumans(), 3);
}

// Both greens vanish against the 3 greys. The reds in the other rooms are still there and no green
// is, so this is a loss and not the empty level that counts as a win.
TEST_F(RulesEncounter, GreyEncounterThatTakesTheLastGreenLoses) {
    LevelControl* lc = Spawn(rulestest::Column("green 2", "grey 3", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_EQ(lc->stateLevel, StateLevel::GameOver);
    EXPECT_TRUE(events->Has(rulestest::kLose));
    ExpectBookkeeping("after the grey encounter");
}

// B and C share the lower room, so opening bar 1 connects A with both at once. Only the pair 0 and
// 1 is played in this move.
TEST_F(RulesEncounter, OnlyTheFirstConnectedPairInListOrderResolves) {
    const char* src = R"(name: T_Pairs
solution: 1
minimal: no

map:
#########
#.......#
#...A...#
#.......#
####1####
#.......#
#.B...C.#
#.......#
#########

bar 1: slide east 1
crowd A: green 3
crowd B: red 1
crowd C: red 1
)";
    LevelControl* lc = Spawn(src);
    ASSERT_NE(lc, nullptr);
    // Kept to check later that the very same human is still in the crowd, not just that the count
    // is 1.
    Human* c0 = lc->crowds[2]->listHuman[0];
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_FALSE(Ended());
    EXPECT_EQ(lc->indexCrowdBegin, 0);
    EXPECT_EQ(lc->indexCrowdEnd, 1);
    // B's one red and A's three runners make 4. C is still red, which is why the level has not
    // ended.
    EXPECT_EQ(lc->crowds[1]->listHuman.size(), 4u);
    EXPECT_EQ(lc->crowds[2]->listHuman, std::vector<Human*>{c0});
    EXPECT_EQ(c0->colorHuman, ColorHuman::Red);
    EXPECT_FALSE(lc->isCrowdRun);
    ExpectBookkeeping("after one pair");
}

// Bar 1 opens into an empty room, so no two crowds are connected yet. Bar 2 then completes the
// path.
TEST_F(RulesEncounter, FailedMoveLogsAndGivesTouchBackAtOnce) {
    const char* src = R"(name: T_Fail
solution: 1 2
minimal: no

map:
#######
#.....#
#..G..#
#.....#
###1###
#.....#
#.....#
#.....#
###2###
#.....#
#..R..#
#.....#
#######

bar 1: slide east 1
bar 2: slide east 1
crowd G: green 5
crowd R: red 3
)";
    LevelControl* lc = Spawn(src);
    ASSERT_NE(lc, nullptr);
    std::vector<Human*> g = lc->crowds[0]->listHuman, r = lc->crowds[1]->listHuman;
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_TRUE(log.Has("Move Human Fail"));
    EXPECT_FALSE(log.Has("Check Crowd Done"));
    EXPECT_TRUE(touchPlug->isCanTouch);
    EXPECT_FALSE(lc->isCrowdRun);
    EXPECT_EQ(lc->crowds[0]->listHuman, g);
    EXPECT_EQ(lc->crowds[1]->listHuman, r);
    EXPECT_TRUE(lc->lvlUndoData.listData.empty()) << "no record for a move without encounter";
    // A move without an encounter is not taken back: the bar stays open, and the second move
    // depends on that.
    EXPECT_EQ(Doors()[0]->statePlug, StatePlug::Open);

    ASSERT_TRUE(Move(Doors()[1]));
    EXPECT_TRUE(events->Has(rulestest::kWin));
}

TEST_F(RulesEncounter, TheEndCrowdsKeyOpensTheLockedBar) {
    auto data = LoadLevelFile(puzzletest::ShippedLevelsDir() / "L09_FirstKey.tarn");
    ASSERT_TRUE(data);
    LevelControl* lc = SpawnData(*data);
    ASSERT_NE(lc, nullptr);
    ASSERT_EQ(Doors().size(), 2u);
    ASSERT_TRUE(Doors()[1]->isLock);
    Crowd* keyed = nullptr;
    // The keyed crowd is searched for, so the test does not depend on its place in the shipped
    // level's list.
    for (Crowd* c : lc->crowds)
        if (c->isKey) keyed = c;
    ASSERT_NE(keyed, nullptr);

    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(log.Has("indexCheck:"));
    // The key is used up and the bar unlocked as soon as the move settles, before the key's flight
    // is over.
    EXPECT_FALSE(keyed->isKey);
    EXPECT_FALSE(Doors()[1]->isLock);
    StepSeconds(0.7);  // key flight
    ASSERT_TRUE(Move(Doors()[1]));
    EXPECT_TRUE(events->Has(rulestest::kWin));
}

TEST_F(RulesEncounter, TheRunningCrowdKeepsItsKey) {
    std::string src = rulestest::Column("green 5 key", "red 3", "red 1", "red 1");
    // Locks bar 2 so that there is something to open. Without a locked bar a crowd keeps its key
    // anyway, and the test would pass for the wrong reason.
    src.replace(src.find("bar 2: slide east 1"), std::string("bar 2: slide east 1").size(), "bar 2: slide east 1 locked");
    LevelControl* lc = Spawn(src);
    ASSERT_NE(lc, nullptr);
    ASSERT_TRUE(lc->crowds[0]->isKey);
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_EQ(lc->indexCrowdBegin, 0);
    EXPECT_TRUE(lc->crowds[0]->isKey) << "only the end crowd's key is delivered";
    EXPECT_TRUE(Doors()[1]->isLock);
}

// 0.2 s of slide and 0.5 s of count display put the start at about 0.7 s. The first look comes at
// 0.6 s, the second at 1.0 s.
TEST_F(RulesEncounter, RunnersStartOnlyAfterTheCountsAreShown) {
    LevelControl* lc = Spawn(kGreen5Red3);
    ASSERT_NE(lc, nullptr);
    Human* runner = lc->crowds[0]->listHuman[0];
    const engine::Vector3 at = runner->transform().position();
    Tap(Doors()[0]);
    StepSeconds(0.2 + 0.4);  // the bar's slide and most of the 0.5 s count display
    EXPECT_TRUE(lc->isCrowdRun);
    EXPECT_EQ(lc->crowds[1]->listHuman.size(), 3u) << "not dispatched yet";
    EXPECT_LT((runner->transform().position() - at).Magnitude(), 0.05f);
    StepSeconds(0.4);
    // The runners are added to the hit crowd's list when they set off, 3 + 5 = 8, so list size
    // alone does not mean that they have arrived.
    EXPECT_EQ(lc->crowds[1]->listHuman.size(), 8u);
    EXPECT_GT((runner->transform().position() - at).Magnitude(), 0.1f);
}

// ---------------------------------------------------------------- boosters

TEST_F(RulesEncounter, KillingTheLastEnemyWinsOnlyWithExactlyOneGreenCrowd) {
    {
        LevelControl* lc = Spawn(TwoRooms("green 2", "red 1"));
        ASSERT_NE(lc, nullptr);
        Human* victim = lc->crowds[1]->listHuman[0];
        lc->KillRandomEnemy(1);
        EXPECT_FALSE(victim->entity()->ownActive());
        EXPECT_EQ(lc->numberHuman, 2);
        // The state turns to Win within the call, while the event is looked for only after a wait.
        // Code that needs the end event must keep stepping.
        EXPECT_EQ(lc->stateLevel, StateLevel::Win);
        EXPECT_EQ(lc->indexCrowdEnd, 0);
        StepSeconds(1.2);
        EXPECT_TRUE(events->Has(rulestest::kWin));
    }
    events->events.clear();
    {
        LevelControl* lc = Spawn(rulestest::Column("green 2", "green 1", "red 1", "green 1"));
        ASSERT_NE(lc, nullptr);
        lc->KillRandomEnemy(1);
        EXPECT_EQ(lc->stateLevel, StateLevel::Idle) << "three green crowds: no win yet";
        EXPECT_FALSE(lc->IsHaveEnemy());
        EXPECT_EQ(lc->numberHuman, 4);
        // The same wait as in the winning case, so that a late win event would be caught here.
        StepSeconds(1.2);
        EXPECT_FALSE(Ended());
    }
}

// Crowds 2 and 3 are both single reds, so list order decides and crowd 3 keeps its member.
TEST_F(RulesEncounter, KillTakesFromTheFirstRedWhenAllRedsAreSingles) {
    LevelControl* lc = Spawn(rulestest::Column("green 3", "green 1", "red 1", "red 1"));
    ASSERT_NE(lc, nullptr);
    lc->KillRandomEnemy(1);
    EXPECT_TRUE(lc->crowds[2]->listHuman.empty());
    EXPECT_EQ(lc->crowds[3]->listHuman.size(), 1u);
    ExpectBookkeeping("after the kill");
}

// Without a green crowd the booster does nothing, and the total stays 2 + 1 = 3. With one, the new
// human joins crowds[0] and raises the total from 8 to 9.
TEST_F(RulesEncounter, AddAllyJoinsAGreenCrowdAndNeedsOne) {
    LevelControl* lc = Spawn(TwoRooms("red 2", "red 1"));
    ASSERT_NE(lc, nullptr);
    lc->AddAlly(1);
    // Counted in the tree as well, so a human created but not listed would be noticed.
    EXPECT_EQ(lc->numberHuman, 3);
    EXPECT_EQ(ActiveHumans(), 3);

    lc = Spawn(kGreen5Red3);
    ASSERT_NE(lc, nullptr);
    lc->AddAlly(1);
    EXPECT_EQ(lc->crowds[0]->listHuman.size(), 6u);
    EXPECT_EQ(lc->numberHuman, 9);
    ExpectBookkeeping("after add-ally");
    // The larger green crowd still runs, with its new member, and wins.
    ASSERT_TRUE(Move(Doors()[0]));
    EXPECT_TRUE(events->Has(rulestest::kWin));
    // All 6 greens, the added one among them, reach the list of the 3 former reds: 6 + 3 = 9.
    EXPECT_EQ(lc->crowds[1]->listHuman.size(), 9u);
}

// The total is 5 + 3 + 1 + 2 = 11. It must stay there while the crowds run, since both requests
// are held.
TEST_F(RulesEncounter, BoostersDuringAMoveWaitForItsEnd) {
    LevelControl* lc = Spawn(rulestest::Column("green 5", "red 3", "red 1", "red 2"));
    ASSERT_NE(lc, nullptr);
    Tap(Doors()[0]);
    StepSeconds(0.3);
    ASSERT_TRUE(lc->isCrowdRun);
    lc->KillRandomEnemy(1);
    lc->AddAlly(1);
    EXPECT_EQ(lc->numberHuman, 11);
    ASSERT_TRUE(WaitSettled());
    // The kill leaves two of the three reds in the other rooms, so the level goes on after the
    // held boosters are played.
    EXPECT_FALSE(Ended());
    EXPECT_EQ(lc->numberHuman, 11);  // one killed, one added
    // An unchanged total could also mean that nothing was played. The pending count of 0 rules
    // that out for the kill.
    EXPECT_EQ(lc->PendingKillEnemy(), 0);
    ExpectBookkeeping("after the held boosters");
}

}  // namespace
