/*
 * Exercises NavWorld through its public calls, mostly on the shared room level, plus a few
 * hand-made floors. The fixture builds the surface and then adds a closed bar per barred doorway,
 * so a test starts with most rooms cut off and opens what it needs. Bar changes are mostly made
 * without a Flush before the next query, so the tests also pin down that queries see pending
 * obstacle changes. Agent tests advance time by calling Update in steps of 1/60 second, and their
 * step counts are therefore simulated time. Random tests use fixed seeds, which makes a failure
 * repeatable.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "tests/engine/nav/NavFixtureLevel.h"
#include "engine/nav/NavWorld.h"

using engine::NavAgentId;
using engine::NavBox;
using engine::NavObstacleId;
using engine::NavPathStatus;
using engine::NavWorld;
using engine::Vector3;

namespace {

// Ignores y because the surface height need not equal the y = 0 of the points that the tests pass
// in.
float FlatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// GoogleTest makes a new fixture object for each test, so obstacles, agents and the mesh version
// do not carry over from one test to the next.
struct NavLevelTest : ::testing::Test {
    navfixture::Level level = navfixture::MakeLevel();
    NavWorld world;
    // Runs parallel to level.bars, so one index serves both. Indices 0 to 3 are the doorways in
    // the middle wall at x = 5, one per row; 4 joins rows 0 and 1 in column 1; 5 and 6 join rows 1
    // and 2 in columns 0 and 1; 7 joins rows 2 and 3 in column 0.
    std::vector<NavObstacleId> bars;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can take a built
        // surface for granted.
        ASSERT_TRUE(world.Build(level.geometry));
        for (const auto& b : level.bars) bars.push_back(world.AddObstacle(b.closed));
    }
    // Row grows with z and column with x, so Room(1, 0) is roomCenters[2], at x = 2.55 and z =
    // 5.25.
    Vector3 Room(int row, int col) const { return level.roomCenters[size_t(row * 2 + col)]; }
    // Moves the existing obstacle instead of removing and adding it, so the id in bars stays
    // usable for later moves.
    void OpenBar(size_t i) { world.SetObstacle(bars[i], level.bars[i].open); }
    void CloseBar(size_t i) { world.SetObstacle(bars[i], level.bars[i].closed); }
};

// Bar 0 is the direct link between these rooms, and with the other bars closed there is no detour,
// so its state alone decides the result.
TEST_F(NavLevelTest, BarThatSlidesOpenConnectsRoomsInTheNextQueryAndClosingDisconnects) {
    const Vector3 a = Room(0, 0), b = Room(0, 1);
    EXPECT_EQ(world.CalculatePath(a, b).status, NavPathStatus::Partial);
    EXPECT_FALSE(world.AreConnected(a, b));

    OpenBar(0);
    engine::NavPath path = world.CalculatePath(a, b);
    ASSERT_EQ(path.status, NavPathStatus::Complete);
    EXPECT_TRUE(world.AreConnected(a, b));
    ASSERT_GE(path.corners.size(), 2u);
    EXPECT_LT(FlatDistance(path.corners.front(), a), 0.05f);
    EXPECT_LT(FlatDistance(path.corners.back(), b), 0.05f);

    CloseBar(0);
    EXPECT_FALSE(world.HasCompletePath(a, b));
    EXPECT_FALSE(world.AreConnected(a, b));
    path = world.CalculatePath(a, b);
    ASSERT_EQ(path.status, NavPathStatus::Partial);
    EXPECT_LT(path.corners.back().x, 5.0f - 0.1f);  // ends before the bar, on the near side
    // The start is at x = 2.55, so a last corner beyond 4 shows that the partial path leads up to
    // the bar and does not just stay at the start.
    EXPECT_GT(path.corners.back().x, 4.0f);
}

// The level leaves two doorways without a bar: rows 0 to 1 in column 0 and rows 2 to 3 in column
// 1. The pair (1, 0) and (2, 0) has bar 5 between its rooms.
TEST_F(NavLevelTest, RoomsJoinedByAnOpenDoorwayAreConnectedOthersNot) {
    EXPECT_TRUE(world.HasCompletePath(Room(0, 0), Room(1, 0)));     // doorway without bar
    EXPECT_TRUE(world.AreConnected(Room(2, 1), Room(3, 1)));        // doorway without bar
    EXPECT_FALSE(world.AreConnected(Room(1, 0), Room(2, 0)));
    EXPECT_NE(world.ConnectivityLabel(Room(0, 0)), 0);
}

TEST_F(NavLevelTest, PointsOutsideTheSurfaceGiveInvalidPathsAndNoLabel) {
    const Vector3 far{30, 0, 30};
    EXPECT_EQ(world.CalculatePath(Room(0, 0), far).status, NavPathStatus::Invalid);
    EXPECT_EQ(world.CalculatePath(far, Room(0, 0)).status, NavPathStatus::Invalid);
    EXPECT_EQ(world.ConnectivityLabel(far), 0);
    // Label 0 means off the surface, so two such points must not count as connected even when they
    // are the same point.
    EXPECT_FALSE(world.AreConnected(far, far));
    Vector3 out;
    EXPECT_FALSE(world.SamplePosition(far, out));
}

TEST_F(NavLevelTest, FloorInsidePillarsAndWallsIsNotWalkable) {
    // The centre of a pillar snaps to the floor around it: no island inside the solid.
    Vector3 pillar = Room(1, 1) + Vector3{1.0f, 0, 0.6f};
    Vector3 snapped;
    ASSERT_TRUE(world.SamplePosition(pillar, snapped));
    // The pillar reaches 0.2 from its centre and the agent radius adds 0.17, so the nearest floor
    // is 0.37 away; 0.03 is allowed for the grid, which gives a limit of 0.34.
    EXPECT_GT(Vector3::Distance(pillar, snapped), 0.2f + 0.17f - 0.03f);
    EXPECT_TRUE(world.AreConnected(pillar, Room(1, 1)));
    // Nearest walkable point to a wall face is one radius off it.
    Vector3 nearWall{0.25f, 0, 5.0f};
    ASSERT_TRUE(world.SamplePosition(nearWall, snapped));
    // The outer wall fills x from 0 to 0.2, so a point at 0.25 is clear of the wall but still too
    // close for an agent's centre and has to move to about 0.37.
    EXPECT_NEAR(snapped.x, 0.2f + 0.17f, 0.03f);
}

// Path search and labels answer the same question by two routes, so each checks the other. A round
// compares 16 crowd points and 8 random ones, which makes 24 * 23 / 2 = 276 pairs, or 11040 over
// 40 rounds.
TEST_F(NavLevelTest, LabelsAgreeWithCompletePathsOverRandomBarConfigurations) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> ux(-0.5f, 10.5f), uz(-0.5f, 14.5f);
    int disagreements = 0, connected = 0, pairs = 0;
    for (int round = 0; round < 40; ++round) {
        for (size_t i = 0; i < bars.size(); ++i) {
            if (rng() % 2) OpenBar(i);
            else CloseBar(i);
        }
        std::vector<Vector3> pts = level.crowdPoints;
        for (int k = 0; k < 8; ++k) pts.push_back({ux(rng), 0, uz(rng)});  // walls, pillars, outside
        std::vector<int> labels = world.ConnectivityLabels(pts);
        for (size_t i = 0; i < pts.size(); ++i)
            for (size_t j = i + 1; j < pts.size(); ++j) {
                bool byPath = world.HasCompletePath(pts[i], pts[j]);
                // Without the check for 0, two points off the surface would share a label and pass
                // as connected.
                bool byLabel = labels[i] != 0 && labels[i] == labels[j];
                disagreements += byPath != byLabel;
                connected += byPath;
                ++pairs;
            }
    }
    EXPECT_EQ(disagreements, 0);
    // These bounds guard the test itself: if nearly all pairs were connected, or nearly none, zero
    // disagreements would prove little.
    EXPECT_GT(connected, pairs / 10);  // the configurations really mix connected and not
    EXPECT_LT(connected, pairs * 9 / 10);
}

TEST_F(NavLevelTest, RotatedBoxesCarveTheirTurnedFootprint) {
    const Vector3 a = Room(0, 0), b = Room(0, 1);
    OpenBar(0);
    ASSERT_TRUE(world.AreConnected(a, b));
    struct Case { Vector3 half; float yRot; bool blocks; float y = 0.5f; };
    // The doorway spans z 1.15 to 2.35. Turned by 30 degrees, the box reaches 0.8 * 0.5 + 0.1 *
    // 0.87, about 0.49, to each side and leaves gaps of about 0.11, too narrow for an agent 0.34
    // wide. Unturned, it reaches only 0.1 and leaves 0.5 on each side, so the way stays open.
    const Case cases[] = {
        {{0.1f, 0.5f, 0.8f}, 0, true},
        {{0.8f, 0.5f, 0.1f}, 90, true},
        {{0.8f, 0.5f, 0.1f}, -90, true},
        {{0.8f, 0.5f, 0.1f}, 30, true},   // turned, still spans the doorway
        {{0.8f, 0.5f, 0.1f}, 0, false},   // lies along the passage
        {{0.1f, 0.45f, 0.8f}, 0, true, 0.53f},  // bottom a little above the floor
    };
    for (const Case& c : cases) {
        NavObstacleId id = world.AddObstacle({{5, c.y, 1.75f}, c.half, c.yRot});
        EXPECT_EQ(!world.AreConnected(a, b), c.blocks) << "rotation " << c.yRot;
        world.RemoveObstacle(id);
        // Checks that removal gives the floor back, and also that the next case starts from an
        // open doorway.
        EXPECT_TRUE(world.AreConnected(a, b));
    }
}

TEST_F(NavLevelTest, MoreObstacleChangesThanTheCacheQueueHoldsStillLand) {
    // A row of 100 small boxes across room (1, 0) splits it in two.
    const Vector3 north = Room(1, 0) + Vector3{0, 0, 1.2f}, south = Room(1, 0) + Vector3{0, 0, -1.2f};
    ASSERT_TRUE(world.AreConnected(north, south));
    std::vector<NavObstacleId> ids;
    // Boxes 0.06 wide every 0.05 overlap, and they run from x = 0.2 to 5.15, past both side walls,
    // so the row has no gap. The room's only open doorway is on the south side, so there is no way
    // round through other rooms either.
    for (int i = 0; i < 100; ++i)
        ids.push_back(world.AddObstacle({{0.2f + 0.05f * float(i), 0.5f, Room(1, 0).z}, {0.03f, 0.5f, 0.03f}, 0}));
    EXPECT_FALSE(world.AreConnected(north, south));
    for (NavObstacleId id : ids) world.RemoveObstacle(id);
    EXPECT_TRUE(world.AreConnected(north, south));
    EXPECT_EQ(world.obstacleCount(), int(bars.size()));
}

TEST_F(NavLevelTest, MeshVersionChangesWithEveryFlushThatChangedSomething) {
    auto v0 = world.meshVersion();
    world.Flush();
    auto v1 = world.meshVersion();
    world.Flush();
    // Nothing changed since the previous Flush, so the version must hold still; otherwise anything
    // keyed on it would be refreshed for no reason.
    EXPECT_EQ(world.meshVersion(), v1);
    OpenBar(2);
    world.Flush();
    EXPECT_GT(world.meshVersion(), v1);
    // Not a strict comparison, because the test does not claim that the bars added in SetUp are
    // still pending when v0 is read.
    EXPECT_GE(v1, v0);
}

// Moves rebuild only the tiles whose carved cells changed and reuse tiles built before; after any
// run of slides, toggles, turns and removals the surface must be the one a fresh build gives.
TEST_F(NavLevelTest, SurfaceAfterManyMovesEqualsAFreshBuildOfTheSameObstacles) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // Mirrors the box that each bar should have after every move; the fresh world is later built
    // from this list.
    std::vector<NavBox> boxes;
    for (const auto& b : level.bars) boxes.push_back(b.closed);
    // Here 0 stands for no extra box, which relies on AddObstacle not returning 0 as an id.
    NavObstacleId extra = 0;
    NavBox extraBox;
    for (int move = 0; move < 300; ++move) {
        size_t i = rng() % bars.size();
        const auto& bar = level.bars[i];
        switch (rng() % 4) {
            case 0:  // part way along the slide
                boxes[i].center = bar.closed.center + (bar.open.center - bar.closed.center) * u(rng);
                break;
            case 1:
                // A bar part way along its slide does not equal the open position, so it goes to
                // open; only a fully open one goes to closed.
                boxes[i] = boxes[i].center == bar.open.center ? bar.closed : bar.open;
                break;
            case 2:  // back and forth between two states
                boxes[i] = bar.open;
                world.SetObstacle(bars[i], boxes[i]);
                // Without this flush the open state would be overwritten by the closed one before
                // any tiles were built for it.
                world.Flush();
                boxes[i] = bar.closed;
                break;
            default:  // a turned box coming and going
                if (extra) {
                    world.RemoveObstacle(extra);
                    extra = 0;
                } else {
                    extraBox = {{1 + 8 * u(rng), 0.5f, 1 + 12 * u(rng)}, {0.4f, 0.5f, 0.1f}, 360 * u(rng)};
                    extra = world.AddObstacle(extraBox);
                }
                break;
        }
        // Also runs after the turned-box case, where the bar's box is unchanged, so setting an
        // obstacle to its current box is covered too.
        world.SetObstacle(bars[i], boxes[i]);
        if (rng() % 3) world.Flush();  // sometimes several changes land in one flush
    }
    NavWorld fresh;
    ASSERT_TRUE(fresh.Build(level.geometry));
    for (const NavBox& b : boxes) fresh.AddObstacle(b);
    if (extra) fresh.AddObstacle(extraBox);

    std::vector<Vector3> grid;
    // Starts and ends about a quarter unit beyond the 10 by 14 floor, so points off the surface
    // are compared as well.
    for (float x = -0.25f; x < 10.3f; x += 0.1f)
        for (float z = -0.25f; z < 14.3f; z += 0.1f) grid.push_back({x, 0, z});
    // Asking for labels first brings pending changes into both surfaces before their polygon
    // counts are compared.
    std::vector<int> a = world.ConnectivityLabels(grid), b = fresh.ConnectivityLabels(grid);
    EXPECT_EQ(world.polygonCount(), fresh.polygonCount());
    // Label numbers may differ between the worlds, so they are matched in pairs, and emplace keeps
    // the first pair seen. If 1 first meets 4, a later 1 with 5 fails in aToB, and a later 2 with
    // 4 fails in bToA. One map alone would miss regions that are split or merged in one direction.
    std::map<int, int> aToB, bToA;
    int mismatched = 0, walkable = 0;
    for (size_t k = 0; k < grid.size(); ++k) {
        Vector3 pa, pb;
        // The small reach of 0.02 keeps points inside walls and pillars from snapping to nearby
        // floor and counting as walkable.
        bool onA = world.SamplePosition(grid[k], pa, 0.02f), onB = fresh.SamplePosition(grid[k], pb, 0.02f);
        walkable += onA;
        // The same parts of the surface, labelled the same way up to numbering.
        bool same = onA == onB && (a[k] == 0) == (b[k] == 0) && aToB.emplace(a[k], b[k]).first->second == b[k] &&
                    bToA.emplace(b[k], a[k]).first->second == a[k];
        mismatched += !same;
    }
    EXPECT_EQ(mismatched, 0);
    EXPECT_GT(walkable, int(grid.size()) / 2);
}

TEST_F(NavLevelTest, ThirtyAgentsSettleOnTheirSlots) {
    std::vector<NavAgentId> ids;
    std::vector<Vector3> slots;
    const Vector3 from = Room(0, 0), to = Room(1, 0) + Vector3{-0.75f, 0, -0.25f};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            // Gives 6 columns and 5 rows spaced 0.45 apart, centred on zero: x from -1.125 to
            // 1.125, z from -0.9 to 0.9. The extra -0.5 at the start puts the last column at x =
            // 3.175, just short of 3.18, where the pillar's face less one radius begins.
            Vector3 off{(float(c) - 2.5f) * 0.45f, 0, (float(r) - 2) * 0.45f};
            ids.push_back(world.AddAgent(from + off + Vector3{-0.5f, 0, 0}));
            slots.push_back(to + off);
        }
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(world.isOnNavMesh(ids[i]));
        ASSERT_TRUE(world.GoTo(ids[i], slots[i]));
    }
    // The largest remaining distance, so a single agent that is jostled or stuck fails the test.
    auto worst = [&] {
        float w = 0;
        for (size_t i = 0; i < ids.size(); ++i) w = std::max(w, world.distanceToDestination(ids[i]));
        return w;
    };
    // Allows up to 20 simulated seconds and leaves early at 0.015, slightly stricter than the 0.02
    // asserted, so small movements after settling do not fail the test.
    for (int step = 0; step < 60 * 20 && worst() > 0.015f; ++step) world.Update(1.0f / 60);
    EXPECT_LT(worst(), 0.02f);
    for (int step = 0; step < 120; ++step) world.Update(1.0f / 60);  // and they stay there
    EXPECT_LT(worst(), 0.02f);
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_LT(world.velocity(ids[i]).Magnitude(), 0.05f);
}

TEST_F(NavLevelTest, AgentRunsToDestinationAndStopKeepsItInPlace) {
    NavAgentId id = world.AddAgent(Room(0, 0));
    ASSERT_TRUE(world.GoTo(id, Room(1, 0)));
    for (int i = 0; i < 30; ++i) world.Update(1.0f / 60);
    EXPECT_GT(world.velocity(id).Magnitude(), 1.0f);
    world.Stop(id);
    // One second to come to rest before the position is recorded, so braking is not mistaken for
    // drifting.
    for (int i = 0; i < 60; ++i) world.Update(1.0f / 60);
    Vector3 held = world.position(id);
    for (int i = 0; i < 60; ++i) world.Update(1.0f / 60);
    EXPECT_LT(Vector3::Distance(world.position(id), held), 1e-3f);
    // Stop pauses the agent but keeps its destination, which is why Resume needs no new GoTo.
    EXPECT_TRUE(world.hasDestination(id));
    world.Resume(id);
    for (int i = 0; i < 60 * 5; ++i) world.Update(1.0f / 60);
    EXPECT_LT(world.distanceToDestination(id), 0.05f);
}

TEST_F(NavLevelTest, AgentBehindAClosedBarWaitsAtItAndGoesOnWhenItOpens) {
    NavAgentId id = world.AddAgent(Room(0, 0));
    // GoTo accepts a target that cannot be reached yet; the agent goes as far as it can and keeps
    // the target.
    ASSERT_TRUE(world.GoTo(id, Room(0, 1)));
    for (int i = 0; i < 60 * 5; ++i) world.Update(1.0f / 60);
    EXPECT_LT(world.position(id).x, 5.0f);
    OpenBar(0);  // no new GoTo: the opening is picked up by itself
    for (int i = 0; i < 60 * 5; ++i) world.Update(1.0f / 60);
    EXPECT_LT(world.distanceToDestination(id), 0.05f);
}

TEST_F(NavLevelTest, AgentUnderAClosingBarEndsBackOnTheMesh) {
    OpenBar(0);
    NavAgentId id = world.AddAgent({5.0f, 0, 1.75f});
    CloseBar(0);  // without clearing the sweep first
    for (int i = 0; i < 10; ++i) world.Update(1.0f / 60);
    EXPECT_TRUE(world.isOnNavMesh(id));
    Vector3 p = world.position(id);
    // The bar's half thickness of 0.1 plus the radius of 0.17, less 0.03 for the grid, is 0.24.
    // The agent started on the centre line and may come out on either side, so the next check
    // picks the room on the side where it ended.
    EXPECT_GT(std::fabs(p.x - 5.0f), 0.1f + 0.17f - 0.03f);
    EXPECT_TRUE(world.GoTo(id, p.x < 5 ? Room(0, 0) : Room(0, 1)));
}

TEST_F(NavLevelTest, AgentsInABarsSweepAreMovedOutBeforeItCloses) {
    OpenBar(0);
    NavAgentId inDoor = world.AddAgent({5.0f, 0, 1.75f});
    NavAgentId west = world.AddAgent({4.8f, 0, 2.0f});
    NavAgentId away = world.AddAgent(Room(0, 0));
    const NavBox sweep = level.bars[0].closed;
    auto inside = world.AgentsInBox(sweep);
    // The west agent's centre is at x = 4.8, outside the box face at 4.9, yet it has to be
    // counted: its body of radius 0.17 reaches into the sweep.
    EXPECT_EQ(inside.size(), 2u);
    EXPECT_EQ(world.MoveAgentsOutOfBox(sweep), 2);
    EXPECT_TRUE(world.AgentsInBox(sweep).empty());
    // Pushing it through the doorway would leave it shut in the wrong room once the bar closes.
    EXPECT_LT(world.position(west).x, 5.0f);  // left on its own side
    CloseBar(0);
    world.Update(1.0f / 60);
    for (NavAgentId id : {inDoor, west, away}) EXPECT_TRUE(world.isOnNavMesh(id));
    EXPECT_TRUE(world.AreConnected(world.position(west), Room(0, 0)));
}

TEST_F(NavLevelTest, DisabledSurfaceFreezesAgentsAndFailsQueriesUntilEnabled) {
    OpenBar(0);
    NavAgentId id = world.AddAgent(Room(0, 0));
    world.GoTo(id, Room(0, 1));
    for (int i = 0; i < 10; ++i) world.Update(1.0f / 60);

    world.Disable();
    EXPECT_FALSE(world.isEnabled());
    EXPECT_EQ(world.CalculatePath(Room(0, 0), Room(0, 1)).status, NavPathStatus::Invalid);
    // Even a point and itself are not connected while the surface is disabled.
    EXPECT_FALSE(world.AreConnected(Room(0, 0), Room(0, 0)));
    EXPECT_FALSE(world.isOnNavMesh(id));
    Vector3 frozen = world.position(id);
    for (int i = 0; i < 30; ++i) world.Update(1.0f / 60);
    // Exact equality is intended: a disabled world must not move the agent at all.
    EXPECT_EQ(world.position(id), frozen);
    CloseBar(0);  // changes while disabled land on enable
    NavAgentId late = world.AddAgent(Room(1, 0));
    EXPECT_FALSE(world.isOnNavMesh(late));

    world.Enable();
    EXPECT_TRUE(world.isOnNavMesh(id));
    // An agent added while the surface was disabled is placed on it by Enable, with no further
    // call.
    EXPECT_TRUE(world.isOnNavMesh(late));
    EXPECT_LT(Vector3::Distance(world.position(id), frozen), 0.05f);
    EXPECT_FALSE(world.AreConnected(Room(0, 0), Room(0, 1)));
    EXPECT_TRUE(world.HasCompletePath(Room(0, 0), Room(1, 0)));
    OpenBar(0);
    for (int i = 0; i < 60 * 5; ++i) world.Update(1.0f / 60);
    EXPECT_LT(world.distanceToDestination(id), 0.05f);  // destination kept over the gap
}

TEST_F(NavLevelTest, RemovedAgentHandleGoesStale) {
    NavAgentId id = world.AddAgent(Room(0, 0));
    EXPECT_TRUE(world.RemoveAgent(id));
    EXPECT_FALSE(world.HasAgent(id));
    NavAgentId again = world.AddAgent(Room(0, 0));
    // A reused handle would let the holder of the old id steer the new agent.
    EXPECT_NE(again, id);
    EXPECT_FALSE(world.GoTo(id, Room(1, 0)));
    EXPECT_EQ(world.agentCount(), 1);
}

// A gap 0.6 wide: too narrow for radius 0.3, wide enough for the override radius 0.2.
TEST(NavRadiusOverride, RebuildWithOverrideRadiusOpensNarrowGapAndRegrowsObstacles) {
    engine::NavBuildSettings s;
    // The radius of 0.3 takes the whole 0.6 gap, 0.3 from each side, while 0.2 leaves a strip 0.2
    // wide.
    s.agentRadius = 0.3f;
    NavWorld world(s);
    engine::NavGeometry g;
    g.floorBoxes.push_back({{3, -0.05f, 2}, {3, 0.05f, 2}, 0});
    g.wallBoxes.push_back({{3.03f, 0.5f, 0.85f}, {0.2f, 0.5f, 0.85f}, 0});   // z 0 .. 1.7
    g.wallBoxes.push_back({{3.03f, 0.5f, 3.15f}, {0.2f, 0.5f, 0.85f}, 0});   // z 2.3 .. 4
    const Vector3 west{1, 0, 2}, east{5, 0, 2};
    ASSERT_TRUE(world.Build(g));
    EXPECT_FLOAT_EQ(world.builtRadius(), 0.3f);
    EXPECT_FALSE(world.HasCompletePath(west, east));
    NavAgentId id = world.AddAgent(west);

    world.SetRadiusOverride(true, 0.2f);
    // buildRadius is what the next build will use and builtRadius is what the current surface was
    // made with, so the override has no effect on paths until Rebuild.
    EXPECT_FLOAT_EQ(world.buildRadius(), 0.2f);
    ASSERT_TRUE(world.Rebuild());
    EXPECT_FLOAT_EQ(world.builtRadius(), 0.2f);
    EXPECT_TRUE(world.HasCompletePath(west, east));
    // The agent was added before the rebuild, and its handle and place on the surface have to
    // survive it.
    EXPECT_TRUE(world.isOnNavMesh(id));
    Vector3 snapped;
    ASSERT_TRUE(world.SamplePosition({2.75f, 0, 0.5f}, snapped));
    EXPECT_NEAR(snapped.x, 2.83f - 0.2f, 0.04f);  // walkable edge one override radius off the wall

    // Obstacles are grown by the radius the surface was built with.
    NavObstacleId ob = world.AddObstacle({{1.5f, 0.5f, 2}, {0.05f, 0.5f, 0.05f}, 0});
    ASSERT_TRUE(world.SamplePosition({1.5f, 0, 2}, snapped));
    EXPECT_GT(Vector3::Distance(snapped, {1.5f, 0, 2}), 0.2f + 0.05f - 0.03f);
    world.RemoveObstacle(ob);

    // With the override off, Rebuild goes back to the 0.3 from the settings although 0.2 is still
    // passed, and the gap closes again.
    world.SetRadiusOverride(false, 0.2f);
    ASSERT_TRUE(world.Rebuild());
    EXPECT_FALSE(world.HasCompletePath(west, east));
}

TEST(NavBuild, WithoutFloorTheBuildFailsAndQueriesStayInvalid) {
    NavWorld world;
    engine::NavGeometry g;
    EXPECT_FALSE(world.Build(g));
    EXPECT_FALSE(world.isBuilt());
    EXPECT_EQ(world.CalculatePath({0, 0, 0}, {1, 0, 0}).status, NavPathStatus::Invalid);
    // A failed Build leaves nothing that Rebuild could succeed with.
    EXPECT_FALSE(world.Rebuild());
}

TEST(NavBuild, FloorTrianglesOfEitherWindingAreWalkable) {
    for (bool flip : {false, true}) {
        NavWorld world;
        engine::NavGeometry g;
        g.floorVertices = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
        // Both lists cover the same 4 by 4 square; the flipped one swaps the last two corners of
        // each triangle, which turns its normal the other way.
        g.floorIndices = flip ? std::vector<int>{0, 2, 1, 0, 3, 2} : std::vector<int>{0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(world.Build(g));
        EXPECT_TRUE(world.HasCompletePath({0.5f, 0, 0.5f}, {3.5f, 0, 3.5f})) << flip;
    }
}

}  // namespace
