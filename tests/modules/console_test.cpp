// The developer console: the corner gesture, the access code, entries, search, drawing and the
// field editors, all through the recording GUI.
#include <gtest/gtest.h>

#include <algorithm>

#include "ModulesFixture.h"
#include "engine/ui/GuiPasses.h"
#include "engine/world/PointerEvents.h"
#include "framework/ConsoleEntries.h"
#include "framework/Game.h"
#include "modules/CheatCodeController.h"
#include "modules/DebugOverlays.h"

using _TarnModules::CheatCodeParam;
using _TarnModules::InputParam;
using _TarnModules::ShowCheatCodeState;
using Kind = engine::RecordingImgui::Kind;

namespace {

// Size handed to OnPointerRelease with each tap. It is separate from the 1080 by 1920 GUI that the
// drawing tests measure against.
constexpr engine::Vector2 kScreen{1000, 2000};
// Release positions (origin bottom-left).
constexpr engine::Vector2 kTopRight{950, 1950}, kBotLeft{50, 50}, kTopLeft{50, 1950}, kMiddle{500, 1000};

// One row of the tap table: the starting conditions, the taps in order, and the state expected
// after the last of them.
struct GestureCase {
    const char* name;
    bool editor;
    bool codeEntered;
    std::vector<engine::Vector2> taps;
    ShowCheatCodeState expected;
};

std::vector<engine::Vector2> Repeat(engine::Vector2 p, int n) { return std::vector<engine::Vector2>(n, p); }
// Takes the first list by value, so calls can be nested to build longer sequences without changing
// their inputs.
std::vector<engine::Vector2> Join(std::vector<engine::Vector2> a, const std::vector<engine::Vector2>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keeps the list order, so tests can check where an entry stands as well as whether it exists.
std::vector<std::string> EntryTexts(const _TarnModules::CheatCode& c) {
    std::vector<std::string> out;
    for (const auto& e : c.entries()) out.push_back(e->buttonText);
    return out;
}

}  // namespace

// On a device the box needs eight taps in a row on enabled corners; in the editor, or once the
// code has been entered, three open the list directly. Seven taps, one in the middle and seven
// more make fifteen in total, yet no run reaches eight, so the console stays hidden.
TEST_F(ModulesFixture, CornerGestureFollowsTheTapTable) {
    const std::vector<GestureCase> cases = {
        {"device: three taps do nothing", false, false, Repeat(kTopRight, 3), ShowCheatCodeState::Hide},
        {"device: eight taps ask for the code", false, false, Repeat(kTopRight, 8), ShowCheatCodeState::ShowPasswordInput},
        {"device: both enabled corners count together", false, false,
         Join(Repeat(kTopRight, 4), Repeat(kBotLeft, 4)), ShowCheatCodeState::ShowPasswordInput},
        {"device: a tap elsewhere restarts the count", false, false,
         Join(Join(Repeat(kTopRight, 7), {kMiddle}), Repeat(kTopRight, 7)), ShowCheatCodeState::Hide},
        {"device: a disabled corner restarts the count", false, false,
         Join(Join(Repeat(kTopRight, 7), {kTopLeft}), {kTopRight}), ShowCheatCodeState::Hide},
        {"device: after the reset tap eight more open the box", false, false,
         Join(Join(Repeat(kTopRight, 5), {kMiddle}), Repeat(kBotLeft, 8)), ShowCheatCodeState::ShowPasswordInput},
        {"device with the code: three taps open the list", false, true, Repeat(kTopRight, 3), ShowCheatCodeState::ShowCheatCode},
        {"editor: three taps open the list", true, false, Repeat(kBotLeft, 3), ShowCheatCodeState::ShowCheatCode},
        {"editor: two taps do nothing", true, false, Repeat(kBotLeft, 2), ShowCheatCodeState::Hide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a new console, or taps and an entered code would carry over from the row
        // before. The old runtime is reset first because the assignment below would otherwise
        // build the new one while the old still exists.
        rt.reset();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        cheat = rt->scene().CreateObject("CheatCode")->Add<_TarnModules::CheatCode>();
        // Set for every row, since the flag is global and an editor row would otherwise affect the
        // next one.
        engine::Application::SetEditor(c.editor);
        if (c.codeEntered) {  // the code was typed once in this run, then the console was closed
            cheat->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
            gui.TypeIntoField(0, _TarnModules::CheatCode::kDefaultAccessCode);
            Pass();
            // Closing must not forget the code: the three taps that follow have to open the list
            // without asking again.
            cheat->SetCheatCodeState(ShowCheatCodeState::Hide);
        }
        // Only the state after the last tap is compared, so a row says nothing about the steps
        // between.
        for (auto p : c.taps) cheat->OnPointerRelease(p, kScreen);
        EXPECT_EQ(cheat->showCheatCodeState(), c.expected);
    }
}

TEST_F(ModulesFixture, AccessCodeUnlocksInAnyCaseAndWithSpacesWithoutBeingLogged) {
    for (std::string typed : {"tqz908172", "TQZ908172", "  Tqz908172 \t"}) {
        SCOPED_TRACE(typed);
        cheat->SetCheatCodeState(ShowCheatCodeState::Hide);
        // The previous round ended in the list, so the console is hidden and the box opened afresh
        // before typing.
        cheat->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
        // A partial code must leave the box open. No Send is pressed in this test: the code is
        // compared during the pass in which it is typed.
        gui.TypeIntoField(0, "tqz90817");  // one character short
        Pass();
        EXPECT_EQ(cheat->showCheatCodeState(), ShowCheatCodeState::ShowPasswordInput);
        gui.TypeIntoField(0, typed);
        Pass();
        EXPECT_EQ(cheat->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    }
    // The code is a setting.
    cheat->accessCode = "abc123xyz";
    cheat->SetCheatCodeState(ShowCheatCodeState::Hide);
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
    gui.TypeIntoField(0, "ABC123XYZ");
    Pass();
    EXPECT_EQ(cheat->showCheatCodeState(), ShowCheatCodeState::ShowCheatCode);
    // The log has been collected since SetUp, so this one sweep covers the attempts with both
    // codes.
    for (const auto& l : logs) {
        EXPECT_EQ(l.find("tqz908172"), std::string::npos) << l;
        EXPECT_EQ(l.find("abc123xyz"), std::string::npos) << l;
    }
}

// Without a code typed, both ways of leaving the box must end in Hide and not in the list. GUI
// positions count down from the top, unlike the tap positions above, so y = 1500 of 1920 is in the
// lower part.
TEST_F(ModulesFixture, PasswordBoxSendAndTheClosingAreaHide) {
    for (bool useSend : {true, false}) {
        cheat->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
        if (useSend) gui.PressButton("Send");
        else gui.PressAt({540, 1500});  // the transparent area over the lower screen
        Pass();
        EXPECT_EQ(cheat->showCheatCodeState(), ShowCheatCodeState::Hide);
    }
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
    Pass();
    const auto* field = gui.Find(Kind::TextField, "");
    ASSERT_NE(field, nullptr);
    // The field is centred at half the width: 1080 / 4 = 270 on the left, 540 wide, and 1080 - 810
    // = 270 left over on the right.
    EXPECT_EQ(field->rect.x, 270);
    EXPECT_EQ(field->rect.width, 540);
    EXPECT_EQ(field->rect.height, 300);
}

// Open and close callbacks mark leaving and entering Hide, while the state callback fires on every
// change made here.
TEST_F(ModulesFixture, OpeningNotifiesOnceAndBlocksGameInput) {
    int opened = 0, closed = 0, changed = 0;
    cheat->onCheatCodeOpen.push_back([&] { ++opened; });
    cheat->onCheatCodeClose.push_back([&] { ++closed; });
    cheat->onCheatCodeStateChange.push_back([&] { ++changed; });
    // The reference stays usable across the steps because the runtime lives until TearDown.
    auto& pointer = rt->Service<engine::PointerEventSystem>();
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
    EXPECT_FALSE(pointer.enabled);
    EXPECT_TRUE(rt->Service<engine::GuiPasses>().capturePointer);  // the window keeps all pointer input
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);  // box to list: no second open
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(cheat->haveOpenedCheatCode);
    Press("Close");
    EXPECT_EQ(cheat->showCheatCodeState(), ShowCheatCodeState::Hide);
    EXPECT_TRUE(pointer.enabled);
    EXPECT_FALSE(rt->Service<engine::GuiPasses>().capturePointer);
    EXPECT_EQ(closed, 1);
    // Three changes: hidden to box, box to list, list to hidden. Only the first also counts as an
    // opening and only the last as a closing.
    EXPECT_EQ(changed, 3);
}

TEST_F(ModulesFixture, RegisteringATextAgainReplacesAndMovesTheEntry) {
    int first = 0, second = 0;
    cheat->AddCheatCodeButton("Alpha", [&](CheatCodeParam&) { ++first; });
    // An entry may have no action; this one only marks a position for the order check.
    cheat->AddCheatCodeButton("Beta", nullptr);
    cheat->AddCheatCodeButton("Alpha", [&](CheatCodeParam&) { ++second; });
    auto texts = EntryTexts(*cheat);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Alpha"), 1);
    // Guards the index below: with fewer than two texts the unsigned subtraction would wrap
    // around.
    ASSERT_GE(texts.size(), 2u);
    // The built-in entries come first, so the order is checked from the end. Alpha was added
    // before Beta and now follows it, which shows that registering again appends and does not
    // replace in place.
    EXPECT_EQ(texts[texts.size() - 2], "Beta");
    EXPECT_EQ(texts.back(), "Alpha");
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Press("Alpha");
    // The old action must be gone, not merely joined by the new one.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    cheat->RemoveCheatCodeButtonByName("Alpha");
    EXPECT_EQ(cheat->GetCheatCodeParam("Alpha"), nullptr);
}

TEST_F(ModulesFixture, SearchShowsMatchingEntriesInAnyCase) {
    cheat->AddCheatCodeButton("Toggle Something Else", nullptr);
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Pass();
    const auto all = gui.Texts(Kind::Button);
    EXPECT_NE(std::find(all.begin(), all.end(), "Show FPS"), all.end());
    gui.TypeIntoField(0, "TOGGLE");  // the search box is the list's first field
    Pass();
    auto shown = gui.Texts(Kind::Button);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Toggle Debug Log"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Toggle Something Else"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "Show FPS"), shown.end());
    // The count is exact: one built-in and the entry added above contain the word. Another
    // built-in with "toggle" in its text would change this number.
    EXPECT_EQ(cheat->ShownEntries().size(), 2u);
    // An empty search matches everything, so clearing the box brings the full list back.
    gui.TypeIntoField(0, "");
    Pass();
    EXPECT_EQ(cheat->ShownEntries().size(), cheat->entries().size());
}

TEST_F(ModulesFixture, RowsFollowTheLayoutRules) {
    cheat->AddCheatCodeButtonWithInput("Two Inputs", nullptr, {InputParam{"A", "1"}, InputParam{"", "2"}});
    std::vector<std::string> many;
    for (int i = 0; i < 11; ++i) many.push_back("o" + std::to_string(i));
    cheat->AddCheatCodeButtonWithDropdown("Many", nullptr, many, 3);
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Pass();
    // The other sizes follow from the font: a row is 2 * 40 = 80 high, and the pitch of 96 leaves
    // a gap of 16 between rows.
    const float W = 1080, H = 1920, font = 40, row = 80, pitch = 96;  // font = 1080 / 27
    // A plain button: auto-sized and centred, on row 0.
    const auto* fps = gui.Find(Kind::Button, "Show Reporter");
    ASSERT_NE(fps, nullptr);
    // The button is as wide as its text in its own style plus 50, so the expectation is measured
    // with the recorded style and not with a fixed number.
    float width = gui.CalcSize("Show Reporter", &*fps->style).x + 50;
    EXPECT_FLOAT_EQ(fps->rect.width, width);
    EXPECT_FLOAT_EQ(fps->rect.x, 540 - width / 2);
    EXPECT_FLOAT_EQ(fps->rect.y, 0.1f * H);
    EXPECT_EQ(fps->rect.height, row);
    EXPECT_EQ(fps->style->fontSize, font);
    // Two inputs: anchored at 2/3 W, fields right to left before it.
    const auto* two = gui.Find(Kind::Button, "Two Inputs");
    ASSERT_NE(two, nullptr);
    EXPECT_FLOAT_EQ(two->rect.x, 2.0f / 3.0f * W + 10);
    // Six built-in rows stand above this entry, which puts it at 192 + 6 * 96 = 768. A built-in
    // added or removed before it shifts the expected row.
    EXPECT_FLOAT_EQ(two->rect.y, 0.1f * H + pitch * 6);
    const auto* label = gui.Find(Kind::Label, "A: ");
    ASSERT_NE(label, nullptr);
    // The two fields share the 720 left of the button after the label has taken its width, but
    // neither exceeds 270, a quarter of the screen. A label of 100 would allow 310 each, so the
    // cap applies and the label starts at 720 - 540 - 100 = 80. The second input has no label and
    // takes no extra room.
    float lw = gui.CalcSize("A: ", &*label->style).x;
    float f = std::min(270.0f, (720 - lw) / 2);
    EXPECT_FLOAT_EQ(label->rect.x, 720 - 2 * f - lw);
    // Eleven options: widened as if each had three more digits.
    const auto* drop = gui.Find(Kind::Button, "o3");
    ASSERT_NE(drop, nullptr);
    EXPECT_FLOAT_EQ(drop->rect.x, 0.5f * W);
    // The longest option is "o10", and three more digits make it "o10000". The width never falls
    // below three row heights, here 240.
    EXPECT_FLOAT_EQ(drop->rect.width, std::max(3 * row, gui.CalcSize("o10000", &*drop->style).x));
    // Choosing an option closes the list, selects it and runs the entry.
    int chosen = -1;
    // The entry was added without an action. Setting one through the returned pointer changes the
    // live entry, and the action reads the chosen index from the parameter it is given.
    cheat->GetCheatCodeParam("Many")->action = [&](CheatCodeParam& p) { chosen = p.dropdownParam.value; };
    // The closed dropdown shows its current option, so pressing "o3" opens the list; the window is
    // already recorded in that same pass.
    Press("o3");
    EXPECT_NE(gui.Find(Kind::BeginWindow, ""), nullptr);
    Press("o7");
    EXPECT_EQ(chosen, 7);
    EXPECT_FALSE(cheat->GetCheatCodeParam("Many")->dropdownParam.isShowOption);
}

// Several built-ins carry their state in their text, so after a press the entry has to be looked
// up under its new name.
TEST_F(ModulesFixture, BuiltInsFlipTheirSwitches) {
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Press("Mediation Verbose Log: 0");
    EXPECT_EQ(engine::Prefs::GetInt(_TarnModules::CheatCode::MEDIATION_VERBOSE_LOGGING), 1);
    EXPECT_NE(cheat->GetCheatCodeParam("Mediation Verbose Log: 1"), nullptr);
    // The flag is global; setting it here gives the toggle a known start.
    engine::Log::SetShowAll(false);
    Press("Toggle Debug Log");
    EXPECT_TRUE(engine::Log::ShowAll());
    EXPECT_NE(cheat->GetCheatCodeParam("Debug Log: enabled"), nullptr);
    // The switch is also written to the preferences, not only to the running logger.
    EXPECT_EQ(engine::Prefs::GetInt("engineLogger.logEnabled"), 1);
    // Time scale: the input read as a number; a bad number changes nothing.
    gui.TypeIntoFieldShowing("2", "0.5");
    Press("Time Scale");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    // Fields are picked by the text they show, and this one shows 0.5 since the previous step.
    gui.TypeIntoFieldShowing("0.5", "fast");
    Press("Time Scale");
    EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.5f);
    EXPECT_TRUE(Logged("Time Scale"));
    // FPS overlay on and off.
    engine::Entity* overlay = rt->scene().CreateObject("Fps");
    // Starts inactive, so the first press has something to turn on.
    overlay->SetActive(false);
    cheat->fpsOverlay = overlay;
    Press("Show FPS");
    EXPECT_TRUE(overlay->ownActive());
    // The same entry now reads "Hide FPS"; the text follows the overlay's state.
    Press("Hide FPS");
    EXPECT_FALSE(overlay->ownActive());
    // The mediation debugger opens only once the SDK is up.
    int debugger = 0;
    bool up = false;
    cheat->isMediationInitialized = [&] { return up; };
    cheat->openMediationDebugger = [&] { ++debugger; };
    Press("Ad Mediation Debugger");
    // The console asks the callback at each press, so raising the flag between two presses is
    // enough. A total of one shows that the first press was ignored.
    up = true;
    Press("Ad Mediation Debugger");
    EXPECT_EQ(debugger, 1);
}

TEST_F(ModulesFixture, FieldEntriesToggleAndEditTheObject) {
    Tarn::Game game;
    int changes = 0;
    // The entries work on `game` itself, not on a copy: the checks below read the edited values
    // straight from it. A switch shows its value in its text, while a number gets an input field.
    cheat->AddCheatCodeFromObject("Game", game, [&] { ++changes; });
    ASSERT_NE(cheat->GetCheatCodeParam("Game/isShakePin: False"), nullptr);
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    Press("Game/isShakePin: False");
    EXPECT_TRUE(game.isShakePin);
    EXPECT_NE(cheat->GetCheatCodeParam("Game/isShakePin: True"), nullptr);
    gui.TypeIntoFieldShowing("1", "3");  // levelVer
    Press("Game/levelVer");
    EXPECT_EQ(game.levelVer, 3);
    gui.TypeIntoFieldShowing("3", "three");
    Press("Game/levelVer");
    EXPECT_EQ(game.levelVer, 3);
    // The flipped switch and the valid number were reported; "three" was refused without a
    // notification.
    EXPECT_EQ(changes, 2);

    // Counts by the "Game/" prefix, which leaves out the "Toggle Game Params" entry itself. That
    // entry has to survive the hiding, since it is the way to bring the fields back.
    auto fieldCount = [&] {
        auto t = EntryTexts(*cheat);
        return std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.starts_with("Game/"); });
    };
    const auto before = fieldCount();
    EXPECT_GT(before, 20);
    // The entry starts without a state in its text; the first press hides the fields and adds
    // "False", the next restores them and turns it into "True".
    Press("Toggle Game Params");
    EXPECT_EQ(fieldCount(), 0);
    ASSERT_NE(cheat->GetCheatCodeParam("Toggle Game Params: False"), nullptr);
    Press("Toggle Game Params: False");
    EXPECT_EQ(fieldCount(), before);
    EXPECT_NE(cheat->GetCheatCodeParam("Toggle Game Params: True"), nullptr);
    EXPECT_TRUE(EntryTexts(*cheat).back().starts_with("Game/"));  // appended at the end
}

TEST_F(ModulesFixture, ConsoleDrawsThroughTheRegisteredGuiPass) {
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    gui.BeginFrame();
    // Goes through the service and not through Pass, which calls the console directly and would
    // succeed even if the console had never registered itself.
    rt->Service<engine::GuiPasses>().Run(gui);
    gui.EndFrame();
    EXPECT_NE(gui.Find(Kind::Button, "Close"), nullptr);
    cheat->SetCheatCodeState(ShowCheatCodeState::Hide);
    gui.BeginFrame();
    rt->Service<engine::GuiPasses>().Run(gui);
    gui.EndFrame();
    // A hidden console must record no GUI call at all, not just omit its buttons.
    EXPECT_TRUE(gui.calls().empty());
}

TEST_F(ModulesFixture, EntriesOfTheSharedListShowAndRunThroughIt) {
    // The list is shared by the whole process, and these entries are added after the console was
    // created, so the console has to pick them up while drawing.
    auto& shared = Tarn::ConsoleEntries::Shared();
    std::string ran;
    // A text entry hands its action the field's current content, starting from "7".
    shared.Add({.name = "Shared Text", .group = "Services",
                .action = [&](const std::string& a) { ran = "text " + a; },
                .argument = Tarn::ConsoleArgument::Text, .input = "7"});
    // A choice entry hands over the index of the option as text, so picking "on" gives "1".
    shared.Add({.name = "Shared Choice", .group = "Services",
                .action = [&](const std::string& a) { ran = "choice " + a; },
                .argument = Tarn::ConsoleArgument::Choice, .options = {"off", "on"}});
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    gui.TypeIntoFieldShowing("7", "9");
    Press("Shared Text");
    EXPECT_EQ(ran, "text 9");
    Press("off");  // opens the list
    Press("on");
    EXPECT_EQ(ran, "choice 1");
    ASSERT_NE(cheat->GetCheatCodeParam("Shared Choice"), nullptr);
    // The console's own entry must keep the selection after the action has run; otherwise the
    // dropdown would fall back to "off".
    EXPECT_EQ(cheat->GetCheatCodeParam("Shared Choice")->dropdownParam.value, 1);
    const auto count = cheat->entries().size();
    Pass();  // running them changed the shared list; nothing is added twice
    EXPECT_EQ(cheat->entries().size(), count);
    // Removal from the shared list must reach the console at its next pass, without a call on the
    // console.
    shared.Remove("Shared Text");
    Pass();
    EXPECT_EQ(cheat->GetCheatCodeParam("Shared Text"), nullptr);
    // The actions capture `ran` by reference and the list outlives this test, so they are dropped
    // before that string goes away.
    shared.Clear();
}

TEST_F(ModulesFixture, ReporterAndFrameRateOverlayDrawWhenAskedFor) {
    auto* reporter = rt->scene().CreateObject("Log")->Add<_TarnModules::LogReporter>();
    // Created inactive, so the overlay draws nothing until the console's entry activates it.
    engine::Entity* fps = rt->scene().CreateInactive("Fps");
    fps->Add<_TarnModules::FpsOverlay>();
    cheat->fpsOverlay = fps;
    cheat->showReporter = [reporter] { reporter->Show(); };
    engine::Log::Warning("a line to read");
    // Runs the registered passes together, since the overlay and the reporter draw outside the
    // console's own OnGUI.
    auto run = [&] {
        gui.BeginFrame();
        rt->Service<engine::GuiPasses>().Run(gui);
        gui.EndFrame();
    };
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    gui.PressButton("Show FPS");
    run();
    // Steps of 1/30 second give the overlay a steady rate to measure, hence exactly "FPS: 30"
    // below.
    for (int i = 0; i < 3; ++i) rt->Step(1.0 / 30);
    run();
    auto labels = gui.Texts(Kind::Label);
    EXPECT_NE(std::find(labels.begin(), labels.end(), "FPS: 30"), labels.end()) << ::testing::PrintToString(labels);
    gui.PressButton("Show Reporter");
    run();
    // Opening the reporter also closes the console. The log line is looked for one pass later, and
    // its "W" prefix marks a warning.
    EXPECT_EQ(cheat->showCheatCodeState(), ShowCheatCodeState::Hide);
    run();
    EXPECT_NE(gui.Find(Kind::Label, "W a line to read"), nullptr);
    gui.PressButton("Close Log");
    run();
    // The pass that handles the press may already have drawn the lines, so their absence is
    // checked in the one after it.
    run();
    EXPECT_EQ(gui.Find(Kind::Label, "W a line to read"), nullptr);
}
