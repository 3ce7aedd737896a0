#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"

using namespace engine;

namespace {

// A 10 x 10 floor split along z = 0 by a wall with a one-unit gap at x = 0, closed by a bar.
struct NavSceneTest : ::testing::Test {
    Runtime rt{std::make_unique<ManualClock>()};
    WalkSurface* surface = nullptr;
    Entity* bar = nullptr;

    void SetUp() override {
        auto* ground = rt.scene().CreateObject("Ground");
        surface = ground->Add<WalkSurface>();
        surface->size = {10, 10};
        ASSERT_TRUE(surface->BuildNavMesh());
        for (float x : {-3.0f, 3.0f}) {
            auto* wall = rt.scene().CreateObject("wall");
            wall->transform().set_position({x, 0.5f, 0});
            auto* o = wall->Add<CarveObstacle>();
            o->size = {5, 1, 0.4f};
        }
        bar = rt.scene().CreateObject("bar");
        bar->transform().set_position({0, 0.5f, 0});
        bar->Add<CarveObstacle>()->size = {1, 1, 0.4f};
    }

    PathAgent* MakeAgent(Vector3 at) {
        auto* go = rt.scene().CreateObject("human");
        go->transform().set_position(at);
        return go->Add<PathAgent>();
    }
};

}  // namespace

TEST_F(NavSceneTest, QueryRightAfterTheBarMovesSeesTheOpening) {
    PathAgent* a = MakeAgent({0, 0, -3});
    NavPath path;
    EXPECT_FALSE(a->CalculatePath({0, 0, 3}, path));
    bar->transform().set_position({1.2f, 0.5f, 0.8f});  // slid aside, no frame in between
    EXPECT_TRUE(a->CalculatePath({0, 0, 3}, path));
    bar->transform().set_position({0, 0.5f, 0});
    EXPECT_FALSE(a->CalculatePath({0, 0, 3}, path));
}

TEST_F(NavSceneTest, AgentWalksItsObjectToTheTarget) {
    bar->SetActive(false);  // removes the obstacle
    PathAgent* a = MakeAgent({0, 0, -3});
    ASSERT_TRUE(a->GoTo({0, 0, 3}));
    // The surface height is quantised to the voxel grid (a few cm), so compare in x/z.
    auto flatDistance = [&] {
        Vector3 p = a->transform().position();
        return Vector2::Distance({p.x, p.z}, {0, 3});
    };
    rt.RunUntil([&] { return flatDistance() < 0.05f; }, 10.0);
    EXPECT_LT(flatDistance(), 0.05f);
}

TEST_F(NavSceneTest, RemovedDataStopsQueriesUntilAddedBack) {
    bar->SetActive(false);
    PathAgent* a = MakeAgent({0, 0, -3});
    NavPath path;
    surface->RemoveData();
    EXPECT_FALSE(a->CalculatePath({0, 0, 3}, path));
    EXPECT_FALSE(a->isOnNavMesh());
    surface->AddData();
    EXPECT_TRUE(a->CalculatePath({0, 0, 3}, path));
    EXPECT_TRUE(a->isOnNavMesh());
}

TEST(NavLongWall, OneLongObstacleCutsTheFloorAcrossManyTiles) {
    // A single 14-unit wall spans about ten navigation tiles: the whole length must carve.
    NavWorld world;
    NavGeometry g;
    g.floorBoxes.push_back({{0, -0.05f, 0}, {7, 0.05f, 7}, 0});
    ASSERT_TRUE(world.Build(g));
    world.AddObstacle({{0, 0.5f, 0}, {7.2f, 0.5f, 0.2f}, 0});
    for (float x : {-6.0f, -3.0f, 0.0f, 3.0f, 6.0f})
        EXPECT_FALSE(world.HasCompletePath({x, 0, -2}, {x, 0, 2})) << "leak at x = " << x;
    world.AddObstacle({{0, 0.5f, 0}, {7.2f, 0.5f, 0.2f}, 90});  // turned a quarter: along z, still whole
    EXPECT_FALSE(world.HasCompletePath({-3, 0, -3}, {3, 0, -3}));
}
