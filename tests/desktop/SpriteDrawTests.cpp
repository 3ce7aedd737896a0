// The sprite vocabulary reaches the picture with its shape: rounded corners stay empty, a bubble
// has its tail, an icon draws its glyph inside its rectangle only, fills cut the shape, and a
// name the front end does not know is reported once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/GuiLayer.h"
#include "tests/desktop/GlPicture.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"

namespace {

using engine::Image;
using Tarn::Desktop::GuiLayer;

constexpr int kW = 240, kH = 240;

// One white image on black at (x, y, w, h) screen pixels (bottom-left origin), 1:1 canvas.
struct SpritePicture {
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    GuiLayer gui;
    Image* image = nullptr;
    engine::Bitmap picture;

    SpritePicture(const std::string& sprite, float x, float y, float w, float h) {
        engine::Screen::SetResolution(kW, kH);
        auto* canvasGo = rt.scene().CreateObject("Canvas");
        canvasGo->Add<engine::Canvas>()->scaleFactor = 1;
        auto* go = rt.scene().CreateObject("Sprite", canvasGo);
        image = go->Add<Image>();
        image->sprite = sprite;
        image->color = engine::Color::White();
        auto* r = go->Get<engine::UiRect>();
        r->anchorLo = r->anchorHi = {0, 0};
        r->pivot = {0, 0};
        r->anchorPos = {x, y};
        r->sizeOffset = {w, h};
    }

    const engine::Bitmap& Draw() {
        Tarn::Desktop::Testing::GuiPicture gl(gui);
        if (!gl.ok()) {
            picture = engine::Bitmap(kW, kH);
            return picture;
        }
        gl.NewFrame(kW, kH);
        gui.DrawSceneUi(rt.scene(), kH);
        gui.RunPasses(nullptr);
        picture = gl.Render(kW, kH);
        return picture;
    }
    // Brightness at a screen point given bottom-left origin.
    int At(int x, int y) const { return picture.rgba[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4]; }
};

struct Probe {
    int x, y;
    bool lit;
};

// Each shape in a 160 x 100 rectangle at (40, 70): points that must be lit and points that
// must stay dark, named by where they are.
TEST(SpriteDraw, ShapesFillWhereTheyShouldAndLeaveTheRestEmpty) {
    const int x0 = 40, y0 = 70, x1 = 200, y1 = 170, cx = 120, cy = 120;
    struct Case {
        const char* sprite;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"", {{x0 + 1, y0 + 1, true}, {x1 - 2, y1 - 2, true}, {x0 - 2, cy, false}}},
        // corner radius 25: the corner pixel is empty, 25 px in along an edge is full
        {"rounded", {{x0 + 2, y0 + 2, false}, {x1 - 3, y1 - 3, false}, {x0 + 2, cy, true}, {cx, y1 - 2, true}, {x0 + 25, y0 + 2, true}}},
        // ends of radius 50: a point 10 px in from the end at mid height is lit, the end corner not
        {"pill", {{x0 + 10, cy, true}, {x0 + 12, y0 + 12, false}, {x1 - 12, y1 - 12, false}, {cx, y0 + 2, true}}},
        {"circle", {{cx, cy, true}, {x0 + 4, cy, true}, {x0 + 15, y0 + 10, false}, {cx, y1 + 2, false}}},
        // stroke 12 px: the middle is empty, the stroke lit
        {"ring", {{cx, cy, false}, {x0 + 5, cy, true}, {cx, y1 - 5, true}, {x0 + 20, cy, false}}},
        // body over the upper 82 px (radius 20.5), tail 18 px high centred under it
        {"bubble", {{cx, y0 + 6, true}, {cx, y0 + 14, true}, {x0 + 30, y0 + 6, false}, {x1 - 30, y0 + 6, false},
                    {x0 + 2, y1 - 2, false}, {x0 + 2, cy + 10, true}, {x0 + 30, y0 + 22, true}}},
    };
    for (const auto& c : cases) {
        SpritePicture pic(c.sprite, x0, y0, x1 - x0, y1 - y0);
        pic.Draw();
        for (const auto& p : c.probes)
            EXPECT_EQ(pic.At(p.x, p.y) > 128, p.lit) << "'" << c.sprite << "' at " << p.x << "," << p.y << ": " << pic.At(p.x, p.y);
    }
}

TEST(SpriteDraw, IconGlyphDrawsInsideItsRectangleOnly) {
    SpritePicture pic("icon:star", 60, 80, 100, 60);
    if (!pic.gui.iconFont()) GTEST_SKIP() << "the icon font is not installed";
    pic.Draw();
    int inside = 0, outside = 0, minX = kW, maxX = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (pic.At(x, y) < 40) continue;
            bool in = x >= 60 && x < 160 && y >= 80 && y < 140;
            (in ? inside : outside)++;
            if (in) minX = std::min(minX, x), maxX = std::max(maxX, x);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inside, 600);  // a star filling most of a 60 px square
    // Aspect kept: the star is as wide as it is high (about the 60 px height), centred.
    EXPECT_LT(maxX - minX, 62);
    EXPECT_GT(maxX - minX, 40);
    EXPECT_NEAR((minX + maxX) / 2.0, 110, 3);
}

TEST(SpriteDraw, UnknownNamesAreReportedOnceAndUnknownIconsDrawNothing) {
    std::vector<std::string> warnings;
    int id = engine::Log::AddListener([&](const std::string& m, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Warning) warnings.push_back(m);
    });
    SpritePicture icon("icon:no_such_icon", 40, 40, 100, 100);
    icon.Draw();
    icon.Draw();
    int lit = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) lit += icon.At(x, y) > 0;
    EXPECT_EQ(lit, 0);
    // A plain name the vocabulary lacks still draws its rectangle.
    SpritePicture other("panel_glow", 40, 40, 100, 100);
    other.Draw();
    other.Draw();
    EXPECT_GT(other.At(90, 90), 250);
    engine::Log::RemoveListener(id);
    auto count = [&](const std::string& part) {
        return std::count_if(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("no_such_icon"), 1);
    EXPECT_EQ(count("panel_glow"), 1);
}

TEST(SpriteDraw, FillsCutTheShapeInsteadOfReshapingIt) {
    SpritePicture pic("pill", 20, 100, 200, 40);
    pic.image->type = Image::Type::Filled;
    pic.image->fillKind = Image::FillKind::Horizontal;
    pic.image->fillLevel = 0.5f;
    pic.Draw();
    EXPECT_FALSE(pic.At(22, 102) > 128);   // the left end is still round
    EXPECT_TRUE(pic.At(40, 120) > 128);
    EXPECT_TRUE(pic.At(118, 102) > 128);  // cut square at the fill line, not rounded there
    EXPECT_FALSE(pic.At(122, 120) > 128);  // nothing past the fill

    // A quarter of a ring timer: the arc from twelve to three o'clock, nothing else.
    SpritePicture ring("ring", 70, 70, 100, 100);
    ring.image->type = Image::Type::Filled;
    ring.image->fillKind = Image::FillKind::Radial360;
    ring.image->fillLevel = 0.25f;
    ring.Draw();
    EXPECT_TRUE(ring.At(120 + 32, 120 + 32) > 128);   // on the arc, half way
    EXPECT_FALSE(ring.At(120 - 32, 120 + 32) > 128);  // past twelve the other way
    EXPECT_FALSE(ring.At(120 + 32, 120 - 32) > 128);  // past three
    EXPECT_FALSE(ring.At(120 + 10, 120 + 10) > 128);  // inside the ring
}

}  // namespace
