// The level graph export: nodes, edges and pins derived from the map, the reasons a level cannot
// be expressed, level data read back into the map, and the solver agreeing with the rules checker.
#include <gtest/gtest.h>

#include <filesystem>

#include "LevelTestUtil.h"
#include "level/source/LevelSource.h"
#include "procedural/ProceduralLevel.h"
#include "procedural/ProceduralTemplate.h"

using namespace Tarn;
using namespace Tarn::LevelSource;

namespace {

const std::string kFixtures = std::string(TARN_SOURCE_DIR) + "/tests/level/fixtures/";

const std::string kBase = R"(name: T_Base
solution: 1
minimal: no

map:
#############
#...#...#...#
#.G.1.A.2.B.#
#...#...#...#
#############

bar 1: slide north 1
bar 2: slide north 1
crowd G: green 5
crowd A: red 1
crowd B: red 3
)";

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    auto p = s.find(from);
    EXPECT_NE(p, std::string::npos) << from;
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// Solves an exported template with the generator's solver.
void Solve(const Json& templ, ProceduralLevel& p) {
    LoadProceduralTemplate(nlohmann::json::parse(templ.dump()), p);
    EXPECT_FALSE(p.ValidateForSolve()) << *p.ValidateForSolve();
    p.StartFindSolution();
}

}  // namespace

TEST(LevelGraphExport, SharedPassagesJunctionBarsAndStartOpenBars) {
    Level l = ParseFile(kFixtures + "graph_shared.tarn");
    GraphExport g = ExportGraph(l);
    ASSERT_TRUE(g.ok()) << g.problems[0];
    const Json& t = g.templ;
    // Rooms: west, middle, east, and the south room whose halves share an open doorway (one node).
    EXPECT_EQ(l.regionCount, 4);
    EXPECT_EQ(t["dataGraph"]["listNode"].size(), 4u);
    // Bar 1 stands where three rooms meet: one pin opening three edges; bar 2 starts open, so its
    // edge is open in position A.
    EXPECT_EQ(t["dataGraph"]["listEdge"].dump(), R"([{"x":1,"y":2},{"x":1,"y":4},{"x":2,"y":4},{"x":2,"y":3}])");
    EXPECT_EQ(t["dataGraph"]["listPinA"].dump(), R"([{"x":0,"y":0,"z":0},{"x":4,"y":0,"z":0}])");
    EXPECT_EQ(t["dataGraph"]["listPinB"].dump(), R"([{"x":1,"y":2,"z":3},{"x":0,"y":0,"z":0}])");
    EXPECT_EQ(t["levelNumberInRoom"].dump(), "[-2,-3,0,6]");
    EXPECT_EQ(t["listRoom"].dump(), "[1,2,4]");
    // The crowds' nodeIDs (what the converter writes) index that list.
    for (const Crowd& c : l.crowds) {
        int v = t["levelNumberInRoom"][c.nodeID - 1];
        EXPECT_EQ(v, c.color == ColorHuman::Green ? c.count : -c.count) << c.letter;
        EXPECT_GE(int(t["dataGraph"]["listNode"][c.nodeID - 1]), c.count);
    }
    // Opening bar 1 joins the two reds first (node order); the solver and the checker agree.
    ProceduralLevel p;
    Solve(t, p);
    EXPECT_EQ(p.minSolution, "[1,2]");
    EXPECT_EQ(ShortestWin(l, 3), 2);
}

TEST(LevelGraphExport, InexpressibleLevelsSayWhy) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"grey", Replace(kBase, "crowd B: red 3", "crowd B: grey 3"), "crowd B is grey"},
        {"key", Replace(kBase, "crowd A: red 1", "crowd A: red 1 key"), "crowd A carries a key"},
        {"road key", Replace(kBase, "#...#...#...#\n#####", "#...#...#..b#\n#####"), "the key of crowd B lies on the map"},
        {"lock", Replace(kBase, "bar 2: slide north 1", "bar 2: slide north 1 locked"), "bar 2 is locked"},
        {"open at start", Replace(kBase, "bar 2: slide north 1", "bar 2: slide north 1 open"),
         "crowds A and B are connected at the start"},
        {"one room", Replace(Replace(kBase, "#.G.1.A.2.B.#", "#.G.1A..2.B.#"), "#...#...#...#\n#####", "#...#.C.#...#\n#####") +
                         "crowd C: red 1\n",
         "crowds A and C stand in one room"},
        {"two bars in one corridor",
         Replace(Replace(Replace(kBase, "#.G.1.A.2.B.#", "#.G.13A.2.B.#"), "#...#...#...#\n#.G", "#...##..#...#\n#.G"),
                 "#...#...#...#\n#####", "#...##..#...#\n#####") + "bar 3: slide north 1\n",
         "a passage needs several bars"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Level l;
        ASSERT_NO_THROW(l = Parse(c.text, "t.tarn"));
        GraphExport g = ExportGraph(l);
        ASSERT_FALSE(g.ok());
        bool found = false;
        for (auto& p : g.problems) found |= p.find(c.reason) != std::string::npos;
        EXPECT_TRUE(found) << g.problems[0];
    }
    EXPECT_TRUE(ExportGraph(Parse(kBase, "t.tarn")).ok());
}

TEST(LevelGraphExport, ShippedLevelsReadBackFromLevelDataAndTheSolverAgreesWithTheChecker) {
    auto files = leveltest::Files(std::filesystem::path(TARN_SOURCE_DIR) / "assets" / "levels", ".tarn");
    ASSERT_GE(files.size(), 20u);
    int expressible = 0;
    for (auto& f : files) {
        SCOPED_TRACE(f.string());
        Level l = ParseFile(f.string());
        // Level data read back gives the same map, bars and crowds (crowd letters become A, B, ...).
        Level back = FromLevelData(Convert(l), "data.json");
        ASSERT_EQ(back.rows.size(), l.rows.size());
        for (size_t r = 0; r < l.rows.size(); ++r)
            for (size_t c = 0; c < l.rows[r].size(); ++c) {
                char a = l.rows[r][c], b = back.rows[r][c];
                if (std::isalpha(static_cast<unsigned char>(a))) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(b)));
                else EXPECT_EQ(a, b) << "row " << r << " col " << c;
            }
        ASSERT_EQ(back.bars.size(), l.bars.size());
        for (size_t i = 0; i < l.bars.size(); ++i) {
            EXPECT_EQ(back.bars[i].cells, l.bars[i].cells);
            EXPECT_EQ(back.bars[i].dir, l.bars[i].dir);
            EXPECT_EQ(back.bars[i].travel, l.bars[i].travel);
            EXPECT_EQ(back.bars[i].startOpen, l.bars[i].startOpen);
            EXPECT_EQ(back.bars[i].locked, l.bars[i].locked);
        }
        ASSERT_EQ(back.crowds.size(), l.crowds.size());
        for (size_t i = 0; i < l.crowds.size(); ++i) {
            EXPECT_EQ(back.crowds[i].cell, l.crowds[i].cell);
            EXPECT_EQ(back.crowds[i].color, l.crowds[i].color);
            EXPECT_EQ(back.crowds[i].count, l.crowds[i].count);
            EXPECT_EQ(back.crowds[i].keyInside, l.crowds[i].keyInside);
            EXPECT_EQ(back.crowds[i].roadKey, l.crowds[i].roadKey);
            EXPECT_EQ(back.crowds[i].nodeID, l.crowds[i].nodeID);
        }
        EXPECT_EQ(ExportGraph(back).templ, ExportGraph(l).templ);

        GraphExport g = ExportGraph(l);
        if (!g.ok()) continue;
        ++expressible;
        ProceduralLevel p;
        Solve(g.templ, p);
        // ParseFile has already checked that nothing shorter than a minimal solution wins.
        auto shortest = l.minimal ? std::optional<int>(static_cast<int>(l.solution.size()))
                                  : ShortestWin(l, static_cast<int>(l.solution.size()));
        ASSERT_TRUE(shortest);
        EXPECT_EQ(p.minSolutionStep, *shortest) << "solver " << p.minSolution;
    }
    EXPECT_GE(expressible, 5);
}

TEST(LevelGraphExport, LevelDataNotInTheConverterLayoutIsRefused) {
    LevelDataAsset empty;
    empty.rootLevelObj.name = "X";
    EXPECT_THROW(FromLevelData(empty, "x.json"), SourceError);
    // A crowd whose nodeID is not its room's number would get the wrong crowd-number list entry.
    LevelDataAsset a = Convert(Parse(kBase, "t.tarn"));
    (*(*a.rootLevelObj.childs)[1].childs)[0].crowdData.nodeID = 3;
    try {
        FromLevelData(a, "x.json");
        ADD_FAILURE() << "accepted";
    } catch (const SourceError& e) {
        EXPECT_NE(std::string(e.what()).find("nodeID 3"), std::string::npos) << e.what();
    }
}
