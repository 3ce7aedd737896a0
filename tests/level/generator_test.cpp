// The level generator: its explorer's figures (by hand on a small level, and against the checker's
// exhaustive search on the shipped levels), whole levels in each band that parse, win and differ,
// the same levels for a seed whatever the thread count, and near-copies refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "level/generate/LevelGenerator.h"
#include "level/source/LevelSource.h"

using namespace Tarn;
using namespace Tarn::LevelSource;
using namespace Tarn::LevelGen;

namespace {

// Green 5 meets red 3 through bar 1 (then green 8 beats red 7 through bar 2); bar 2 first loses.
const std::string kTwoBars = R"(name: T_TwoBars
solution: 1 2
minimal: yes

map:
#############
#...#...#...#
#.R.1.G.2.B.#
#...#...#...#
#############

bar 1: slide north 1
bar 2: slide north 1
crowd R: red 3
crowd G: green 5
crowd B: red 7
)";

// The same level with the bars' numbers swapped and the map mirrored: the same decision tree and
// the same room graph.
const std::string kTwoBarsRenumbered = R"(name: T_TwoBarsRenumbered
solution: 2 1
minimal: yes

map:
#############
#...#...#...#
#.B.1.G.2.R.#
#...#...#...#
#############

bar 1: slide north 1
bar 2: slide north 1
crowd B: red 7
crowd G: green 5
crowd R: red 3
)";

std::vector<std::filesystem::path> ShippedSources() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(std::string(TARN_SOURCE_DIR) + "/assets/levels"))
        if (e.path().extension() == ".tarn") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(LevelExplorer, FiguresOfASmallLevelMatchTheHandCount) {
    const Figures f = Measure(Parse(kTwoBars, "two.tarn"));
    ASSERT_TRUE(f.solvable);
    EXPECT_FALSE(f.capped);
    EXPECT_EQ(f.shortest, 2);
    EXPECT_EQ(f.solution, (std::vector<int>{1, 2}));
    EXPECT_EQ(f.shortestWins, 1);
    EXPECT_EQ(f.firstMoves, 2);
    EXPECT_EQ(f.losingFirstMoves, 1);
    EXPECT_EQ(f.deadFirstMoves, 1);
    EXPECT_TRUE(f.canLose);
    EXPECT_TRUE(f.greedyWins);
    // After bar 1 no tap loses. Bar 2 wins at once; bar 1 again shuts green 8 in, and then one
    // tap in two is wasted before the next even chance: 19 taps give ten even chances.
    const double afterFirst = 1 - std::pow(0.5, 10);
    EXPECT_NEAR(f.pSafe20, afterFirst, 1e-12);
    EXPECT_NEAR(f.pRandom20, 0.5 * afterFirst, 1e-12);
}

TEST(LevelExplorer, RenumberedBarsKeepTheDecisionTreeAndRoomGraph) {
    const Level a = Parse(kTwoBars, "a.tarn"), b = Parse(kTwoBarsRenumbered, "b.tarn");
    EXPECT_EQ(Measure(a).treeHash, Measure(b).treeHash);
    EXPECT_EQ(RoomGraphHash(a), RoomGraphHash(b));
    // Another number is another room graph; here either bar can go first, another tree.
    std::string other = kTwoBars;
    other.replace(other.find("red 7"), 5, "red 2");
    const Level c = Parse(other, "c.tarn");
    EXPECT_NE(RoomGraphHash(a), RoomGraphHash(c));
    EXPECT_NE(Measure(a).treeHash, Measure(c).treeHash);
}

// The explorer plays by the checker's rules: on every shipped level small enough for the checker's
// exhaustive search, both find the same shortest length and the same number of shortest wins.
TEST(LevelExplorer, AgreesWithTheCheckerOnTheShippedLevels) {
    int compared = 0;
    for (const auto& path : ShippedSources()) {
        const Level level = LoadLevel(path.string(), false);
        const Figures f = Measure(level);
        ASSERT_FALSE(f.capped) << path;
        ASSERT_TRUE(f.solvable) << path;
        EXPECT_EQ(PlayFast(level, level.solution), PlayResult::Outcome::Win) << path;
        EXPECT_EQ(Play(level, f.solution).outcome, PlayResult::Outcome::Win) << path;
        if (std::pow(static_cast<double>(level.bars.size()), f.shortest) > 5000) continue;
        const SolveStats s = SolveLevel(level, f.shortest);
        EXPECT_EQ(static_cast<int>(s.first.size()), f.shortest) << path;
        EXPECT_EQ(s.wins, f.shortestWins) << path;
        ++compared;
    }
    EXPECT_GE(compared, 15);
}

TEST(LevelGenerator, EachBandGivesDistinctLevelsThatParseWinAndSitInTheBand) {
    for (Band band : {Band::Easy, Band::Medium, Band::Hard, Band::Expert}) {
        Options o;
        o.band = band;
        o.count = 3;
        o.seed = 7;
        o.threads = 4;
        const Result r = Generate(o);
        ASSERT_EQ(r.levels.size(), 3u) << BandName(band);
        EXPECT_EQ(r.disagreements, 0) << BandName(band);
        std::set<uint64_t> trees, rooms;
        for (const auto& g : r.levels) {
            SCOPED_TRACE(g.source);
            Level level;
            ASSERT_NO_THROW(level = Parse(g.source, g.name + ".tarn"));
            ASSERT_NO_THROW(CheckFloorKeys(level));
            EXPECT_EQ(level.name, g.name);
            EXPECT_TRUE(level.minimal);
            EXPECT_EQ(Play(level, level.solution).outcome, PlayResult::Outcome::Win);
            const Figures f = Measure(level, o.maxStates);
            EXPECT_TRUE(InBand(f, band));
            EXPECT_EQ(f.shortest, static_cast<int>(level.solution.size()));
            const BandRange range = RangeOf(band);
            EXPECT_GE(static_cast<int>(level.bars.size()), range.barsMin);
            EXPECT_LE(static_cast<int>(level.bars.size()), range.barsMax);
            EXPECT_LE(level.TotalHumans(), 60);
            EXPECT_TRUE(trees.insert(f.treeHash).second) << "a decision tree repeats";
            EXPECT_TRUE(rooms.insert(RoomGraphHash(level)).second) << "a room graph repeats";
        }
    }
}

TEST(LevelGenerator, ASeedGivesTheSameLevelsWhateverTheThreadCount) {
    Options o;
    o.band = Band::Medium;
    o.count = 4;
    o.seed = 11;
    o.threads = 1;
    const Result one = Generate(o);
    o.threads = 6;
    const Result six = Generate(o);
    ASSERT_EQ(one.levels.size(), 4u);
    ASSERT_EQ(six.levels.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(one.levels[i].source, six.levels[i].source);
    EXPECT_EQ(one.attempts, six.attempts);
    o.seed = 12;
    EXPECT_NE(Generate(o).levels[0].source, one.levels[0].source);
}

TEST(LevelGenerator, NearCopiesOfGivenLevelsAreRefused) {
    Options o;
    o.band = Band::Easy;
    o.count = 2;
    o.seed = 3;
    o.threads = 2;
    const Result first = Generate(o);
    ASSERT_EQ(first.levels.size(), 2u);
    // The same run told to avoid what it made: neither level comes back, nor one with their keys.
    for (const auto& g : first.levels) o.against.push_back(Parse(g.source, g.name + ".tarn"));
    const Result again = Generate(o);
    ASSERT_EQ(again.levels.size(), 2u);
    EXPECT_GE(again.copies, 2);
    for (const auto& g : again.levels)
        for (const auto& before : first.levels) {
            EXPECT_NE(g.figures.treeHash, before.figures.treeHash);
            EXPECT_NE(g.roomHash, before.roomHash);
        }
}

TEST(LevelGenerator, NamesBandsAndMechanics) {
    EXPECT_EQ(BandNamed("hard"), Band::Hard);
    EXPECT_FALSE(BandNamed("insane"));
    EXPECT_EQ(MechanicsNamed("plain"), 0u);
    EXPECT_EQ(MechanicsNamed("grey,key"), kGrey | kCarriedKey);
    EXPECT_EQ(MechanicsNamed("all"), static_cast<unsigned>(kAllMechanics));
    EXPECT_FALSE(MechanicsNamed("grey,lava"));
}

// Plain levels use none of the other mechanics, so the level graph expresses them.
TEST(LevelGenerator, PlainLevelsExportAsALevelGraph) {
    Options o;
    o.band = Band::Medium;
    o.count = 3;
    o.seed = 5;
    o.threads = 4;
    o.mechanics = 0;
    const Result r = Generate(o);
    ASSERT_EQ(r.levels.size(), 3u);
    for (const auto& g : r.levels) {
        const Level level = Parse(g.source, g.name + ".tarn");
        for (const auto& c : level.crowds) {
            EXPECT_NE(c.color, ColorHuman::Gray) << g.source;
            EXPECT_FALSE(c.keyInside || c.roadKey) << g.source;
        }
        for (const auto& b : level.bars) EXPECT_FALSE(b.locked || b.startOpen) << g.source;
        const GraphExport e = ExportGraph(level);
        EXPECT_TRUE(e.ok()) << g.source << (e.problems.empty() ? "" : e.problems[0]);
        EXPECT_FALSE(OrderClash(level)) << g.source;
    }
}
