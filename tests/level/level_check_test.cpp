// What the tools refuse: level data the game cannot play (one check for the game, tarn-sim and
// tarn-level), floor keys the checker cannot decide, and levels whose crowd-list order and node
// order would join different crowds first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "LevelTestUtil.h"
#include "level/AssetLoader.h"
#include "level/LevelCheck.h"
#include "level/source/LevelSource.h"

using namespace Tarn;
using namespace Tarn::LevelSource;

namespace {

const std::filesystem::path kLevels = std::filesystem::path(TARN_SOURCE_DIR) / "assets" / "levels";

// Parses and converts the source again on each call, so the JSON returned is the caller's own to
// change. The level name comes without its .tarn extension.
Json ShippedData(const std::string& level) { return Convert(ParseFile((kLevels / (level + ".tarn")).string())); }

// One change to the shipped L31 level data, and the field the check must name.
struct DataCase {
    const char* what;
    std::function<void(Json&)> change;
    // Full path of the field as the message gives it. A rule about the whole level, such as the
    // human total, names rootLevelObj itself.
    const char* path;
};

TEST(LevelCheck, RefusesLevelDataTheGameCannotPlayNamingTheField) {
    // In the converted layout childs[0] holds the floor, childs[1] the crowds and childs[2] the
    // plug doors, so this reaches the first crowd. The cases index by position and depend on that
    // order.
    auto crowd = [](Json& j) -> Json& { return j["rootLevelObj"]["childs"][1]["childs"][0]["crowdData"]; };
    // The count of 60 is refused for the total, not for the crowd: the level then has 61 humans,
    // so the error sits on the root. In the NUL case the explicit length 5 keeps the zero byte and
    // the x after it; without it the name would end at L31.
    const std::vector<DataCase> cases = {
        {"a million humans", [&](Json& j) { crowd(j)["numberHuman"] = 1000000; }, "rootLevelObj.childs[1].childs[0].crowdData.numberHuman"},
        {"a negative count", [&](Json& j) { crowd(j)["numberHuman"] = -3; }, "rootLevelObj.childs[1].childs[0].crowdData.numberHuman"},
        {"a count of 1e300", [&](Json& j) { crowd(j)["numberHuman"] = 1e300; }, "rootLevelObj.childs[1].childs[0].crowdData.numberHuman"},
        {"a count of 2.5", [&](Json& j) { crowd(j)["numberHuman"] = 2.5; }, "rootLevelObj.childs[1].childs[0].crowdData.numberHuman"},
        {"a crowd of none", [&](Json& j) { crowd(j)["numberHuman"] = 0; }, "rootLevelObj.childs[1].childs[0].crowdData.numberHuman"},
        {"colour 7", [&](Json& j) { crowd(j)["colorHumanGroup"] = 7; }, "rootLevelObj.childs[1].childs[0].crowdData.colorHumanGroup"},
        {"61 humans in all", [&](Json& j) { crowd(j)["numberHuman"] = 60; }, "rootLevelObj"},
        {"a NUL in the name", [](Json& j) { j["rootLevelObj"]["name"] = std::string("L31\0x", 5); }, "rootLevelObj.name"},
        {"a plug door 1e9 long",
         [](Json& j) { j["rootLevelObj"]["childs"][2]["childs"][0]["transData"]["scale"]["x"] = 1e9; },
         "rootLevelObj.childs[2].childs[0].transData.scale.x"},
        {"a crowd off the floor",
         [&](Json& j) { j["rootLevelObj"]["childs"][1]["childs"][0]["transData"]["position"]["x"] = 40; },
         "rootLevelObj.childs[1].childs[0].transData.position"},
        {"a floor wider than the walkable surface",
         [](Json& j) { j["rootLevelObj"]["childs"][0]["childs"][0]["childs"][0]["transData"]["scale"]["x"] = 500; },
         "rootLevelObj.childs[0].childs[0].childs[0].transData.scale"},
    };
    Json base = ShippedData("L31_KeyOnTheFloor");
    {
        // The unchanged data has to pass first, or a refusal below could come from the base and
        // not from the change.
        LevelDataAsset ok;
        std::vector<std::string> errors;
        ASSERT_TRUE(LevelCheck::ReadLevel(base, "L31.json", ok, errors)) << errors.front();
    }
    for (const DataCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case keeps one change from leaking into the next.
        Json j = base;
        c.change(j);
        LevelDataAsset level;
        level.rootLevelObj.name = "untouched";
        std::vector<std::string> errors;
        EXPECT_FALSE(LevelCheck::ReadLevel(j, "bad.json", level, errors));
        ASSERT_FALSE(errors.empty());
        // Searching backwards from position 0 tests for a prefix. The colon after the path makes
        // the match exact: a message about rootLevelObj.name does not satisfy a case that expects
        // rootLevelObj.
        EXPECT_EQ(errors.front().rfind(std::string("bad.json: ") + c.path + ": ", 0), 0u) << errors.front();
        EXPECT_EQ(errors.front().find('\0'), std::string::npos);
        EXPECT_EQ(level.rootLevelObj.name, "untouched");  // nothing of a refused file is kept
    }
}

// The 16000 levels are far past the 32 named in the message. A reader that called itself for each
// level could run out of stack before reporting anything.
TEST(LevelCheck, DeepNestingIsRefusedWithoutRecursion) {
    std::string text;
    for (int i = 0; i < 16000; ++i) text += R"({"name": "x", "childs": [)";
    text += "{}";
    for (int i = 0; i < 16000; ++i) text += "]}";
    Json j = Json::object();
    j["rootLevelObj"] = Json::parse(text);
    LevelDataAsset level;
    std::vector<std::string> errors;
    EXPECT_FALSE(LevelCheck::ReadLevel(j, "deep.json", level, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("nested more than 32 deep"), std::string::npos);
}

TEST(LevelCheck, ControlBytesNeverReachAMessageRaw) {
    // The length 9 counts the NUL in the middle, which must come out as \x00, while the printable
    // [31m stays as it is.
    EXPECT_EQ(LevelCheck::Escape(std::string("a\0b\x1b[31m\x7f", 9)), "a\\x00b\\x1b[31m\\x7f");
    // The ESC byte sits in the source text and \x01 in the file name below; either could reach the
    // message, so both are checked.
    std::string text = "name: T\x1b\nsolution: 1\nminimal: no\n";
    try {
        Parse(text, "ctl\x01.tarn");
        FAIL() << "accepted";
    } catch (const SourceError& e) {
        const std::string what = e.what();
        EXPECT_EQ(what.find('\x1b'), std::string::npos) << what;
        EXPECT_EQ(what.find('\x01'), std::string::npos) << what;
        EXPECT_NE(what.find("ctl\\x01.tarn:1:"), std::string::npos) << what;
    }
}

TEST(LevelCheck, JsonInputErrorsNameFieldsAndKeepCrowdLetters) {
    leveltest::TempDir dir;
    Json j = ShippedData("L31_KeyOnTheFloor");
    j["rootLevelObj"]["childs"][1]["childs"][1]["crowdData"]["nodeID"] = 5;
    const std::string bad = (dir.path / "bad.json").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // LoadLevel opens it.
    std::ofstream(bad) << j.dump();
    try {
        LoadLevel(bad, false);
        FAIL() << "accepted";
    } catch (const SourceError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(bad + ": rootLevelObj: ", 0), 0u) << e.what();  // no line:col of a rebuilt map
    }
    const std::string good = (dir.path / "good.json").string();
    std::ofstream(good) << ShippedData("L31_KeyOnTheFloor").dump();
    Level read = LoadLevel(good, false), source = ParseFile((kLevels / "L31_KeyOnTheFloor.tarn").string());
    ASSERT_EQ(read.crowds.size(), source.crowds.size());
    for (size_t i = 0; i < read.crowds.size(); ++i) EXPECT_EQ(read.crowds[i].letter, source.crowds[i].letter);
}

// Sources the checker refuses, and where.
struct SourceCase {
    const char* what;
    std::string text;
    const char* message;
    int line, col;
};

// Builds a level whose floor key for crowd B, the 'b', lies at a zero-based map cell. Five lines
// come before the map, so row r is source line r + 6 and column c is col c + 1: KeyLevel(5, 9)
// must be reported at 11:10. The key overwrites its cell without a bounds check, so pick one that
// holds a '.'.
std::string KeyLevel(int keyRow, int keyCol, int green = 3) {
    std::vector<std::string> rows = {
        "#####################", "#...#.....#.....#...#", "#...#.....#.....#...#", "#.G.1.....2..A..3.B.#",
        "#...#.....#.....#...#", "#...#.....#.....#...#", "#####################"};
    rows[static_cast<size_t>(keyRow)][static_cast<size_t>(keyCol)] = 'b';
    std::string text = "name: T_Key\nsolution: 1 3\nminimal: no\n\nmap:\n";
    for (const auto& r : rows) text += r + "\n";
    // Bar 2 starts open, so opening bar 1 gives green a way through the middle room to A. Bar 3 is
    // locked and keeps B apart until its key is taken.
    return text + "\nbar 1: slide north 1\nbar 2: slide north 1 open\nbar 3: slide north 1 locked\ncrowd G: green " +
           std::to_string(green) + "\ncrowd A: red 2\ncrowd B: red 4\n";
}

TEST(LevelCheck, RefusesSourcesTheCheckerCannotDecideOrTheGameCannotHold) {
    // The crowds add up to 40 + 21 = 61 humans, and the error is expected at crowd A, whose line
    // brings the total there.
    const std::string big = R"(name: T_Big
solution: 1
minimal: no

map:
#################
#.......#.......#
#.......#.......#
#.......#.......#
#...G...1...A...#
#.......#.......#
#.......#.......#
#.......#.......#
#################

bar 1: slide north 1
crowd G: green 40
crowd A: red 21
)";
    // The key cases share one map and differ in where the key lies. The doorway case also raises
    // green to 6, so that its humans cover the key's cell at the start.
    const std::vector<SourceCase> cases = {
        {"a key in a corner of a room the runners cross", KeyLevel(5, 9), "lies in open floor", 11, 10},
        {"a key in the end crowd's room away from the door", KeyLevel(1, 15), "lies in open floor", 7, 16},
        {"a key in green's own start room", KeyLevel(4, 2), "lies in open floor", 10, 3},
        {"a key in open floor on the runners' way", KeyLevel(3, 7), "lies in open floor", 9, 8},
        {"a doorway key where green humans stand", KeyLevel(3, 3, 6), "stand at the start", 9, 4},
        {"more humans than a crowd holds", big, "the level has 61 humans", 18, 1},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseAndCheck(c.text, "case.tarn");
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const SourceError& e) {
            EXPECT_NE(e.message.find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(e.line, c.line) << e.what();
            EXPECT_EQ(e.col, c.col) << e.what();
        }
    }
    // A key in the doorway the runners take is decided: it opens bar 3.
    EXPECT_NO_THROW(ParseAndCheck(KeyLevel(3, 11), "doorway.tarn"));
}

// One bar opens onto three rooms at once: the game joins B and A first (list order), the solver
// G and A (node order).
TEST(LevelCheck, GraphRefusesALevelWhoseListAndNodeOrderJoinDifferentCrowds) {
    // The bar covers columns 4 to 6 of its row. Above it is G's room; below it, column 4 touches
    // A's room, column 5 the wall and column 6 B's room. The crowds are declared B, A, G, while
    // node order is G, A, B.
    const std::string text = R"(name: T_Order
solution: 1
minimal: no

map:
#############
#...........#
#.....G.....#
#...........#
####111######
#....#......#
#.A..#...B..#
#....#......#
#############

bar 1: slide east 3
crowd B: red 2
crowd A: red 1
crowd G: green 3
)";
    Level l = Parse(text, "order.tarn");
    GraphExport g = ExportGraph(l);
    ASSERT_FALSE(g.ok());
    bool named = false;
    // Other problems may be listed as well, so one that names the move and both crowds is enough.
    for (const auto& p : g.problems) named = named || p.find("after the moves 1 the game joins crowds B and A") != std::string::npos;
    EXPECT_TRUE(named) << g.problems.front();
    // Declared in node order, the same map is fine for the graph.
    std::string inNodeOrder = text;
    // The search text must match the crowd lines above exactly: if they change, find returns npos
    // and replace throws out_of_range.
    inNodeOrder.replace(inNodeOrder.find("crowd B: red 2\ncrowd A: red 1\ncrowd G: green 3\n"), 46,
                        "crowd G: green 3\ncrowd A: red 1\ncrowd B: red 2\n");
    Level ordered = Parse(inNodeOrder, "ordered.tarn");
    for (const auto& p : ExportGraph(ordered).problems) EXPECT_EQ(p.find("node order"), std::string::npos) << p;
}

}  // namespace
