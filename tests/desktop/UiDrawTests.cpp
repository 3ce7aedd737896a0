// The UI canvases reach the picture the right way up: panels where their rectangles are, labels
// drawn as glyphs inside their rectangles.
#include <gtest/gtest.h>

#include <memory>

#include "app/desktop/GuiLayer.h"
#include "tests/desktop/GlPicture.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"

namespace {

// A root canvas at 1:1 scale: a red panel over the top-left quarter and a white "Level 1" label
// centred in a strip along the bottom edge (100 px high); everything else is left empty.
void BuildUiFixture(engine::Scene& scene) {
    auto* canvasGo = scene.CreateObject("Canvas");
    canvasGo->Add<engine::Canvas>()->scaleFactor = 1;

    auto* panel = scene.CreateObject("Panel", canvasGo);
    panel->Add<engine::Image>()->color = engine::Color::Red();
    auto* pr = panel->Get<engine::UiRect>();
    pr->anchorLo = {0, 0.5f};
    pr->anchorHi = {0.5f, 1};
    pr->sizeOffset = {0, 0};
    pr->anchorPos = {0, 0};

    auto* label = scene.CreateObject("Label", canvasGo);
    auto* text = label->Add<engine::Text>();
    text->text = "Level 1";
    text->fontSize = 40;
    text->alignment = engine::TextAlign::Centre;
    text->color = engine::Color::White();
    auto* lr = label->Get<engine::UiRect>();
    lr->anchorLo = {0, 0};
    lr->anchorHi = {1, 0};
    lr->pivot = {0.5f, 0};
    lr->anchorPos = {0, 0};
    lr->sizeOffset = {0, 100};
}


using Tarn::Desktop::GuiLayer;

TEST(UiDraw, PanelsAndLabelsLandInTheirRectangles) {
    const int W = 200, H = 300;
    engine::Screen::SetResolution(W, H);
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    BuildUiFixture(rt.scene());

    GuiLayer gui;
    Tarn::Desktop::Testing::GuiPicture picture(gui);
    if (!picture.ok()) GTEST_SKIP() << "no windowless OpenGL";
    picture.NewFrame(W, H);
    gui.DrawSceneUi(rt.scene(), H);
    gui.RunPasses(nullptr);
    const engine::Bitmap img = picture.Render(W, H);
    auto at = [&](int x, int row) { return &img.rgba[(static_cast<size_t>(row) * W + x) * 4]; };
    // Rows run top to bottom: the panel fills the top-left quarter.
    EXPECT_EQ(at(10, 10)[0], 255);
    EXPECT_EQ(at(10, 10)[1], 0);
    EXPECT_EQ(at(W / 2 + 10, 10)[0], 0);
    EXPECT_EQ(at(10, H / 2 + 10)[0], 0);
    // The label: bright pixels only in the bottom strip, in the middle, and enough of them to be text.
    int inside = 0, outside = 0, minX = W, maxX = 0;
    for (int row = 0; row < H; ++row)
        for (int x = 0; x < W; ++x) {
            const std::uint8_t* p = at(x, row);
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                (row >= H - 100 ? inside : outside)++;
                if (row >= H - 100) minX = std::min(minX, x), maxX = std::max(maxX, x);
            }
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 150);
    EXPECT_NEAR((minX + maxX) / 2.0, W / 2.0, 6);
    EXPECT_GT(maxX - minX, 80);   // "Level 1" at 40 px is well over 80 px wide
    EXPECT_LT(maxX - minX, W);
}

}  // namespace
