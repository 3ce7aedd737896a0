/*
 * Pins down the rules of a puzzle position: which passages the pins open, how two crowds merge,
 * when play ends and which rooms connect. A DataGraph holds the fixed layout, and a StateGraph
 * built over it with one crowd number per room holds what changes. Rooms, edges and pins are
 * numbered from 1 in triples and calls, with 0 in a triple for no edge, while the vectors are read
 * from index 0. Text forms and authoring checks of the same graph come last.
 */
#include <gtest/gtest.h>

#include <climits>

#include <functional>
#include <random>

#include "TestSupport.h"
#include "procedural/DataGraph.h"
#include "procedural/StateGraph.h"

using namespace Tarn;
using tarn_test::MakeGraph;

TEST(StateGraph, FreshStateOpensExactlyTheATriplesAndUnnamedEdgesStayShut) {
    // Edge 4 is named by no pin; pin 2's A triple has zeros that must open and shut nothing.
    auto g = MakeGraph({1, 1, 1, 1}, {{1, 2}, {2, 3}, {3, 4}, {1, 4}}, {{1, 0, 0}, {0, 3, 0}}, {{2, 0, 0}, {0, 0, 0}});
    StateGraph s(g, {0, 0, 0, 0});
    EXPECT_EQ(s.edges, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(s.pins, (std::vector<bool>{true, true}));
    s.SetPin(1, false);
    EXPECT_EQ(s.edges, (std::vector<bool>{false, true, true, false}));
    s.SetPin(2, false);
    EXPECT_EQ(s.edges, (std::vector<bool>{false, true, false, false}));
}

TEST(StateGraph, SharedEdgesKeepTheLastWriteSoEdgesDependOnHistory) {
    // Pin 1 opens edge 1 in A; pin 2 opens it in B, so pin 2 in A shuts it.
    auto g = MakeGraph({1, 1}, {{1, 2}}, {{1, 0, 0}, {0, 0, 0}}, {{0, 0, 0}, {1, 0, 0}});
    StateGraph s(g, {1, 1});
    EXPECT_FALSE(s.edges[0]) << "pin 2 is set after pin 1 and shuts the edge";
    s.SetPin(2, false);
    EXPECT_TRUE(s.edges[0]);
    s.SetPin(2, true);
    EXPECT_FALSE(s.edges[0]);
    // Moving a pin away and back is how a search undoes a move, so an undone move can leave other
    // edge states than it found.
    s.SetPin(1, false);
    s.SetPin(1, true);
    // Both pins are back in A, yet the edge is now open: pin 1 wrote last.
    EXPECT_EQ(s.pins, (std::vector<bool>{true, true}));
    EXPECT_TRUE(s.edges[0]);
}

TEST(StateGraph, SetPinShutsTheOtherTripleComponentByComponent) {
    // Pin 1: A = (1, 2, 0), B = (2, 0, 0): going to B shuts 1 then opens 2, then shuts 2 (A.y) last.
    auto g = MakeGraph({1, 1, 1}, {{1, 2}, {2, 3}}, {{1, 2, 0}}, {{2, 0, 0}});
    StateGraph s(g, {0, 0, 0});
    EXPECT_EQ(s.edges, (std::vector<bool>{true, true}));
    s.SetPin(1, false);
    EXPECT_EQ(s.edges, (std::vector<bool>{false, false}));
    // Back in A, x shuts 2 and opens 1, then y opens 2 again. Shutting a whole triple before
    // opening the other would leave edge 2 open in B.
    s.SetPin(1, true);
    EXPECT_EQ(s.edges, (std::vector<bool>{true, true}));
}

TEST(StateGraph, SetMoveKeepsTheMoversColour) {
    auto g = MakeGraph({1, 1}, {}, {}, {});
    StateGraph s(g, {5, -3});
    // The mover leaves 0 behind and the target takes the sum of both sizes with the mover's sign:
    // 5 onto -3 gives 8, and -3 onto 3 gives -6.
    s.SetMove(1, 2);
    EXPECT_EQ(s.nodes, (std::vector<int>{0, 8}));
    StateGraph t(g, {-3, 3});
    t.SetMove(1, 2);
    EXPECT_EQ(t.nodes, (std::vector<int>{0, -6}));
    // Crowds near the 32-bit range merge to the largest count and keep their side.
    struct Case {
        int from, to, want;
    } cases[] = {{1 << 30, 1 << 30, INT_MAX}, {-(1 << 30), -(1 << 30), -INT_MAX},
                 {INT_MIN, 5, -INT_MAX}, {INT_MAX, INT_MIN, INT_MAX}};
    for (const auto& c : cases) {
        // 2^30 + 2^30 is one past INT_MAX, so the sum is capped. The negative cap is -INT_MAX and
        // not INT_MIN, whose size has no int value.
        StateGraph w(g, {c.from, c.to});
        w.SetMove(1, 2);
        EXPECT_EQ(w.nodes, (std::vector<int>{0, c.want})) << c.from << " onto " << c.to;
    }
}

// 4 against -5 sums to -1 and is over, while 2 + 3 against -5 sums to 0 and goes on. One player
// crowd left alone wins, and an empty board is a loss.
TEST(StateGraph, IsGameOverTable) {
    struct Case {
        std::vector<int> nodes;
        bool over, win;
    } cases[] = {
        {{0, 0, 0}, true, false}, {{5, 0, 0}, true, true}, {{2, 3, 0}, false, false},
        {{4, -5, 0}, true, false}, {{2, 3, -5}, false, false}, {{0, -1, 0}, true, false},
        {{1, -1, 0}, false, false},
    };
    for (const auto& c : cases) {
        auto g = MakeGraph(std::vector<int>(c.nodes.size(), 1), {}, {}, {});
        StateGraph s(g, c.nodes);
        bool isWin = true;
        int result = 7;
        EXPECT_EQ(s.IsGameOver(isWin, result), c.over) << JsonIntArray(c.nodes);
        EXPECT_EQ(isWin, c.win) << JsonIntArray(c.nodes);
        EXPECT_EQ(result, 0);
    }
}

TEST(StateGraph, ConnectivityWalksThroughOccupiedNodes) {
    auto g = MakeGraph({1, 1, 1, 1}, {{1, 2}, {2, 3}}, {{1, 2, 0}}, {{0, 0, 0}});
    StateGraph s(g, {2, 3, -1, 4});
    EXPECT_TRUE(s.CheckIsNodeConnect(1, 3));
    EXPECT_FALSE(s.CheckIsNodeConnect(1, 4));
    // Without clearing the marks a second walk from a visited node finds nothing.
    EXPECT_FALSE(s.IsNodeConnect(1, 3));
    int from = 0, to = 0;
    ASSERT_TRUE(s.FindMergePair(from, to));
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 2);
}

// The one-pass pair search must pick exactly the pair the pairwise walk picks.
TEST(StateGraph, MergePairMatchesPairwiseWalkOnRandomStates) {
    // A fixed seed with plain % gives the same states on every platform: the standard fixes the
    // mt19937 sequence but not the results of its distributions.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        int n = 2 + rng() % 8, e = 1 + rng() % 10;
        DataGraph g;
        g.listNode.assign(n, 1);
        for (int j = 0; j < e; ++j) g.listEdge.push_back({1 + int(rng() % n), 1 + int(rng() % n)});
        for (int j = 0; j < e; ++j) {
            g.listPinA.push_back({int(rng() % (e + 1)), 0, 0});
            g.listPinB.push_back({int(rng() % (e + 1)), 0, 0});
        }
        std::vector<int> nodes(n);
        for (auto& v : nodes) v = int(rng() % 5) - 2;
        StateGraph s(g, nodes);
        for (int p = 1; p <= e; ++p)
            if (rng() % 2) s.SetPin(p, false);
        int ef = 0, et = 0;
        // The expected pair is the lowest occupied room that reaches another, then the lowest room
        // it reaches. Rooms count from 1, so ef = 0 means none found yet and keeps the outer loop
        // going.
        for (int a = 1; a <= n && !ef; ++a) {
            if (s.IsEmptyNode(a)) continue;
            for (int b = a + 1; b <= n; ++b) {
                if (s.IsEmptyNode(b)) continue;
                if (s.CheckIsNodeConnect(a, b)) {
                    ef = a;
                    et = b;
                    break;
                }
            }
        }
        int f = 0, t = 0;
        bool found = s.FindMergePair(f, t);
        ASSERT_EQ(found, ef != 0) << round;
        if (found) {
            ASSERT_EQ(f, ef) << round;
            ASSERT_EQ(t, et) << round;
        }
    }
}

TEST(TextForms, StateKeyTraceAndGraphJson) {
    auto g = tarn_test::ThreeRooms();
    StateGraph s(g, {4, 0, -3});
    // The key holds pins and crowds but no edge states, so two positions that differ only in open
    // edges share it.
    EXPECT_EQ(s.JsonState(), "[true,true][4,0,-3]");
    EXPECT_EQ(s.GetTempTry({1, 2}), "[1,2]---[4,0,-3]");
    EXPECT_EQ(JsonIntArray({}), "[]");
    EXPECT_EQ(DataGraphToJsonText(g),
              R"({"listNode":[5,5,5],"listEdge":[{"x":1,"y":2},{"x":2,"y":3}],)"
              R"("listPinA":[{"x":0,"y":0,"z":0},{"x":0,"y":0,"z":0}],"listPinB":[{"x":1,"y":0,"z":0},{"x":2,"y":0,"z":0}]})");
    EXPECT_EQ(DataGraphFromJsonText(DataGraphToJsonText(g)), g);
    // Other members of a vector object are ignored; a missing component reads as 0.
    auto r = DataGraphFromJsonText(R"({"listNode":[1,2],"listEdge":[{"y":2,"x":1,"magnitude":2.2}],"listPinA":[{"x":1}]})");
    EXPECT_EQ(r.listEdge[0], (Vector2Int{1, 2}));
    EXPECT_EQ(r.listPinA[0], (Vector3Int{1, 0, 0}));
    EXPECT_TRUE(r.listPinB.empty());
    EXPECT_THROW(DataGraphFromJsonText(R"({"listEdge":[{"x":"a"}]})"), std::invalid_argument);
    EXPECT_THROW(DataGraphFromJsonText("{"), std::invalid_argument);
}

// An empty result means valid. Indices in the error path count from 0 while the values are numbers
// from 1: with three rooms and two edges, room 4 and edge 3 are the first out of range. A 0 passes
// in a pin triple but not as an edge end.
TEST(Validation, NamesFieldAndIndex) {
    auto good = tarn_test::ThreeRooms();
    EXPECT_FALSE(ValidateDataGraph(good));
    EXPECT_FALSE(ValidateNodeNumbers(good, {3, -2, -4}));
    struct Case {
        std::function<void(DataGraph&)> breakIt;
        std::string expect;
    } cases[] = {
        {[](DataGraph& g) { g.listEdge[1].y = 4; }, "dataGraph.listEdge[1].y: 4 is not a node number"},
        {[](DataGraph& g) { g.listEdge[0].x = 0; }, "dataGraph.listEdge[0].x: 0"},
        {[](DataGraph& g) { g.listPinB.pop_back(); }, "dataGraph.listPinB: has 1 entries"},
        {[](DataGraph& g) { g.listPinA[1].z = 3; }, "dataGraph.listPinA[1].z: 3 is not an edge number"},
        {[](DataGraph& g) { g.listPinB[0].y = -1; }, "dataGraph.listPinB[0].y: -1"},
    };
    for (auto& c : cases) {
        auto g = good;
        c.breakIt(g);
        auto err = ValidateDataGraph(g);
        ASSERT_TRUE(err) << c.expect;
        EXPECT_EQ(err->rfind(c.expect, 0), 0u) << *err;
    }
    auto n = ValidateNodeNumbers(good, {3, -2});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->rfind("levelNumberInRoom: has 2 entries", 0), 0u) << *n;
    auto r = ValidateListRoom(good, {1, 4});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rfind("listRoom[1]: 4", 0), 0u) << *r;
    EXPECT_TRUE(ValidateListRoom(good, {}));
}
