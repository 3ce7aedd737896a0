// The little people: which motion the animator's parameters choose, and that the poses move the
// parts they should (legs stride only while running, in step with the distance covered; dances
// differ; a hit throws the arms up).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/desktop/Figure.h"

namespace {

using Tarn::Desktop::AddFigure;
using Tarn::Desktop::DrawItem;
using Tarn::Desktop::FigureMotion;
using Tarn::Desktop::FigureState;
using Motion = FigureState::Motion;

TEST(Figure, MotionFollowsTheAnimatorParameters) {
    struct Case {
        bool running;
        const char* state;
        int idleId;
        bool hit;
        Motion motion;
        int dance;
    };
    const Case cases[] = {
        {false, "Idle", 0, false, Motion::Idle, 0},    {false, "Idle", 1, false, Motion::AltIdle, 0},
        {true, "Idle", 0, false, Motion::Run, 0},      {true, "Dance2", 0, false, Motion::Run, 0},
        {false, "Dance3", 0, false, Motion::Dance, 3}, {false, "Dance0", 1, false, Motion::Dance, 0},
        {false, "Dance7", 0, false, Motion::Idle, 0},  {true, "Idle", 0, true, Motion::Hit, 0},
    };
    for (const Case& c : cases) {
        int dance = -1;
        EXPECT_EQ(FigureMotion(c.running, c.state, c.idleId, c.hit, dance), c.motion) << c.state << c.running;
        EXPECT_EQ(dance, c.dance) << c.state;
    }
}

std::vector<DrawItem> Pose(FigureState s) {
    std::vector<DrawItem> out;
    AddFigure(out, engine::Mat4::TRS({}, {}, {1, 1, 1}), {0.2f, 0.8f, 0.3f, 1}, s);
    return out;
}

// Where the part drawn at index i sits (the origin of its model matrix).
engine::Vector3 At(const std::vector<DrawItem>& items, size_t i) { return items[i].model.MulPoint({0, 0, 0}); }

// Largest distance any part moved between two poses.
float Moved(const std::vector<DrawItem>& a, const std::vector<DrawItem>& b) {
    float m = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::max(m, engine::Vector3::Distance(At(a, i), At(b, i)));
    return m;
}

TEST(Figure, PosesMoveThePartsTheyShould) {
    FigureState idle;
    auto a = Pose(idle);
    ASSERT_EQ(static_cast<int>(a.size()), Tarn::Desktop::FigurePartCount());
    idle.time = 0.4;
    EXPECT_LT(Moved(a, Pose(idle)), 0.05f) << "idling barely moves";

    FigureState run;
    run.motion = Motion::Run;
    run.speed = 5;
    run.runPhase = 0;
    auto r0 = Pose(run);
    run.runPhase = 1.5708f;
    auto r1 = Pose(run);
    EXPECT_GT(Moved(r0, r1), 0.1f) << "a quarter stride moves the limbs";
    run.runPhase = 0;
    run.time = 3;  // the cycle follows the distance covered, not the clock
    EXPECT_LT(Moved(r0, Pose(run)), 1e-4f);
    run.speed = 1;  // a slow walk strides less than a run
    run.runPhase = 1.5708f;
    EXPECT_LT(Moved(r0, Pose(run)), Moved(r0, r1));

    FigureState dance;
    dance.motion = Motion::Dance;
    dance.stateTime = 2;
    std::vector<std::vector<DrawItem>> dances;
    for (int d = 0; d < 4; ++d) {
        dance.dance = d;
        dances.push_back(Pose(dance));
    }
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_GT(Moved(dances[i], dances[j]), 0.05f) << "dances " << i << " and " << j;

    FigureState hit;
    hit.motion = Motion::Hit;
    hit.stateTime = 0.15;
    auto h = Pose(hit);
    // The arms (drawn after shadow, legs and torso, each with its outline) rise well above where
    // they hang at rest.
    for (size_t arm : {7u, 9u}) EXPECT_GT(At(h, arm).y, At(a, arm).y + 0.15f) << arm;
}

}  // namespace
