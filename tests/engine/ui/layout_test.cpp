/*
 * Checks how anchors, pivots, offsets and the canvas scale combine into screen rectangles, and how
 * screen points map back into local ones. The origin is the bottom-left corner and y grows
 * upwards. Most tests place a rectangle, compare it with hand-worked pixels, then change the
 * resolution, parent or a layout field and read again without stepping the runtime, so results
 * must follow at once. Only the transform test steps a frame before reading.
 */
#include <cmath>

#include "UiFixture.h"

using namespace uitest;

namespace {

struct PlacementCase {
    const char* what;
    // In canvas units, which equal pixels here because the screen matches the design size.
    Vector2 anchorLo, anchorHi, pivot, pos, size;
    Rect expected;  // screen pixels on a 1080×1920 screen
};

}  // namespace

TEST_F(UiTest, AnchorsAndPivotPlaceRectanglesInTheCanvas) {
    auto* canvas = MakeCanvas("Canvas");
    // The bottom strip, traced: its anchors span 1080 by 0, so the size is 1080 - 100 = 980 by
    // 150. The pivot lands at x = 540, and half the width to its left gives 50; the pivot's y is
    // 0, so the bottom edge sits at 50.
    const PlacementCase cases[] = {
        {"centre point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {200, 100}, {450, 930, 200, 100}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100}, {860, 1790, 200, 100}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 50}, {-100, 150}, {50, 50, 980, 150}},
        {"stretch both", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-10, -10}, {-40, -60}, {10, 20, 1040, 1860}},
    };
    for (auto& c : cases) {
        auto* rt = Place(scene.CreateObject(c.what, canvas), c.anchorLo, c.anchorHi, c.pivot, c.pos, c.size);
        ExpectRect(rt->screenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.what);
    }
}

TEST_F(UiTest, NestedRectanglesFollowTheirParents) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = Place(scene.CreateObject("Panel", canvas), {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
    auto* inner = scene.CreateObject("Inner", panel->entity())->Add<UiRect>();
    inner->Stretch(5, 5, 5, 5);
    auto* dot = Place(scene.CreateObject("Dot", inner->entity()), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20});
    // The panel covers (860, 1790) to (1060, 1890); an inset of 5 on each side leaves 190 by 90.
    ExpectRect(inner->screenRect(), 865, 1795, 190, 90, "inner");
    ExpectRect(dot->screenRect(), 875, 1805, 20, 20, "dot");
    // Parent space has its origin at the parent's pivot, here the centre of inner at (95, 45) from
    // its corner, so 10 - 95 = -85 and 10 - 45 = -35.
    ExpectRect(dot->rectInParentSpace(), -85, -35, 20, 20, "dot in inner's space");

    // Moving the panel moves everything below it; resizing it stretches the inner rectangle.
    panel->anchorPos = {-120, -30};
    // The pivot is on the right edge, so the panel grows to the left: its right edge is at 1080 -
    // 120 = 960, its left at 660, and inner starts at 665.
    panel->SetSizeAlong(UiRect::Axis::Horizontal, 300);
    ExpectRect(inner->screenRect(), 665, 1795, 290, 90, "inner after resize");
    ExpectRect(dot->screenRect(), 675, 1805, 20, 20, "dot after resize");
}

TEST_F(UiTest, CornersAndEdgePinsAgreeWithAnchorPosAndSize) {
    auto* canvas = MakeCanvas("Canvas");
    auto* rt = scene.CreateObject("Bar", canvas)->Add<UiRect>();
    // An off-centre pivot, so a stretch or pin that ignored the pivot when working out anchorPos
    // would show up as a shifted rectangle.
    rt->pivot = {0.25f, 0.75f};
    rt->Stretch(10, 20, 30, 40);
    ExpectRect(rt->screenRect(), 10, 20, 1040, 1860, "stretch with pivot");
    // Corners are offsets from their own anchors, still at opposite screen corners after Stretch:
    // the width is 1080 - 300 - 100 = 680 and the height 1920 - 400 - 200 = 1320.
    rt->SetCornerLo({100, 200});
    rt->SetCornerHi({-300, -400});
    ExpectRect(rt->screenRect(), 100, 200, 680, 1320, "offsets");

    // Each pin settles one axis only, so both are needed. The arguments are inset, then size: x =
    // 1080 - 20 - 200 = 860.
    rt->PinToEdge(UiRect::Edge::Right, 20, 200);
    rt->PinToEdge(UiRect::Edge::Top, 30, 100);
    ExpectRect(rt->screenRect(), 860, 1790, 200, 100, "from the top-right edges");
}

TEST_F(UiTest, CanvasScalerFitsTheDesignSizeToTheScreen) {
    auto* canvas = MakeCanvas("Canvas");
    auto* scaler = canvas->Get<CanvasScaler>();
    auto* corner = Place(scene.CreateObject("Corner", canvas), {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});

    Screen::SetResolution(540, 960);  // half the reference: everything at half size
    EXPECT_FLOAT_EQ(canvas->Get<Canvas>()->effectiveScaleFactor(), 0.5f);
    // Margins scale along with the size: 540 - 10 - 100 = 430 and 960 - 15 - 50 = 895.
    ExpectRect(corner->screenRect(), 430, 895, 100, 50, "half-size screen");

    Screen::SetResolution(1440, 1920);  // wider than the reference
    scaler->widthHeightBlend = 0;     // width decides: 4/3
    ExpectRect(corner->screenRect(), 1440 - 20 * 4.f / 3 - 200 * 4.f / 3, 1920 - 30 * 4.f / 3 - 100 * 4.f / 3,
               200 * 4.f / 3, 100 * 4.f / 3, "match width");
    scaler->widthHeightBlend = 1;  // height decides: 1, the canvas gets wider instead
    // At scale 1 the canvas is 1440 units wide, so x = 1440 - 20 - 200 = 1220.
    ExpectRect(corner->screenRect(), 1220, 1790, 200, 100, "match height");
    EXPECT_NEAR(canvas->Get<Canvas>()->canvasSize().x, 1440, 1e-3f);

    // The width ratio is 4/3 and the height ratio 1. Expand takes the smaller and Shrink the
    // larger; an even blend gives sqrt(4/3 * 1), about 1.155.
    struct { float match; CanvasScaler::ScreenMatchMode mode; float scale; } factors[] = {
        {0.5f, CanvasScaler::ScreenMatchMode::BlendWidthHeight, std::sqrt(4.f / 3)},  // geometric mean
        {0, CanvasScaler::ScreenMatchMode::Expand, 1},
        {0, CanvasScaler::ScreenMatchMode::Shrink, 4.f / 3},
    };
    for (auto& f : factors) {
        scaler->widthHeightBlend = f.match;
        scaler->screenMatchMode = f.mode;
        EXPECT_NEAR(scaler->ComputeScaleFactor({1440, 1920}), f.scale, 1e-4f);
    }
    EXPECT_FLOAT_EQ(scaler->ComputeScaleFactor({0, 0}), 1.0f);  // no screen yet: no collapse
}

TEST_F(UiTest, ScreenPointsConvertToRectangleLocalPoints) {
    auto* canvas = MakeCanvas("Canvas");
    auto* rt = MakeRect("Box", canvas, {10, 20}, {200, 100});  // centre at (550, 980) on screen
    Vector2 local;
    ASSERT_TRUE(UiRect::ScreenToLocal(*rt, {560, 1000}, local));
    EXPECT_NEAR(local.x, 10, 1e-3f);
    EXPECT_NEAR(local.y, 20, 1e-3f);

    Screen::SetResolution(540, 960);  // a canvas unit is now half a pixel
    // The box centre is now at (275, 490), so the point is (5, 10) pixels away, which is (10, 20)
    // units.
    ASSERT_TRUE(UiRect::ScreenToLocal(*rt, {280, 500}, local));
    EXPECT_NEAR(local.x, 10, 1e-3f);
    EXPECT_NEAR(local.y, 20, 1e-3f);
    // Canvas points are measured from the canvas centre, (270, 480) here: 10 and 20 pixels become
    // 20 and 40 units.
    Vector2 cp = UiRect::ScreenToCanvasPoint(*canvas->Get<Canvas>(), {280, 500});
    EXPECT_NEAR(cp.x, 20, 1e-3f);
    EXPECT_NEAR(cp.y, 40, 1e-3f);
    // The points below assume the full-size screen, with the box centre back at (550, 980).
    Screen::SetResolution(1080, 1920);

    // Rotation turns the local axes; containment follows the rotated rectangle.
    rt->transform().SetAngles({0, 0, 90});
    // After a quarter turn local x points up the screen, so 10 pixels above the centre reads as x
    // = 10.
    ASSERT_TRUE(UiRect::ScreenToLocal(*rt, {550, 990}, local));
    EXPECT_NEAR(local.x, 10, 1e-3f);
    EXPECT_NEAR(local.y, 0, 1e-3f);
    // The half-width of 100 now runs vertically, so 90 up is inside; sideways only the half-height
    // of 50 is left, so 90 is outside.
    EXPECT_TRUE(UiRect::ContainsScreenPoint(*rt, {550, 980 + 90}));
    EXPECT_FALSE(UiRect::ContainsScreenPoint(*rt, {550 + 90, 980}));

    // A collapsed rectangle maps no point and contains none.
    rt->transform().SetScale({0, 0, 1});
    EXPECT_FALSE(UiRect::ScreenToLocal(*rt, {550, 980}, local));
    EXPECT_FALSE(UiRect::ContainsScreenPoint(*rt, {550, 980}));
}

TEST_F(UiTest, LabelsArePlacedOverScreenPointsWithOffsetsInCanvasUnits) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = Place(scene.CreateObject("Panel", canvas), {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
    auto* label = MakeRect("Label", panel->entity());
    // The label hangs under an off-centre panel, so reaching a given screen point requires
    // allowing for the parent's placement.
    UiRect::PlaceAtScreenPoint(*label, {300, 400}, {0, 20});
    EXPECT_NEAR(label->position().x, 300, 1e-3f);
    EXPECT_NEAR(label->position().y, 420, 1e-3f);

    Screen::SetResolution(540, 960);  // 20 canvas units are 10 pixels here
    // Placed again because the offset is converted at the current scale: 400 + 20 * 0.5 = 410.
    UiRect::PlaceAtScreenPoint(*label, {300, 400}, {0, 20});
    EXPECT_NEAR(label->position().x, 300, 1e-3f);
    EXPECT_NEAR(label->position().y, 410, 1e-3f);
}

TEST_F(UiTest, TransformsFollowTheLayoutEveryFrame) {
    auto* canvas = MakeCanvas("Canvas");
    auto* panel = Place(scene.CreateObject("Panel", canvas), {1, 1}, {1, 1}, {1, 1}, {-20, -30}, {200, 100});
    auto* label = MakeRect("Label", panel->entity(), {-50, -10});
    // Runs one frame before the transform's position is compared with the one the rectangle
    // computes.
    rt.Step(1.0 / 60);
    Vector3 viaTransform = label->transform().position(), viaRect = label->position();
    EXPECT_NEAR(viaTransform.x, viaRect.x, 1e-3f);
    EXPECT_NEAR(viaTransform.y, viaRect.y, 1e-3f);
    // The panel's right edge is at 1060 and its centre 100 further left; the label's own offset
    // takes off another 50, giving 910.
    EXPECT_NEAR(viaRect.x, 1060 - 100 - 50, 1e-3f);
}

// Rectangles remember their parent and whether a root canvas sits on them; moving objects or
// adding and removing canvases must show through at once.
TEST_F(UiTest, ReparentingAndCanvasChangesReachTheLayoutAtOnce) {
    auto* screen = MakeCanvas("Screen");
    auto* panelObj = scene.CreateObject("Panel", screen);
    auto* panel = Place(panelObj, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100});
    auto* other = Place(scene.CreateObject("Other", screen), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {400, 300});
    auto* dot = Place(scene.CreateObject("Dot", panelObj), {0, 0}, {0, 0}, {0, 0}, {10, 10}, {20, 20});
    ExpectRect(dot->screenRect(), 110, 110, 20, 20, "under the panel");

    // Passing false keeps the anchored placement instead of the screen position, so the dot lands
    // 10 units inside the corner of Other at (680, 1620).
    dot->entity()->transform().SetParent(&other->entity()->transform(), false);
    EXPECT_EQ(dot->parentUiRect(), other);
    ExpectRect(dot->screenRect(), 690, 1630, 20, 20, "moved under the other panel");

    // A canvas of its own makes the panel a root canvas covering the screen; removed, it is a
    // plain rectangle again.
    panelObj->transform().SetParent(nullptr, false);
    auto* own = panelObj->Add<Canvas>();
    EXPECT_EQ(panel->rootCanvasHere(), own);
    // The root canvas overrides the panel's own 200 width without erasing it, which is why 200
    // returns once the canvas is removed.
    EXPECT_NEAR(panel->rect().width, 1080, 0.5f);
    panelObj->RemoveComponent(own);
    EXPECT_EQ(panel->rootCanvasHere(), nullptr);
    EXPECT_NEAR(panel->rect().width, 200, 0.5f);
}
