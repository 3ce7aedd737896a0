/*
 * Gives each UI test a fresh runtime driven by a manual clock, plus helpers that fill its scene. A
 * button is made from an image, an image from a rectangle, and a rectangle through Place, so their
 * layout is written in one spot. Sizes and positions go in as canvas units, while ExpectRect is
 * used on the resulting rectangles. The resolution is set through static calls, so it is put back
 * around every test.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"

namespace uitest {

using namespace engine;

// A portrait screen with one scaled canvas; helpers build rectangles, images and buttons.
struct UiTest : ::testing::Test {
    // Must stay the first member: scene and ui are initialised from it, in declaration order.
    Runtime rt{std::make_unique<ManualClock>()};
    Scene& scene = rt.scene();
    UIEventSystem& ui = rt.Service<UIEventSystem>();

    void SetUp() override { Screen::SetResolution(1080, 1920); }
    void TearDown() override { Screen::SetResolution(1080, 1920); }

    Entity* MakeCanvas(const std::string& name, int drawOrder = 0) {
        auto* go = scene.CreateObject(name);
        go->Add<Canvas>()->drawOrder = drawOrder;
        auto* scaler = go->Add<CanvasScaler>();
        scaler->designSize = {1080, 1920};
        return go;
    }
    // With equal anchors, size is the rectangle's own size; with separated anchors it is added to
    // the span between them, so -100 across a 1080 span gives 980.
    static UiRect* Place(Entity* go, Vector2 anchorLo, Vector2 anchorHi, Vector2 pivot, Vector2 pos,
                                Vector2 size) {
        auto* rt = go->Get<UiRect>();
        // Reuses a rectangle already on the object, so Place can also reposition one.
        if (!rt) rt = go->Add<UiRect>();
        rt->anchorLo = anchorLo;
        rt->anchorHi = anchorHi;
        rt->pivot = pivot;
        rt->anchorPos = pos;
        rt->sizeOffset = size;
        return rt;
    }
    // A rectangle with a centre-anchored, centre-pivoted placement.
    UiRect* MakeRect(const std::string& name, Entity* parent, Vector2 pos = {0, 0}, Vector2 size = {100, 100}) {
        return Place(scene.CreateObject(name, parent), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }
    Image* MakeImage(const std::string& name, Entity* parent, Vector2 pos = {0, 0}, Vector2 size = {100, 100}) {
        auto* rt = MakeRect(name, parent, pos, size);
        return rt->entity()->Add<Image>();
    }
    Image* MakeFullScreenBlocker(const std::string& name, Entity* parent) {
        auto* img = MakeImage(name, parent);
        // Replaces the default 100 by 100 placement; it fills the parent, so pass a canvas to
        // cover the screen.
        img->uiRect()->Stretch();
        img->color = Color::Clear();  // invisible, still blocks
        return img;
    }
    struct Clickable {
        Button* button;
        std::shared_ptr<int> clicks;
    };
    Clickable MakeButton(const std::string& name, Entity* parent, Vector2 pos = {0, 0}, Vector2 size = {200, 100}) {
        auto* img = MakeImage(name, parent, pos, size);
        auto* b = img->entity()->Add<Button>();
        // The listener and the returned Clickable share ownership of the counter, so it stays
        // valid whichever goes first.
        auto clicks = std::make_shared<int>(0);
        b->onClick.AddListener([clicks] { ++*clicks; });
        return {b, clicks};
    }
    static Vector2 Centre(const UiRect& rt) {
        Rect r = rt.screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
};

inline void ExpectRect(const Rect& r, float x, float y, float w, float h, const char* what = "") {
    EXPECT_NEAR(r.x, x, 1e-3f) << what;
    EXPECT_NEAR(r.y, y, 1e-3f) << what;
    EXPECT_NEAR(r.width, w, 1e-3f) << what;
    EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

}  // namespace uitest
