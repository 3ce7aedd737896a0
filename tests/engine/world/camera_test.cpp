/*
 * Checks how a camera maps between world, viewport, pixel and clip coordinates, with one camera
 * tilted 60° down and a 1080×1920 screen. Points whose place on screen is known from geometry are
 * projected, or sent out and back, and three of the tests do this in both perspective and
 * orthographic view. Rays through screen points are then cast at real colliders. The fixture
 * builds a new runtime and camera for each test, so a changed projection, rect or enabled state
 * does not leak into the next one.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/world/Camera.h"

using namespace engine;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct CameraFixture : ::testing::Test {
    Runtime rt{std::make_unique<ManualClock>()};
    Camera* cam = nullptr;
    void SetUp() override {
        Screen::SetResolution(1080, 1920);
        Entity* go = rt.scene().CreateObject("cam");
        go->tag = "MainCamera";
        // Looking down at the level from above and behind, as the map camera does.
        go->transform().set_position({0, 10, -6.46f});
        go->transform().SetWorldAngles({60, 0, 0});
        cam = go->Add<Camera>();
    }
};

TEST_F(CameraFixture, CentreAndCornersOfThePerspectiveView) {
    EXPECT_NEAR(cam->aspect(), 1080.0f / 1920.0f, 1e-6f);
    Vector3 ahead = cam->transform().position() + cam->transform().forward() * 7;
    ExpectNear(cam->ProjectToScreen(ahead), {540, 960, 7});
    // A point at the top edge of the view at distance d lies d·tan(30°) above the axis.
    Vector3 top = ahead + cam->transform().up() * (7 * std::tan(30 * kDeg2Rad));
    ExpectNear(cam->ProjectToScreen(top), {540, 1920, 7});
    // Half the width is half the height times the aspect: 7·tan(30°) = 4.04, times 0.5625 = 2.27.
    Vector3 right = ahead + cam->transform().right() * (7 * std::tan(30 * kDeg2Rad) * cam->aspect());
    ExpectNear(cam->WorldToViewportPoint(right), {1, 0.5f, 7});
}

TEST_F(CameraFixture, WorldScreenRoundTripBothProjections) {
    const Vector3 points[] = {{0, 0, 0}, {2, 1, 3}, {-3, -2, 5}, {1.5f, 4, -1}};
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        cam->orthographicSize = 6;
        for (Vector3 p : points) {
            // The projected point carries its distance in z; without it the way back could not
            // pick one point along the ray.
            Vector3 s = cam->ProjectToScreen(p);
            ExpectNear(cam->ScreenToWorldPoint(s), p);
            Vector3 v = cam->WorldToViewportPoint(p);
            ExpectNear(cam->ViewportToWorldPoint(v), p);
            EXPECT_NEAR(v.z, s.z, 1e-4f);
        }
    }
    // Orthographic: the view is orthographicSize·2 high whatever the distance.
    cam->orthographic = true;
    Vector3 a = cam->ScreenToWorldPoint({540, 0, 3}), b = cam->ScreenToWorldPoint({540, 1920, 3});
    EXPECT_NEAR((b - a).Magnitude(), 12, 1e-3f);
}

TEST_F(CameraFixture, MatricesProjectLikeTheScreenFunctions) {
    Vector3 p{1, 0.5f, 2};
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        // World to camera comes first, then projection. The result runs from -1 to 1 across the
        // view, so (x + 1) / 2 times the width gives pixels.
        Vector3 ndc = cam->projectionMatrix().MulPoint(cam->worldToCameraMatrix().MulPoint(p));
        Vector3 s = cam->ProjectToScreen(p);
        EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, s.x, 1e-2f);
        EXPECT_NEAR((ndc.y + 1) * 0.5f * 1920, s.y, 1e-2f);
        EXPECT_GT(ndc.z, -1);
        EXPECT_LT(ndc.z, 1);
    }
}

TEST_F(CameraFixture, ScreenPointRayHitsWhatIsDrawnUnderThePoint) {
    Entity* a = rt.scene().CreateObject("a");
    a->transform().set_position({-2, 0, 1});
    a->Add<BoxShape>()->size = {0.6f, 0.6f, 0.6f};
    Entity* b = rt.scene().CreateObject("b");
    b->transform().set_position({2, 0, 3});
    b->Add<SphereShape>()->radius = 0.4f;
    for (bool ortho : {false, true}) {
        cam->orthographic = ortho;
        for (Entity* target : {a, b}) {
            Vector3 s = cam->ProjectToScreen(target->transform().position());
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(cam->RayThroughScreen(s), hit, 100)) << target->name() << ortho;
            EXPECT_EQ(hit.entity(), target);
        }
        RaycastHit hit;
        // The middle column looks along x = 0, between the shapes at x = -2 and x = 2, so the ray
        // must meet neither.
        EXPECT_FALSE(Physics::Raycast(cam->RayThroughScreen({540, 1900, 0}), hit, 100));
    }
}

TEST_F(CameraFixture, PixelRectAndMainCamera) {
    cam->rect = {0.5f, 0, 0.5f, 0.5f};
    Rect r = cam->pixelRect();
    EXPECT_FLOAT_EQ(r.x, 540);
    EXPECT_FLOAT_EQ(r.width, 540);
    EXPECT_FLOAT_EQ(r.height, 960);
    Vector3 ahead = cam->transform().position() + cam->transform().forward() * 5;
    // The view fills the right half at the bottom, so its centre is 540 + 540/2 = 810 across and
    // 960/2 = 480 up.
    ExpectNear(cam->ProjectToScreen(ahead), {810, 480, 5});

    EXPECT_EQ(Camera::main(), cam);
    Entity* ui = rt.scene().CreateObject("ui");
    auto* uiCam = ui->Add<Camera>();
    uiCam->depth = -1;
    EXPECT_EQ(Camera::main(), cam) << "untagged camera is not main";
    // The lower depth puts uiCam first although it was added later.
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{uiCam, cam}));
    // uiCam stays enabled here, yet without the tag it does not take over as main.
    cam->set_enabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
