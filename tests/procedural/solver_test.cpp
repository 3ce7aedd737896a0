/*
 * Tests the search for the shortest pin sequence that wins a level. Small graphs with hand-worked
 * numbers pin down merging, costs, cut-offs and counters, and random graphs compare the whole
 * result with PlainSearch, a second implementation of the same search. In a graph, edges join
 * rooms numbered from 1, and each pin has two triples of edge numbers, A and B, with 0 for an
 * unused place. The last tests go through ProceduralLevel, which takes the graph and numbers from
 * its fields, runs the search directly or in the background, and writes the results back.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>

#include "TestSupport.h"
#include "procedural/PlainSearch.h"
#include "procedural/ProceduralLevel.h"
#include "procedural/Solver.h"

using namespace Tarn;
using tarn_test::LogRecorder;
using tarn_test::MakeGraph;

namespace {

// A new Solver is built for each call, so no counters carry over between runs. The log flag turns
// on the per-move trace lines that some tests compare.
SolveResult Solve(const DataGraph& g, const std::vector<int>& numbers, int maxTry = 10000, int maxStep = 10,
                  bool log = false) {
    return Solver(SolveLimits{maxTry, maxStep, log}).Run(g, numbers);
}

}  // namespace

// Numbers are crowds per room, negative for enemies. Pin 1 lets 3 beat -2, which leaves 5 in room
// 2, and pin 2 then brings 5 against -4 for the win [1,2].
TEST(Solver, ThreeRoomExampleGivesEveryCount) {
    LogRecorder rec;
    auto r = Solve(tarn_test::ThreeRooms(), {3, -2, -4}, 10000, 10, true);
    EXPECT_EQ(r.minSolution, "[1,2]");
    EXPECT_EQ(r.minSolutionStep, 2);
    EXPECT_EQ(r.minDifficult, 2);
    // Two wins are logged, but the count is 1: the three-move win found first is not counted once
    // the two-move win replaces it.
    EXPECT_EQ(r.minSolutionCount, 1);
    EXPECT_EQ(r.countFail, 0);
    // One try is the root call, and the other three follow the three tempTry lines. Moves that win
    // or lose at once open no further call.
    EXPECT_EQ(r.countTry, 4);
    // The prediction is shortest steps times fails, here 2 * 0.
    EXPECT_EQ(r.PredictedDifficulty(), 0);
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{
                               "tempTry: [1]---[0,5,-4]",
                               "tempTry: [1,1]---[0,5,-4]",
                               "tempTry: [1,1,1]---[0,5,-4]",
                               "solution: [1,1,2] --- Steps: 3 --- Result: 0 --- Difficult: 4",
                               "solution: [1,2] --- Steps: 2 --- Result: 0 --- Difficult: 2",
                               "loseTry: [2]---[3,-6,0]",
                           }));
}

TEST(Solver, BudgetAndDepthCutOffs) {
    // A move is judged inside the call that makes it, and the budget and depth limits only stop
    // the call that would follow. That is why the two-move win [1,2] still turns up with two calls
    // or a depth limit of 2, but not with one.
    struct Case {
        int maxTry, maxStep;
        int countTry, step;
        std::string solution;
    } cases[] = {
        {2, 10, 2, 2, "[1,2]"},               // [1,1] is cut by the budget, [1,2] is still evaluated
        {1, 10, 1, INT_MAX, "NO SOLUTION"},   // only the root call runs
        {0, 10, 0, INT_MAX, "NO SOLUTION"},
        {10000, 2, 2, 2, "[1,2]"},            // depth 2 calls are refused
        {10000, 1, 1, INT_MAX, "NO SOLUTION"},
    };
    for (const auto& c : cases) {
        auto r = Solve(tarn_test::ThreeRooms(), {3, -2, -4}, c.maxTry, c.maxStep);
        EXPECT_EQ(r.countTry, c.countTry) << c.maxTry << "/" << c.maxStep;
        EXPECT_EQ(r.minSolutionStep, c.step) << c.maxTry << "/" << c.maxStep;
        EXPECT_EQ(r.minSolution, c.solution) << c.maxTry << "/" << c.maxStep;
        // Without a win, the step and difficulty minimums both keep INT_MAX and the win count
        // stays 0.
        EXPECT_EQ(r.minDifficult, c.step == INT_MAX ? INT_MAX : 2);
        EXPECT_EQ(r.minSolutionCount, c.step == INT_MAX ? 0 : 1);
    }
}

TEST(Solver, MergeDirectionAndFirstPairOnly) {
    // A big isolated player crowd on node 3 keeps every position undecided after one merge.
    auto g = MakeGraph({9, 9, 9}, {{1, 2}}, {{0, 0, 0}}, {{1, 0, 0}});
    // Sizes always add up, and the sign comes from the stronger side. Opposite crowds end in the
    // loser's room: 5 and -3 give 8 in room 2, while a tie such as 4 and -4 goes to the enemy as
    // -8 in the player's room. Crowds of the same side meet in the smaller one's room, so 2 and 3
    // give 5 in room 1, and equal ones meet in the second room.
    struct Case {
        int a, b;
        std::string trace;
    } cases[] = {
        {4, -4, "tempTry: [1]---[-8,0,100]"}, {-4, 4, "tempTry: [1]---[0,-8,100]"},
        {5, -3, "tempTry: [1]---[0,8,100]"},  {3, -5, "tempTry: [1]---[-8,0,100]"},
        {2, 3, "tempTry: [1]---[5,0,100]"},   {3, 3, "tempTry: [1]---[0,6,100]"},
    };
    for (const auto& c : cases) {
        LogRecorder rec;
        Solve(g, {c.a, c.b, 100}, 10000, 10, true);
        auto lines = rec.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.trace) << c.a << "," << c.b;
    }
    // One pin opens two passages; only the pair (1, 2) merges in that move.
    auto two = MakeGraph({9, 9, 9, 9}, {{1, 2}, {3, 4}}, {{0, 0, 0}}, {{1, 2, 0}});
    LogRecorder rec;
    Solve(two, {2, 3, 4, 5}, 10000, 10, true);
    ASSERT_FALSE(rec.Lines().empty());
    EXPECT_EQ(rec.Lines()[0], "tempTry: [1]---[5,0,4,5]");
}

// Pin 1 turns [3,-5,9] into [-8,0,9]. Pin 2 then links rooms 2 and 3, and -8 and 9 can meet
// through the empty room 2.
TEST(Solver, MergeCostsAddToTheDifficulty) {
    // 3 into -5 costs 2, then -8 meets 9 at cost 1: the win [1,2] has difficulty 3.
    auto g = MakeGraph({9, 9, 9}, {{1, 2}, {2, 3}}, {{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {2, 0, 0}});
    LogRecorder rec;
    auto r = Solve(g, {3, -5, 9}, 10000, 10, true);
    auto wins = rec.Starting("solution: [1,2] ");
    ASSERT_EQ(wins.size(), 1u);
    EXPECT_EQ(wins[0], "solution: [1,2] --- Steps: 2 --- Result: 0 --- Difficult: 3");
    EXPECT_EQ(r.minSolutionStep, 2);
    // Both wins take two moves, so the lower difficulty decides between them, although [1,2] is
    // tried first.
    EXPECT_EQ(r.minDifficult, 2);  // [2,1]: 9 takes -5 (cost 1), then 14 takes 3 (cost 1)
    EXPECT_EQ(r.minSolution, "[2,1]");
}

TEST(Solver, OneCrowdWinsAtOnceAndEarlyLossesAreNotFails) {
    auto g = MakeGraph({5, 5}, {{1, 2}}, {{0, 0, 0}, {0, 0, 0}}, {{1, 0, 0}, {0, 0, 0}});
    // With a single player crowd the level is already won, yet a win is only seen after a move, so
    // the shortest solution is one pull and not zero.
    auto won = Solve(g, {4, 0});
    EXPECT_EQ(won.minSolutionStep, 1);
    EXPECT_EQ(won.minSolution, "[1]");
    auto lost = Solve(g, {2, -5});
    EXPECT_EQ(lost.minSolution, "NO SOLUTION");
    EXPECT_EQ(lost.minSolutionStep, INT_MAX);
    EXPECT_EQ(lost.minDifficult, INT_MAX);
    // The losses here come too early in the sequence to count as fails.
    EXPECT_EQ(lost.countFail, 0);
}

TEST(Solver, LossesAfterFourMovesCountAsFails) {
    // Pins 1-3 do nothing; pin 4 lets 3 meet -4, a loss. Three idle moves then pin 4 is a fail.
    auto g = MakeGraph({9, 9, 9}, {{1, 3}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                       {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    auto r = Solve(g, {3, 2, -4});
    auto expect = PlainSearch(g, {3, 2, -4}, 10000, 10).Run();
    EXPECT_GT(r.countFail, 0);
    EXPECT_EQ(r, expect);
    // No win exists, since 3 can only ever meet -4, so minSolutionStep is INT_MAX. A plain int
    // product would overflow from two fails on, and the expected value therefore uses the wrapping
    // helper.
    EXPECT_EQ(r.PredictedDifficulty(), WrapMultiply(r.minSolutionStep, r.countFail));
}

TEST(Solver, SharedEdgePinMatchesThePlainSearch) {
    // Pins 1 and 2 both name edge 2; the edge state after undoing depends on which wrote last.
    auto g = MakeGraph({9, 9, 9, 9}, {{1, 2}, {2, 3}, {3, 4}},
                       {{1, 2, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {2, 3, 0}, {3, 0, 0}});
    for (auto numbers : std::vector<std::vector<int>>{{3, -2, -4, 6}, {-1, 4, -2, -3}, {2, 2, -3, 1}}) {
        EXPECT_EQ(Solve(g, numbers), PlainSearch(g, numbers, 10000, 10).Run()) << JsonIntArray(numbers);
    }
}

// Random graphs in three regimes: small levels (one-word positions), many rooms with big crowds
// (positions spread over several words, fields crossing word boundaries), and graphs too big for
// the bit-set search (more than 64 edges).
TEST(Solver, AgreesWithThePlainSearchOnRandomGraphs) {
    struct Regime {
        int rounds, minNodes, spanNodes, minEdges, spanEdges, minPins, spanPins, maxValue, maxTry, minSolved;
    } regimes[] = {
        {400, 3, 5, 2, 6, 2, 4, 4, 10000, 40},
        {80, 9, 6, 8, 10, 3, 4, 300, 3000, 2},
        {20, 6, 4, 65, 5, 3, 3, 5, 2000, 2},
    };
    // A fixed seed with plain remainders gives the same graphs on each run and platform, which
    // library distributions would not promise.
    std::mt19937 rng(20261223);
    for (const auto& rg : regimes) {
        int solved = 0;
        for (int round = 0; round < rg.rounds; ++round) {
            int n = rg.minNodes + rng() % rg.spanNodes, e = rg.minEdges + rng() % rg.spanEdges;
            int pc = rg.minPins + rng() % rg.spanPins;
            DataGraph g;
            g.listNode.assign(n, 9);
            // Braced lists evaluate their values left to right, so the draws keep a fixed order.
            // An edge may join a room to itself or repeat another edge.
            for (int j = 0; j < e; ++j) g.listEdge.push_back({1 + int(rng() % n), 1 + int(rng() % n)});
            // The range is 0 to e inclusive, where 0 leaves a place in the triple unused.
            auto pick = [&] { return int(rng() % (e + 1)); };
            // The second place is forced to 0 in two of three draws and the third in three of
            // four, so most pins touch few edges.
            auto triple = [&] { return Vector3Int{pick(), rng() % 3 ? 0 : pick(), rng() % 4 ? 0 : pick()}; };
            for (int p = 0; p < pc; ++p) {
                g.listPinA.push_back(triple());
                g.listPinB.push_back(triple());
            }
            std::vector<int> numbers(n);
            // About a third of the rooms are made empty, and the rest get a value from -maxValue
            // to maxValue.
            for (auto& v : numbers) v = rng() % 3 == 0 ? 0 : int(rng() % (2 * rg.maxValue + 1)) - rg.maxValue;
            // One round in three gets a budget of 1 to 200 calls, so that searches are also cut
            // off midway. Both searches must then stop at the same call to agree.
            int maxTry = rng() % 3 ? rg.maxTry : 1 + rng() % 200;
            int maxStep = 4 + rng() % 7;
            auto expect = PlainSearch(g, numbers, maxTry, maxStep).Run();
            auto got = Solve(g, numbers, maxTry, maxStep);
            // The whole result is compared, counters included, and the failure text holds the
            // graph and numbers needed to replay the case by hand.
            ASSERT_EQ(got, expect) << "nodes " << n << " round " << round << " " << DataGraphToJsonText(g) << " "
                                   << JsonIntArray(numbers);
            solved += got.minSolutionCount > 0;
        }
        // The sample must exercise wins, not only dead ends.
        EXPECT_GE(solved, rg.minSolved) << "regime with " << rg.minNodes << "+ nodes, " << rg.minEdges << "+ edges";
    }
}

// Only the first two pins enter the key, and they are joined without a separator, so {1,12} and
// {11,2} both give "112".
TEST(Solver, SolutionKeyTakesTheFirstTwoPins) {
    EXPECT_EQ(GetSolutionKey({3, 1, 4}), "31");
    EXPECT_EQ(GetSolutionKey({1, 12}), "112");
    EXPECT_EQ(GetSolutionKey({11, 2}), "112");
    EXPECT_EQ(GetSolutionKey({7}), "7");
}

TEST(ProceduralLevelSolve, StartFindSolutionWritesFieldsAndLogsTheLevelLine) {
    LogRecorder rec;
    ProceduralLevel level;
    level.dataGraph = tarn_test::ThreeRooms();
    level.levelNumberInRoom = {3, -2, -4};
    ASSERT_TRUE(level.StartFindSolution());
    EXPECT_EQ(level.countTry, 4);
    EXPECT_EQ(level.minSolution, "[1,2]");
    auto lines = rec.Starting("Level: ");
    ASSERT_EQ(lines.size(), 1u);
    // Only the start of the line is compared, because the measured seconds that follow differ from
    // run to run.
    EXPECT_EQ(lines[0].rfind("Level: [3,-2,-4] -- MinSolution: [1,2] -- Steps: 2 -- CountFail: 0 -- PredictDifficult: 0 -- Time(s): ", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), " -- ");

    // A win deeper than maxStepCount is not possible, but no win at all ends without a line.
    level.levelNumberInRoom = {2, -5, 0};
    // The return value says that the search ran, not that it found a win.
    ASSERT_TRUE(level.StartFindSolution());
    EXPECT_EQ(level.minSolution, "NO SOLUTION");
    EXPECT_EQ(rec.Starting("Level: ").size(), 1u);
}

TEST(ProceduralLevelSolve, BackgroundRunAndAuthoringErrors) {
    LogRecorder rec;
    ProceduralLevel level;
    level.dataGraph = tarn_test::ThreeRooms();
    level.levelNumberInRoom = {3, -2, -4};
    ASSERT_TRUE(level.FindSolution());
    // FindSolution only starts the run. The result fields may be read once WaitForRun has
    // returned.
    level.WaitForRun();
    EXPECT_FALSE(level.IsRunning());
    EXPECT_EQ(level.countTry, 4);
    EXPECT_EQ(level.minSolutionCount, 1);

    // Edge 9 does not exist in the three-room graph. The check comes before the run starts, so
    // nothing is left running, and the log names the exact field and value.
    level.dataGraph.listPinA[1].y = 9;
    EXPECT_FALSE(level.FindSolution());
    EXPECT_FALSE(level.IsRunning());
    auto errs = rec.Starting("FindSolution: dataGraph.listPinA[1].y: 9");
    EXPECT_EQ(errs.size(), 1u);
}

TEST(ProceduralLevelSolve, AuthoringActionsRoundTripAndKeepFieldsOnBadText) {
    LogRecorder rec;
    ProceduralLevel level;
    level.dataGraph = tarn_test::ThreeRooms();
    level.levelNumberInRoom = {4, 0, -3};
    level.DataGraphToJson();
    level.ListNumberToJson();
    EXPECT_EQ(level.jsonNumberInRoom, "[4,0,-3]");
    // Both fields are emptied so that what is compared below can only have come from the JSON
    // text.
    level.dataGraph = {};
    level.levelNumberInRoom = {};
    EXPECT_TRUE(level.JsonToDataGraph());
    EXPECT_TRUE(level.JsonToListNumber());
    EXPECT_EQ(level.dataGraph, tarn_test::ThreeRooms());
    EXPECT_EQ(level.levelNumberInRoom, (std::vector<int>{4, 0, -3}));
    // One text is cut off and the other has a string among its integers. Either must fail before
    // the field is touched, so the earlier values remain.
    level.jsonGraph = "{\"listNode\":";
    level.jsonNumberInRoom = "[1,\"a\"]";
    EXPECT_FALSE(level.JsonToDataGraph());
    EXPECT_FALSE(level.JsonToListNumber());
    EXPECT_EQ(level.dataGraph, tarn_test::ThreeRooms());
    EXPECT_EQ(level.levelNumberInRoom, (std::vector<int>{4, 0, -3}));
}

TEST(ProceduralLevelSolve, TestIsNodeConnectLogsTheFixedCheck) {
    LogRecorder rec;
    ProceduralLevel level;
    // Six rooms in a row plus a passage 2-6; pin k opens edge k in A (pin 1 also edge 6), in B
    // only pin 5 opens anything (its own edge again). Room 3 still reaches 6 through room 2.
    level.dataGraph = MakeGraph({1, 1, 1, 1, 1, 1}, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {2, 6}},
                                {{1, 6, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}},
                                {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {5, 0, 0}});
    level.levelNumberInRoom = {1, 0, 0, 0, 0, 1};
    level.TestIsNodeConnect();
    // The full log is compared, so any extra line from the call fails the test too.
    EXPECT_EQ(rec.Lines(), (std::vector<std::string>{"Edge 1: False", "Edge 2: True", "testConnect: True"}));
}
