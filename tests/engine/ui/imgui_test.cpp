/*
 * Drives immediate-mode GUI code with a recording backend and checks what it drew and how it
 * reacted. Input is scripted before a frame, delivered while the matching control is being drawn,
 * and reported as missed if nothing matched. The drawing code keeps its own state between frames,
 * so the tests draw the same console repeatedly to tell one-shot presses from lasting values. The
 * last test covers the service that runs registered passes in order.
 */
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/ui/GuiPasses.h"
#include "engine/ui/Imgui.h"

using namespace engine;
using Kind = RecordingImgui::Kind;

namespace {

// A console-like pass: a close button, a search field, and rows in a scroll view.
struct Console {
    std::string search;
    Vector2 scroll;
    std::vector<std::string> chosen;
    bool closed = false;

    // Each control returns its new value, which must be stored and passed back in the next frame;
    // dropping the result would lose typed text or the scroll position.
    void Draw(Imgui& gui) {
        Vector2 s = gui.ScreenSize();
        GUIStyle shade;
        shade.background = Color{0, 0, 0, 0.5f};
        gui.Box({0, 0, s.x, s.y}, {}, &shade);
        if (gui.Button({20, 20, 200, 80}, "Close")) closed = true;
        search = gui.TextField({s.x - 320, 20, 300, 80}, search);
        // The view shows 1728 of 3000 units of content, so the scroll offset can reach 1272 at
        // most.
        scroll = gui.BeginScrollView({0, 192, s.x, 1728}, scroll, {0, 192, s.x, 3000});
        const char* rows[] = {"Show FPS", "Time Scale", "Show FPS"};
        // Rows sit at y 192, 288 and 384. Two share a label, so the index is appended to tell
        // "Show FPS0" from "Show FPS2".
        for (int i = 0; i < 3; ++i)
            if (gui.Button({100, 192 + 96.f * i, 400, 80}, rows[i])) chosen.push_back(rows[i] + std::to_string(i));
        gui.EndScrollView();
    }
};

}  // namespace

TEST(RecordingImgui, ScriptedInputReachesTheMatchingControlsOfThePass) {
    RecordingImgui gui;
    Console c;
    // The index counts from zero among buttons with this text, so 1 picks row 2 and skips row 0.
    gui.PressButton("Show FPS", 1);  // the second row with that text
    gui.TypeIntoField(0, "toggle");
    gui.BeginFrame();
    c.Draw(gui);
    gui.EndFrame();
    EXPECT_EQ(c.chosen, (std::vector<std::string>{"Show FPS2"}));
    EXPECT_EQ(c.search, "toggle");
    EXPECT_TRUE(gui.missed().empty());
    EXPECT_EQ(gui.Texts(Kind::Button), (std::vector<std::string>{"Close", "Show FPS", "Time Scale", "Show FPS"}));
    ASSERT_NE(gui.Find(Kind::Box, ""), nullptr);
    // The style object was local to Draw and is gone by now, so the record needs its own hold on
    // the values.
    EXPECT_EQ(gui.Find(Kind::Box, "")->style->background->a, 0.5f);

    // The typed text stays because the caller keeps it; the press was used once.
    gui.BeginFrame();
    c.Draw(gui);
    gui.EndFrame();
    EXPECT_EQ(c.search, "toggle");
    EXPECT_EQ(c.chosen.size(), 1u);
    EXPECT_FALSE(c.closed);
}

TEST(RecordingImgui, ScrollingMovesControlsOnScreenAndPointPressesFollow) {
    RecordingImgui gui;
    Console c;
    gui.ScrollTo(0, {0, 96});
    gui.BeginFrame();
    c.Draw(gui);
    gui.EndFrame();
    EXPECT_EQ(c.scroll.y, 96);
    const auto* row = gui.Find(Kind::Button, "Time Scale");
    ASSERT_NE(row, nullptr);
    // The row's content position of 288 minus the scroll of 96 gives 192 on screen, while rect
    // keeps the unscrolled value.
    EXPECT_FLOAT_EQ(row->screenRect.y, 192);  // second row scrolled up by one row
    EXPECT_FLOAT_EQ(row->rect.y, 288);

    // With the offset kept in c.scroll, row 1 now covers y 192 to 272 and takes this press.
    // Unscrolled, the same point would hit row 0.
    gui.PressAt({150, 200});
    gui.BeginFrame();
    c.Draw(gui);
    gui.EndFrame();
    EXPECT_EQ(c.chosen, (std::vector<std::string>{"Time Scale1"}));

    gui.ScrollTo(0, {0, 1e6f});  // clamped to the content
    gui.PressButton("Not there");
    gui.BeginFrame();
    c.Draw(gui);
    gui.EndFrame();
    EXPECT_FLOAT_EQ(c.scroll.y, 3000 - 1728);
    // A press that finds no control by the end of the frame is listed instead of being dropped
    // silently.
    EXPECT_EQ(gui.missed(), (std::vector<std::string>{"press Not there"}));
}

TEST(RecordingImgui, WindowsTogglesAndMeasuring) {
    RecordingImgui gui{{800, 600}};
    gui.ClickToggle("Sound");
    gui.PressButton("Option 1");
    gui.BeginFrame();
    Rect w = gui.BeginWindow(3, {100, 50, 200, 300});
    bool sound = gui.Toggle({0, 0, 100, 20}, true, "Sound");
    bool pressed = gui.Button({0, 40, 100, 20}, "Option 1");
    gui.EndWindow();
    gui.EndFrame();
    // The toggle was handed true, so a click returns the opposite.
    EXPECT_FALSE(sound);
    EXPECT_TRUE(pressed);
    EXPECT_FLOAT_EQ(w.x, 100);
    // Controls in a window are placed relative to it: the window's y of 50 plus 40 gives 90.
    EXPECT_FLOAT_EQ(gui.Find(Kind::Button, "Option 1")->screenRect.y, 90);
    EXPECT_EQ(gui.Find(Kind::BeginWindow, "")->id, 3);

    GUIStyle big;
    big.fontSize = 40;
    // Four characters at size 40 measure 80, which is 20 each, so width follows both text length
    // and font size.
    EXPECT_FLOAT_EQ(gui.CalcSize("abcd", &big).x, 80);
    EXPECT_GT(gui.CalcSize("abcd000").x, gui.CalcSize("abcd").x);
}

TEST(GuiPasses, RunInOrderAndChangesDuringARunAreSafe) {
    Runtime rt{std::make_unique<ManualClock>()};
    GuiPasses& passes = rt.Service<GuiPasses>();
    RecordingImgui gui;
    std::vector<std::string> ran;
    // Zero means "not registered yet". The lambdas capture these by reference, so they see the ids
    // assigned after registration.
    int late = 0, added = 0;
    passes.Add([&](Imgui& g) {
        ran.push_back("a");
        g.Label({0, 0, 10, 10}, "a");
        if (!added) added = passes.Add([&](Imgui&) { ran.push_back("added"); });  // from the next run
        if (late) passes.Remove(late);                                          // gone at once
    });
    int self = 0;
    // Assigned after its declaration because the lambda reads self when it runs, by which time it
    // must hold the returned id.
    self = passes.Add([&](Imgui&) {
        ran.push_back("once");
        passes.Remove(self);
    });
    late = passes.Add([&](Imgui&) { ran.push_back("late"); });

    passes.Run(gui);
    // "added" waits for the next run, while "late" is skipped because the first pass removed it
    // before its turn.
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "once"}));
    EXPECT_EQ(gui.Texts(Kind::Label), (std::vector<std::string>{"a"}));  // the Imgui handed in
    ran.clear();
    passes.Run(gui);
    // The first pass removes the late id a second time here, so removing an id that is already
    // gone must do no harm.
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "added"}));
    // The variable keeps its old non-zero id, so the first pass does not register the pass again
    // in the third run.
    passes.Remove(added);
    EXPECT_FALSE(passes.empty());
    ran.clear();
    passes.Run(gui);
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
}
