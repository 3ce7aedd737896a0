// The developer console's entry list: registration order, replacement by name, running with an
// argument, and bad input refused with nothing lost.
#include <stdexcept>

#include "dispatcher_support.h"
#include "framework/ConsoleEntries.h"

using namespace fwtest;
using Tarn::ConsoleArgument;
using Tarn::ConsoleEntries;
using Tarn::ConsoleEntry;

namespace {

using ConsoleEntriesTest = Fixture;

// Flattens the list to its names in stored order, so one comparison catches a missing, extra or
// misplaced entry.
std::vector<std::string> Names(const ConsoleEntries& list) {
    std::vector<std::string> out;
    for (const ConsoleEntry& e : list.entries()) out.push_back(e.name);
    return out;
}

// Builds a choice entry whose action appends its argument to got. The action keeps only the
// pointer, so got must live as long as the entry can still be run. Options and selected are not
// checked here, which lets the tests below build entries that Add has to refuse.
ConsoleEntry Choice(std::string name, std::vector<std::string> options, int selected, std::vector<std::string>* got) {
    ConsoleEntry e;
    e.name = std::move(name);
    e.group = "AB test";
    e.argument = ConsoleArgument::Choice;
    e.options = std::move(options);
    e.selected = selected;
    e.action = [got](const std::string& a) { got->push_back(a); };
    return e;
}

TEST_F(ConsoleEntriesTest, ListsInOrderAndASecondRegistrationReplacesAndMovesToTheEnd) {
    ConsoleEntries& list = ConsoleEntries::Shared();
    EXPECT_EQ(&list, &ConsoleEntries::Shared());  // one list for the whole program
    std::vector<std::string> ran;
    list.Add("Toggle NoAds", "Ads", [&](const std::string&) { ran.push_back("old"); }, "ads on or off");
    list.Add("Show FPS", "Engine", [&](const std::string&) { ran.push_back("fps"); });
    list.Add("Set Level", "Game", [&](const std::string&) {});
    // Taken just before the replacing Add, so the later comparison shows that a replacement alone
    // raises the revision.
    const auto before = list.revision();
    list.Add("Toggle NoAds", "Ads", [&](const std::string&) { ran.push_back("new"); });

    EXPECT_EQ(Names(list), (std::vector<std::string>{"Show FPS", "Set Level", "Toggle NoAds"}));
    EXPECT_GT(list.revision(), before);
    EXPECT_EQ(list.Find("Toggle NoAds")->help, "");  // the old entry is gone, not merged
    // Groups follow the order of the entries: "Ads" came first until its only entry moved to the
    // end.
    EXPECT_EQ(list.Groups(), (std::vector<std::string>{"Engine", "Game", "Ads"}));
    EXPECT_TRUE(list.Run("Toggle NoAds"));
    EXPECT_EQ(ran, (std::vector<std::string>{"new"}));

    EXPECT_TRUE(list.Remove("Show FPS"));
    EXPECT_FALSE(list.Remove("Show FPS"));
    EXPECT_EQ(list.Find("Show FPS"), nullptr);
    EXPECT_FALSE(list.Run("Show FPS"));
    // The failed Remove and Find above use the same name, so a count of exactly one shows that
    // only Run logs a missing entry.
    EXPECT_EQ(log.Count("No console entry \"Show FPS\""), 1);
    EXPECT_EQ(ran.size(), 1u);

    Tarn::Pool::ClearAll();  // a fresh run of the program starts empty
    EXPECT_TRUE(ConsoleEntries::Shared().entries().empty());
}

TEST_F(ConsoleEntriesTest, RunPassesTheArgumentAndRemembersIt) {
    ConsoleEntries& list = ConsoleEntries::Shared();
    std::string typed;
    ConsoleEntry text;
    text.name = "Time Scale";
    text.argument = ConsoleArgument::Text;
    text.input = "2";
    text.action = [&](const std::string& a) { typed = a; };
    ASSERT_TRUE(list.Add(text));
    EXPECT_EQ(list.Find("Time Scale")->input, "2");
    EXPECT_TRUE(list.Run("Time Scale", "0.5"));
    EXPECT_EQ(typed, "0.5");
    EXPECT_EQ(list.Find("Time Scale")->input, "0.5");

    std::vector<std::string> chosen;
    ASSERT_TRUE(list.Add(Choice("AB_20210113", {"Off", "On"}, 1, &chosen)));
    // A choice is run with the index as text, not with the option's label. "0" picks "Off", and
    // the action receives "0" as well.
    EXPECT_TRUE(list.Run("AB_20210113", "0"));
    EXPECT_EQ(list.Find("AB_20210113")->selected, 0);
    // With two options only 0 and 1 are valid. These are one past the end, below zero, no digits,
    // a number with text behind it, and no number. Reading "1x" leniently would give 1 and change
    // selected, which stands at 0 from the run above.
    for (const char* bad : {"2", "-1", "", "1x", "one"}) {
        EXPECT_FALSE(list.Run("AB_20210113", bad)) << bad;
        EXPECT_EQ(list.Find("AB_20210113")->selected, 0) << bad;
    }
    // Still one element, so a refused argument does not reach the action either.
    EXPECT_EQ(chosen, (std::vector<std::string>{"0"}));
}

TEST_F(ConsoleEntriesTest, BadEntriesAreRefusedAndAFailingActionIsLogged) {
    ConsoleEntries& list = ConsoleEntries::Shared();
    std::vector<std::string> got;
    list.Add("Keep", "", [](const std::string&) {});
    struct Case {
        ConsoleEntry entry;
        const char* line;
    };
    ConsoleEntry noAction;
    noAction.name = "Keep";  // would replace "Keep" if it were accepted
    // The first row lacks an action too, yet its message is about the name, so the name is checked
    // first. "Past" selects 2 where the valid indexes are 0 and 1.
    Case cases[] = {
        {{}, "Console entry \"\" refused: no name"},
        {noAction, "Console entry \"Keep\" refused: no action"},
        {Choice("Empty", {}, 0, &got), "Console entry \"Empty\" refused: a choice needs options and a selected one among them"},
        {Choice("Past", {"a", "b"}, 2, &got), "Console entry \"Past\" refused: a choice needs options and a selected one among them"},
    };
    for (Case& c : cases) {
        EXPECT_FALSE(list.Add(c.entry)) << c.line;
        EXPECT_EQ(log.Count(c.line), 1) << c.line;
    }
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Keep"}));

    // An action may remove its own entry and add others while it runs; one that throws is logged.
    list.Add("Once", "", [&](const std::string&) {
        // This removes the entry whose action is running, and the next line still uses the
        // captured list. Run therefore has to keep the action alive until it returns.
        list.Remove("Once");
        list.Add("Next", "", [](const std::string&) {});
    });
    EXPECT_TRUE(list.Run("Once"));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Keep", "Next"}));
    list.Add("Set Level", "", [](const std::string& a) { throw std::invalid_argument("not a level: " + a); });
    // The exception stops inside Run: it becomes a false result and a log line ending in the
    // exception's text, and the entry stays in the list.
    EXPECT_FALSE(list.Run("Set Level", "abc"));
    EXPECT_EQ(log.Count("Console entry \"Set Level\" failed: not a level: abc"), 1);
    EXPECT_NE(list.Find("Set Level"), nullptr);
}

}  // namespace
