// The console's Imgui on Dear ImGui: controls sit where their rectangles say (windows offset their
// controls), a click on a button reports it, and only real controls keep the pointer from the game.
#include <gtest/gtest.h>

#include <imgui.h>

#include <functional>
#include <memory>

#include "app/desktop/GuiLayer.h"
#include "engine/core/Runtime.h"
#include "engine/ui/GuiPasses.h"
#include "engine/ui/Imgui.h"

namespace {

using engine::Rect;
using Tarn::Desktop::GuiLayer;
using engine::GuiPasses;

class DearImguiTest : public ::testing::Test {
protected:
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    GuiLayer gui;
    GuiPasses passes{rt};

    // One GUI frame with the mouse at `pos` and the left button held or not.
    void Frame(ImVec2 pos, bool down) {
        gui.PrepareHeadlessFrame({400, 600}, 1.0f / 60);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = pos;
        io.MouseDown[0] = down;
        gui.NewFrame();
        gui.RunPasses(&passes);
        gui.Finish();
    }
    // Press and release at a point.
    void Click(ImVec2 pos) {
        Frame(pos, false);
        Frame(pos, true);
        Frame(pos, false);
    }
};

TEST_F(DearImguiTest, ButtonAtItsRectangleReportsTheClickOnce) {
    int clicks = 0;
    passes.Add([&](engine::Imgui& g) {
        if (g.Button({20, 30, 100, 40}, "Cheat")) ++clicks;
    });
    Click({25, 65});  // inside, near the bottom-left corner
    EXPECT_EQ(clicks, 1);
    Click({125, 65});  // right of it
    Click({25, 75});   // below it
    EXPECT_EQ(clicks, 1);
}

TEST_F(DearImguiTest, ControlsInsideAWindowAreRelativeToIt) {
    int clicks = 0;
    Rect returned;
    passes.Add([&](engine::Imgui& g) {
        returned = g.BeginWindow(7, {100, 200, 200, 150}, "Console");
        if (g.Button({10, 40, 80, 30}, "Add coins")) ++clicks;
        g.EndWindow();
    });
    Click({15, 45});  // where the button would be without the window offset
    EXPECT_EQ(clicks, 0);
    Click({115, 245});
    EXPECT_EQ(clicks, 1);
    EXPECT_FLOAT_EQ(returned.x, 100);
    EXPECT_FLOAT_EQ(returned.width, 200);
}

TEST_F(DearImguiTest, ScrollViewPlacesControlsInViewCoordinatesAndKeepsTheCallersPosition) {
    int clicks = 0;
    engine::Vector2 scroll{0, 100}, returned;
    passes.Add([&](engine::Imgui& g) {
        g.BeginWindow(0, {0, 0, 400, 600}, "");
        returned = g.BeginScrollView({50, 50, 200, 200}, scroll, {0, 0, 180, 1000});
        // 150 down in the view, scrolled by 100: 50 below the scroll view's top edge.
        if (g.Button({10, 150, 100, 30}, "Row")) ++clicks;
        g.EndScrollView();
        g.EndWindow();
        g.EndWindow();  // one too many: ignored
    });
    Frame({0, 0}, false);
    EXPECT_FLOAT_EQ(returned.y, 100);
    Click({70, 110});
    EXPECT_EQ(clicks, 1);
    Click({70, 210});  // where it sits unscrolled
    EXPECT_EQ(clicks, 1);
}

TEST_F(DearImguiTest, OnlyControlsAndWindowsTakeThePointer) {
    bool draw = true;
    passes.Add([&](engine::Imgui& g) {
        if (!draw) return;
        g.Label({0, 0, 400, 20}, "FPS 60");
        g.Button({300, 500, 90, 90}, "Open");
    });
    Frame({200, 300}, false);  // over the empty host area
    Frame({200, 300}, false);
    EXPECT_FALSE(gui.wantsPointer());
    Frame({340, 540}, false);
    Frame({340, 540}, false);
    EXPECT_TRUE(gui.wantsPointer());
    draw = false;
    Frame({340, 540}, false);
    Frame({340, 540}, false);
    EXPECT_FALSE(gui.wantsPointer());
}

TEST_F(DearImguiTest, TextFieldReturnsTheTextAndCalcSizeGrowsWithFontSize) {
    std::string shown;
    passes.Add([&](engine::Imgui& g) { shown = g.TextField({10, 10, 200, 30}, "give 100"); });
    Frame({0, 0}, false);
    EXPECT_EQ(shown, "give 100");
    engine::GUIStyle big;
    big.fontSize = 32;
    auto& imgui = gui.imgui();
    auto small = imgui.CalcSize("Level 1"), large = imgui.CalcSize("Level 1", &big);
    EXPECT_GT(small.x, 0);
    EXPECT_NEAR(large.x / small.x, 2.0, 0.2);
}

}  // namespace
