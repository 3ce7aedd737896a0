// Every level of the game stays whole on the screen at phone, tablet and landscape shapes: its
// outer walls project inside the screen and clear of the UI's top band (title, buttons) and bottom
// band (buttons, banner), and the UI scale keeps the whole reference layout on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "app/game/GameScene.h"
#include "app/game/LevelFraming.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Canvas.h"
#include "engine/world/Camera.h"
#include "framework/Controllers.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "level/GameConfig.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "ui/UIGroup.h"

namespace {

namespace fs = std::filesystem;
using engine::Mat4;
using engine::Vector3;

// Reference units the UI keeps at the top (12% of 1920) and bottom (19%) of the screen.
constexpr float kTopBand = 230, kBottomBand = 367;

// World-space box around the level's walls ("Cube" records), from its data alone.
void WallBounds(const Tarn::LevelObject& o, const Mat4& parent, Vector3& lo, Vector3& hi) {
    const auto& t = o.transData;
    Mat4 m = parent * Mat4::TRS(t.position, engine::Quaternion::Euler(t.rotation), t.scale);
    if (o.mesh && *o.mesh == "Cube")
        for (int i = 0; i < 8; ++i) {
            Vector3 p = m.MulPoint({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    if (o.childs)
        for (const auto& c : *o.childs) WallBounds(c, m, lo, hi);
}

class LevelFramingTest : public ::testing::Test {
protected:
    fs::path prefsFile = fs::temp_directory_path() / ("tarn-framing-" + std::to_string(std::random_device{}()) + ".sqlite");

    void SetUp() override {
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefsFile));
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
    }
    void TearDown() override {
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        engine::Prefs::Use(nullptr);
        std::error_code ec;
        fs::remove(prefsFile, ec);
    }
};

TEST_F(LevelFramingTest, EveryLevelFitsBetweenTheBandsAtEveryShape) {
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{540, 960}, {540, 1200}, {768, 1024}, {960, 540}, {1280, 720}, {1920, 1080}, {1080, 1920}};
    engine::Screen::SetResolution(540, 960);
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    Tarn::GameSceneOptions options;
    options.gameSwitches.emplace_back("isDebugReset", "true");
    Tarn::GameScene scene = Tarn::BuildGameScene(rt, options);
    rt.Step(1.0 / 60);
    const auto* list = scene.config->ListLevelData(Tarn::Pool::Get<Tarn::Game>()->levelVer);
    ASSERT_TRUE(list);
    ASSERT_GE(list->dataLevels.size(), 30u);

    for (size_t index = 0; index < list->dataLevels.size(); ++index) {
        const auto& asset = list->dataLevels[index].Resolve();
        ASSERT_TRUE(asset) << "level " << index + 1;
        Tarn::Pool::Get<Tarn::PlayerSecret>()->level = static_cast<int>(index) + 1;
        scene.gamePlay->GenerateLevel();
        for (int i = 0; i < 30; ++i) rt.Step(1.0 / 60);  // the camera move in
        ASSERT_TRUE(scene.gamePlay->levelCurrent);
        ASSERT_EQ(scene.gamePlay->levelCurrent->entity()->name(), asset->rootLevelObj.name);
        ASSERT_NEAR(scene.mapCamera->transform().pos().z, -6.46f, 1e-3f);
        Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
        WallBounds(asset->rootLevelObj, scene.gamePlay->entity()->transform().localToWorldMatrix(), lo, hi);
        ASSERT_LT(lo.x, hi.x) << asset->rootLevelObj.name << " has no walls";

        for (const Shape& s : shapes) {
            engine::Screen::SetResolution(s.w, s.h);
            rt.Step(1.0 / 60);
            const std::string where = asset->rootLevelObj.name + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
            // The reference layout fits the screen and fills it along the tighter axis.
            float scale = scene.ui->canvas->effectiveScaleFactor();
            EXPECT_NEAR(scale, std::min(s.w / 1080.0f, s.h / 1920.0f), 1e-4f) << where;
            float top = s.h - kTopBand * scale, bottom = kBottomBand * scale;
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (int i = 0; i < 8; ++i) {
                Vector3 p = scene.mapCamera->ProjectToScreen({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            EXPECT_GE(x0, 0) << where;
            EXPECT_LE(x1, s.w) << where;
            EXPECT_GE(y0, bottom - 0.5f) << where;
            EXPECT_LE(y1, top + 0.5f) << where;
            // Not lost in the middle either (small levels are framed like an 11 x 11 one; at 960x540,
            // under the bands of the bottom row and its captions, such a level takes 44.6% of the width).
            EXPECT_TRUE(x1 - x0 > 0.4f * s.w || y1 - y0 > 0.4f * (top - bottom)) << where << ": " << x1 - x0 << " x " << y1 - y0;
        }
        engine::Screen::SetResolution(540, 960);
    }
}

// A tall narrow screen and bands need a wider view; no room or a level behind the camera give the
// widest view instead of a broken one.
TEST(LevelFraming, FieldOfViewFollowsTheShapeAndTheBands) {
    engine::Quaternion down = engine::Quaternion::Euler(65, 0, 0);
    Vector3 camera = down * Vector3{0, 0, -24.5f};
    engine::Bounds level{{0, 0.5f, 0}, {6.5f, 0.5f, 8.5f}};
    Tarn::FramingBands none;
    float phone = Tarn::FitFieldOfView(camera, down, level, {1080, 1920}, none);
    float tall = Tarn::FitFieldOfView(camera, down, level, {1080, 2400}, none);
    EXPECT_GT(tall, phone);
    Tarn::FramingBands bands{230, 307, 24};
    EXPECT_GT(Tarn::FitFieldOfView(camera, down, level, {1080, 1920}, bands), phone);
    EXPECT_EQ(Tarn::FitFieldOfView(camera, down, level, {100, 100}, {60, 60, 0}), 100);
    EXPECT_EQ(Tarn::FitFieldOfView(camera, down * engine::Quaternion::Euler(0, 180, 0), level, {1080, 1920}, none), 100);
}

}  // namespace
