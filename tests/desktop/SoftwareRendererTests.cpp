// The CPU rasteriser draws what the camera sees: colour where an object is, the clear colour
// elsewhere, the nearer of two objects, nothing of layers the camera leaves out.
#include <gtest/gtest.h>

#include <memory>

#include "app/desktop/SceneDraw.h"
#include "app/desktop/SoftwareRenderer.h"
#include "engine/core/Runtime.h"
#include "engine/render/Render.h"
#include "engine/world/Camera.h"

namespace {

using engine::Color;
using engine::Vector3;
using Tarn::Desktop::CollectViews;
using Tarn::Desktop::SoftwareRenderer;

// Channels are ints from 0 to 255 so that a failed check prints numbers, not characters.
struct Pixel {
    int r, g, b;
};

// Each test gets its own fixture object, and so a fresh runtime and scene. The members are public
// because the setup lambdas below reach them through a SoftwareRendererTest reference, which
// protected access would not allow from a derived test class. The scene holds the camera; cam only
// points to it.
class SoftwareRendererTest : public ::testing::Test {
public:
    static constexpr int kSize = 64;
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    engine::Camera* cam = nullptr;

    void SetUp() override {
        engine::Screen::SetResolution(kSize, kSize);
        auto* go = rt.scene().CreateObject("Camera");
        cam = go->AddComponent<engine::Camera>();
        cam->backgroundColor = {0, 0, 1, 1};  // the camera sits at the origin looking along +z
    }

    // Unlit is the default so that a covered pixel has exactly the material's colour and tests can
    // compare with 255 and 0. The mesh carries only a name here, which is what selects the shape.
    engine::Entity* Add(const std::string& mesh, Color c, Vector3 pos, Vector3 scale = {1, 1, 1}, bool unlit = true) {
        auto* go = rt.scene().CreateObject(mesh);
        go->transform().set_position(pos);
        go->transform().set_localScale(scale);
        go->AddComponent<engine::MeshFilter>()->sharedMesh = std::make_shared<engine::Mesh>(engine::Mesh{mesh});
        auto mat = std::make_shared<engine::Material>();
        mat->color = c;
        mat->unlit = unlit;
        go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
        return go;
    }

    // Row 0 is the top of the picture and a pixel takes four bytes, so (32, 62) in a 64-wide image
    // starts at byte (62 * 64 + 32) * 4 = 16000.
    Pixel At(const SoftwareRenderer& sw, int x, int row) {
        const auto& img = sw.image();
        const std::uint8_t* p = &img.rgba[(static_cast<size_t>(row) * img.width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    SoftwareRenderer Draw() {
        SoftwareRenderer sw(kSize, kSize);
        // Black differs from the camera's blue, so a background pixel shows which of the two
        // clears reached it last.
        sw.Clear({0, 0, 0, 1});
        sw.DrawViews(CollectViews(rt.scene()));
        return sw;
    }
};

TEST_F(SoftwareRendererTest, BoxInFrontColoursTheCentreAndLeavesTheBackground) {
    Add("box", Color::Red(), {0, 0, 5});
    auto sw = Draw();
    Pixel c = At(sw, kSize / 2, kSize / 2);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
    for (auto [x, row] : {std::pair{0, 0}, {kSize - 1, 0}, {0, kSize - 1}, {kSize - 1, kSize - 1}}) {
        Pixel p = At(sw, x, row);
        EXPECT_EQ(p.r, 0) << x << "," << row;
        EXPECT_EQ(p.b, 255) << x << "," << row;
    }
}

TEST_F(SoftwareRendererTest, NearerObjectHidesFartherWhateverTheDrawingOrder) {
    Add("sphere", Color::Red(), {0, 0, 5});
    // Half size over distance tells how far each reaches from the centre: 0.5 / 5 = 0.1 for the
    // sphere, 2 / 9.5 = 0.21 for the front of the box. The point 10 pixels to the side lies
    // between the two outlines.
    Add("box", Color::Green(), {0, 0, 10}, {4, 4, 1});  // drawn later, behind
    auto sw = Draw();
    EXPECT_EQ(At(sw, kSize / 2, kSize / 2).r, 255);
    // Beside the small red box the big green one shows.
    Pixel side = At(sw, kSize / 2 + 10, kSize / 2);
    EXPECT_EQ(side.g, 255);
    EXPECT_EQ(side.r, 0);
}

TEST_F(SoftwareRendererTest, CullingMaskInactiveAndBehindTheCameraAreNotDrawn) {
    struct Case {
        const char* what;
        std::function<void(SoftwareRendererTest&)> setup;
    };
    const Case cases[] = {
        {"layer left out of the mask", [](SoftwareRendererTest& t) {
             t.Add("box", Color::Red(), {0, 0, 5})->layer = 3;
             // Clears bit 3 alone, the bit of the layer just given to the box.
             t.cam->cullingMask = ~(1 << 3);
         }},
        {"inactive object", [](SoftwareRendererTest& t) { t.Add("box", Color::Red(), {0, 0, 5})->SetActive(false); }},
        {"behind the camera", [](SoftwareRendererTest& t) { t.Add("box", Color::Red(), {0, 0, -5}); }},
        {"disabled renderer",
         [](SoftwareRendererTest& t) {
             t.Add("box", Color::Red(), {0, 0, 5})->GetComponent<engine::MeshRenderer>()->set_enabled(false);
         }},
    };
    for (const Case& c : cases) {
        // The first case changes the mask, which would otherwise carry over and hide the boxes of
        // the later cases for the wrong reason.
        cam->cullingMask = engine::LayerMask::kEverything;
        std::vector<engine::Entity*> others;
        // Gathered before destroying, so that roots() is not walked while objects leave it. The
        // camera's entity stays, or cam would dangle.
        for (auto& r : rt.scene().roots())
            if (r.get() != cam->entity()) others.push_back(r.get());
        for (auto* o : others) rt.scene().DestroyImmediate(o);
        c.setup(*this);
        auto sw = Draw();
        Pixel p = At(sw, kSize / 2, kSize / 2);
        EXPECT_EQ(p.r, 0) << c.what;
        EXPECT_EQ(p.b, 255) << c.what;
    }
}

TEST_F(SoftwareRendererTest, TriangleCrossingTheNearPlaneIsClippedNotDropped) {
    // A floor reaching from behind the camera to far ahead: the part in front is drawn.
    cam->transform().set_position({0, 1, 0});
    // Looking 20 degrees down from height 1 brings the ground into the lower edge of the view
    // while the floor also runs behind the camera, so its triangles have corners on both sides of
    // the near plane.
    cam->transform().set_eulerAngles({20, 0, 0});
    Add("plane", Color::Green(), {0, 0, 0}, {10, 1, 10});
    auto sw = Draw();
    EXPECT_EQ(At(sw, kSize / 2, kSize - 2).g, 255);  // bottom of the picture: ground close by
}

TEST_F(SoftwareRendererTest, LightingDarkensFacesTurnedAwayFromTheLight) {
    cam->transform().set_position({0, 10, 0});
    cam->transform().set_eulerAngles({90, 0, 0});  // straight down
    Add("plane", Color::White(), {0, 0, 0}, {1, 1, 1}, false);
    auto lit = Draw();
    Tarn::Desktop::SceneLight fromBelow;
    // The direction is the way the light travels: up, onto the underside, while the camera sees
    // the upper face.
    fromBelow.direction = {0, 1, 0};
    SoftwareRenderer sw(kSize, kSize);
    // No Clear is needed first, since the camera's full viewport paints its own background over
    // the whole picture.
    sw.DrawViews(CollectViews(rt.scene()), fromBelow);
    int top = At(lit, kSize / 2, kSize / 2).r, under = At(sw, kSize / 2, kSize / 2).r;
    EXPECT_GT(top, under + 60);
    EXPECT_GT(under, 0);  // ambient still shows it
}

TEST_F(SoftwareRendererTest, ModelsWithoutGeometryDrawAsTheirBoundsAndNamesIgnoreCase) {
    auto* model = Add("box", Color::Red(), {0, 0, 5});
    // The bounds are a centre and half sizes, so {2, 2, 0.5} is a box 4 x 4 x 1. The renderer has
    // no shape called Human and falls back to it.
    model->GetComponent<engine::MeshFilter>()->sharedMesh =
        std::make_shared<engine::Mesh>(engine::Mesh{"Human", {{0, 0, 0}, {2, 2, 0.5f}}});
    auto sw = Draw();
    EXPECT_EQ(At(sw, kSize / 2 + 10, kSize / 2).r, 255);  // the 4-unit box, not a unit one

    // The capital S must find the same shape as the lower-case name used above.
    model->GetComponent<engine::MeshFilter>()->sharedMesh = std::make_shared<engine::Mesh>(engine::Mesh{"Sphere"});
    model->transform().set_localScale({2, 2, 2});
    auto round = Draw();
    EXPECT_EQ(At(round, kSize / 2, kSize / 2).r, 255);
    // A unit-radius sphere leaves the corners of its bounding square free; a box would fill them.
    EXPECT_EQ(At(round, kSize / 2 + 9, kSize / 2 + 9).r, 0);
    // This point is 8 pixels from the centre and the corner point about 12.7 (9 across, 9 down),
    // so the sphere's outline runs between them.
    EXPECT_EQ(At(round, kSize / 2 + 8, kSize / 2).r, 255);
}

TEST_F(SoftwareRendererTest, CameraViewportLimitsItsClearAndDrawing) {
    cam->rect = {0, 0, 0.5f, 1};  // left half
    // Large enough to fill the whole view, so any black on the right comes from the viewport,
    // which covers columns 0 to 31.
    Add("box", Color::Red(), {0, 0, 5}, {20, 20, 1});
    auto sw = Draw();
    EXPECT_EQ(At(sw, 10, kSize / 2).r, 255);
    Pixel right = At(sw, kSize - 10, kSize / 2);
    EXPECT_EQ(right.r + right.g + right.b, 0);  // untouched: the renderer's own clear colour
}

}  // namespace
