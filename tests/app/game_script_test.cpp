/*
 * Feeds short scripts as strings to the parser and checks what comes back: a list of commands on
 * success, or a false result with a message on failure. The first two tests cover accepted input,
 * showing which command fields each verb fills and how spacing, comments and line endings are
 * treated. The last runs a table of bad scripts and looks for an expected fragment in each
 * message. The file name passed in serves here as the label that prefixes error messages.
 */
#include "app/game/GameScript.h"

#include <gtest/gtest.h>

namespace {

using Tarn::ParseGameScript;
using Op = Tarn::ScriptCommand::Op;

TEST(GameScriptParse, ReadsEveryCommandAndSkipsCommentsAndBlankLines) {
    std::string error;
    auto s = ParseGameScript("# a session\n\ntap-bar 2\npress btnNext   # comment\r\nwait 1.5\n"
                             "screenshot out/win.png\nexpect-screen lose\n",
                             "s.txt", error);
    ASSERT_TRUE(s) << error;
    // Fatal on a wrong count, because the checks below index into the list.
    ASSERT_EQ(s->commands.size(), 5u);
    EXPECT_EQ(s->commands[0].op, Op::TapBar);
    EXPECT_EQ(s->commands[0].bar, 2);
    EXPECT_EQ(s->commands[0].line, 3);
    EXPECT_EQ(s->commands[1].name, "btnNext");
    EXPECT_DOUBLE_EQ(s->commands[2].seconds, 1.5);
    EXPECT_EQ(s->commands[3].name, "out/win.png");
    EXPECT_EQ(s->commands[4].screen, Tarn::ScriptScreen::Lose);
    EXPECT_EQ(s->commands[4].line, 7);

    // Words after the object name are joined by single spaces, so "Level   3" with three spaces is
    // stored as "Level 3".
    s = ParseGameScript("expect-ad rewarded\nexpect-text txtUndoCount 2\nexpect-text txtLevel  Level   3\n", "s.txt", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->commands.size(), 3u);
    EXPECT_EQ(s->commands[0].op, Op::ExpectAd);
    EXPECT_EQ(s->commands[0].name, "rewarded");
    EXPECT_EQ(s->commands[1].op, Op::ExpectText);
    EXPECT_EQ(s->commands[1].name, "txtUndoCount");
    EXPECT_EQ(s->commands[1].value, "2");
    EXPECT_EQ(s->commands[1].text, "expect-text txtUndoCount 2");
    EXPECT_EQ(s->commands[2].value, "Level 3") << "the text is the rest of the line";

    // The bar field serves several verbs: the optional over-bar number of press, the bar a drag
    // starts with, and the bar whose state is expected. The name field likewise holds a button for
    // drag-bar but the word open or shut for expect-bar.
    s = ParseGameScript("press btnDone over-bar 3\ndrag-bar 2 btnSettings\nexpect-bar 1 shut\nexpect-bar 4 open\n", "s.txt",
                        error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->commands.size(), 4u);
    EXPECT_EQ(s->commands[0].op, Op::Press);
    EXPECT_EQ(s->commands[0].bar, 3);
    EXPECT_EQ(s->commands[0].text, "press btnDone over-bar 3");
    EXPECT_EQ(s->commands[1].op, Op::DragBar);
    EXPECT_EQ(s->commands[1].bar, 2);
    EXPECT_EQ(s->commands[1].name, "btnSettings");
    EXPECT_EQ(s->commands[2].op, Op::ExpectBar);
    EXPECT_EQ(s->commands[2].name, "shut");
    EXPECT_EQ(s->commands[3].bar, 4);
    EXPECT_EQ(s->commands[3].name, "open");
}

TEST(GameScriptParse, ConsoleRunTakesTheRestOfTheLineAndAnInput) {
    std::string error;
    // With an equals sign the line splits into entry and input, both trimmed: "Set  Level = 7"
    // gives the name "Set Level" and the input "7". Without one, the whole rest is the name and
    // the input stays unset, which is distinct from an empty input.
    auto s = ParseGameScript("console open\nconsole run Set  Level = 7\nconsole run RESET Player Data!!!!!\n", "s.txt", error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->commands.size(), 3u);
    EXPECT_EQ(s->commands[0].action, "open");
    EXPECT_EQ(s->commands[1].name, "Set Level");
    EXPECT_EQ(s->commands[1].input, std::optional<std::string>("7"));
    EXPECT_EQ(s->commands[2].name, "RESET Player Data!!!!!");
    EXPECT_FALSE(s->commands[2].input);
}

TEST(GameScriptParse, BadLinesNameFileLineAndToken) {
    // The message is a fragment to be found inside the error, so only some rows spell out the file
    // and line prefix. The nan row matters because NaN compares false with every bound, so a plain
    // "below 0 or above 86400" check would let it through.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"wait 1\ntapbar 1\n", "s.txt:2: unknown command 'tapbar'"},
        {"tap-bar x", "s.txt:1: 'tap-bar' needs a bar number (1, 2, ...), got 'x'"},
        {"tap-bar 0", "got '0'"},
        {"tap-bar", "s.txt:1: 'tap-bar' needs a bar number"},
        {"wait -1", "'wait' needs a number of seconds (0 to 86400), got '-1'"},
        {"wait nan", "got 'nan'"},
        {"press", "'press' needs a button name"},
        {"press btnDone over-bar", "'press btnDone over-bar' needs a bar number"},
        {"press btnDone over-bar 1 2", "unexpected '2' after 'press btnDone over-bar 1'"},
        {"press btnDone twice", "unexpected 'twice' after 'press btnDone'"},
        {"drag-bar btnSettings", "'drag-bar' needs a bar number and a button name"},
        {"expect-bar 1 ajar", "'expect-bar' needs a bar number and open or shut"},
        {"\n\nexpect-screen won", "s.txt:3: 'expect-screen' needs playing, win or lose, got 'won'"},
        {"wait 1 2", "s.txt:1: unexpected '2' after 'wait 1'"},
        {"screenshot", "'screenshot' needs a file path"},
        {"expect-ad popup", "s.txt:1: 'expect-ad' needs interstitial, rewarded, none, banner, no-banner, consent or no-consent, got 'popup'"},
        {"expect-text txtUndoCount", "'expect-text' needs a text object's name and the text"},
        {"console", "'console' needs open, close or run"},
        {"console run", "'console run' needs the entry's text"},
        {"console open now", "unexpected 'now' after 'console open'"},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so text left by an earlier failure cannot satisfy a later one.
        std::string error;
        EXPECT_FALSE(ParseGameScript(c.text, "s.txt", error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        // Each error must stay on a single line, even when the script has several.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
