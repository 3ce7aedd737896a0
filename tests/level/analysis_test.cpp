// The level analyzer's figures on small levels, counted by hand from their positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "level/source/LevelAnalysis.h"
#include "level/source/LevelSource.h"
#include "level/source/PlaySim.h"

namespace {

using namespace Tarn::LevelSource;

Level Source(const std::string& map, const std::string& lines) {
    return Parse("name: T\nsolution: 1\nminimal: no\nmap:\n" + map + "\n" + lines, "t.tarn");
}

// Green 3 between red 2 (bar 1) and red 4 (bar 2). Bar 2 first loses at once; bar 1 then bar 2
// wins. Positions: start, after 1, after 1 1, after 1 1 2 (both closed/opened with green 5),
// the loss and the win. From green 5 the bars close and open in a cycle of four; a win is one tap
// away from two of them, so with t taps left the chance x(t) = 1/2 + x(t-2)/2 from there.
const char* kRow = "#############\n#...#...#...#\n#.B.1.G.2.C.#\n#...#...#...#\n#############\n";

TEST(LevelAnalysis, TwoRedsEitherSide) {
    Analysis a = Analyze(Source(kRow, "bar 1: slide north 1\nbar 2: slide north 1\n"
                                      "crowd G: green 3\ncrowd B: red 2\ncrowd C: red 4\n"));
    ASSERT_TRUE(a.complete);
    EXPECT_EQ(a.states, 6u);
    EXPECT_EQ(a.moves, 8u);
    EXPECT_EQ(a.shortest, 2);
    EXPECT_EQ(a.shortestWins, 1u);
    // Nothing wins in three; in four: 1 1 1 2 and 1 1 2 1.
    EXPECT_EQ(a.winsByLength, (std::array<uint64_t, 3>{1, 0, 2}));
    EXPECT_EQ(a.wins, (std::vector<std::vector<int>>{{1, 2}}));
    EXPECT_EQ(a.deadFirstMoves, std::vector<int>{2});
    EXPECT_EQ(a.losingFirstMoves, std::vector<int>{2});
    // x(19) = 1 - 2^-10; the random player picks bar 1 first half the time, the safe one always.
    EXPECT_DOUBLE_EQ(a.pRandom, (1 - 1.0 / 1024) / 2);
    EXPECT_DOUBLE_EQ(a.pSafe, 1 - 1.0 / 1024);
    EXPECT_TRUE(a.greedyWins);
    EXPECT_EQ(a.greedyMoves, (std::vector<int>{1, 2}));
    EXPECT_EQ(a.smallestMargin, 1);  // 3 against 2, then 5 against 4
    EXPECT_EQ(a.multiPairTaps, 0u);
    EXPECT_EQ(a.idleShortestWins, 0u);
    EXPECT_TRUE(a.warnings.empty());
}

// The example of FORMAT.md: bar 2 is locked until green takes red 2 and its key. The tap on the
// locked bar is no move, so the random player taps bar 1 first for sure.
TEST(LevelAnalysis, ALockedBarIsNoMove) {
    Analysis a = Analyze(Source("###########\n#.........#\n#....B....#\n#.........#\n#####2#####\n"
                                "#...#.....#\n#.A.1..G..#\n#...#.....#\n###########\n",
                                "bar 1: slide north 1\nbar 2: slide west 1 locked\n"
                                "crowd G: green 4\ncrowd A: red 2 key\ncrowd B: red 5\n"));
    EXPECT_EQ(a.states, 5u);
    EXPECT_EQ(a.moves, 7u);
    EXPECT_EQ(a.shortest, 2);
    EXPECT_EQ(a.winsByLength, (std::array<uint64_t, 3>{1, 0, 2}));
    EXPECT_DOUBLE_EQ(a.pRandom, 1 - 1.0 / 1024);
    EXPECT_TRUE(a.deadFirstMoves.empty());
}

// Bar 2 first sends green 4 into grey 2: green 2 is left, no loss yet, but red 3 beats it
// whatever follows. Bar 1 first: green 7, then grey 2 leaves green 5 alone, a win.
TEST(LevelAnalysis, ADeadFirstTapThatDoesNotLoseAtOnce) {
    Analysis a = Analyze(Source("#############\n#...#...#...#\n#.A.1.G.2.X.#\n#...#...#...#\n#############\n",
                                "bar 1: slide north 1\nbar 2: slide north 1\n"
                                "crowd G: green 4\ncrowd A: red 3\ncrowd X: grey 2\n"));
    EXPECT_EQ(a.shortest, 2);
    EXPECT_EQ(a.deadFirstMoves, std::vector<int>{2});
    EXPECT_TRUE(a.losingFirstMoves.empty());
    EXPECT_EQ(a.smallestMargin, 1);  // 4 against 3, then 7 against grey 2
}

// Bar 1 starts open: green 3 and red 2 stand joined and idle until the first tap; bar 1 closed
// parts them again. Bar 2 joins all three crowds at once and the list order lets green take red 2
// first; red 4 and green 5 then wait for a tap, which parts them whichever bar it is.
// Positions: S0 start, S1 = 1, S2 = 2, S3 = both as at the start with green 5, S4 = 2 1, S5 =
// both closed with green 5; S1-2 loses, S3-2 and S4-1 win. Shortest: 1 1 2, 2 1 1, 2 2 2.
TEST(LevelAnalysis, IdleAndManyPairs) {
    Analysis a = Analyze(Source("#########\n#...#...#\n#.G.1.A.#\n#...#...#\n##2######\n#...#####\n#.B.#####\n#...#####\n#########\n",
                                "bar 1: slide north 1 open\nbar 2: slide east 1\n"
                                "crowd G: green 3\ncrowd A: red 2\ncrowd B: red 4\n"));
    EXPECT_EQ(a.states, 8u);
    EXPECT_EQ(a.shortest, 3);
    EXPECT_EQ(a.wins, (std::vector<std::vector<int>>{{1, 1, 2}, {2, 1, 1}, {2, 2, 2}}));
    EXPECT_EQ(a.winsByLength, (std::array<uint64_t, 3>{3, 0, 6}));
    EXPECT_TRUE(a.deadFirstMoves.empty());
    EXPECT_EQ(a.multiPairTaps, 1u);      // bar 2 from the start
    EXPECT_EQ(a.idleShortestWins, 3u);  // all of them start joined
    ASSERT_EQ(a.warnings.size(), 2u);
    EXPECT_NE(a.warnings[0].find("at the start crowds G and A"), std::string::npos) << a.warnings[0];
    EXPECT_NE(a.warnings[1].find("first: 2)"), std::string::npos) << a.warnings[1];
    // Bar 2 first scores 5 - 4 over 3 - 6; then both taps score alike and start no encounter.
    EXPECT_EQ(a.greedyMoves, (std::vector<int>{2, 1, 1}));
    EXPECT_TRUE(a.greedyWins);
    EXPECT_DOUBLE_EQ(a.pRandom, 1533.0 / 2048);
    EXPECT_DOUBLE_EQ(a.pSafe, 511.0 / 512);
}

// Red 2 and grey 4 stand joined behind open bar 1 and meet on any tap that leaves it open; grey
// is needed against red 7. Only 1 2 3 1 wins: shut bar 1, let red 7 spend itself on grey (red
// 3), take red 3 with green 4, then red 2. The greedy player takes the grey's gain first (2:
// grey 2 is left, -9 becomes -5), then, all alike at -5, the tap with an encounter (3: green 4
// meets grey 2 first in list order, green 2 is left), and from there wanders, lower bar first,
// over the eight bar settings it has not seen, never into red 7, until every tap is seen or loses.
TEST(LevelAnalysis, TheGreedyPlayerTakesTheBait) {
    Analysis a = Analyze(Source("#################\n#...#...#...#...#\n#.A.1.X.2.B.3.G.#\n#...#...#...#...#\n#################\n",
                                "bar 1: slide north 1 open\nbar 2: slide north 1\nbar 3: slide north 1\n"
                                "crowd G: green 4\ncrowd A: red 2\ncrowd X: grey 4\ncrowd B: red 7\n"));
    EXPECT_EQ(a.shortest, 4);
    EXPECT_EQ(a.wins, (std::vector<std::vector<int>>{{1, 2, 3, 1}}));
    // In five: after 1 2 3 (green 7), bar 2 or bar 3 once more and then 1.
    EXPECT_EQ(a.winsByLength[1], 2u);
    EXPECT_EQ(a.deadFirstMoves, (std::vector<int>{2, 3}));  // 2 spends the grey on red 2
    EXPECT_EQ(a.losingFirstMoves, std::vector<int>{3});     // green 4 meets red 7
    EXPECT_FALSE(a.greedyWins);
    EXPECT_EQ(a.greedyMoves, (std::vector<int>{2, 3, 1, 2, 1, 3, 1, 2}));
    EXPECT_EQ(a.smallestMargin, 1);  // green 4 against red 3
    EXPECT_EQ(a.idleShortestWins, 1u);
}

// Green 2 and grey 2 cancel out and leave green 3 alone: the one-move win has no lead.
TEST(LevelAnalysis, AWinWithoutALeadWarns) {
    Analysis a = Analyze(Source("#############\n#...#...#...#\n#.G.1.X.2.H.#\n#...#...#...#\n#############\n",
                                "bar 1: slide north 1\nbar 2: slide north 1\n"
                                "crowd G: green 3\ncrowd X: grey 2\ncrowd H: green 2\n"));
    EXPECT_EQ(a.shortest, 1);
    EXPECT_EQ(a.wins, (std::vector<std::vector<int>>{{2}}));
    EXPECT_EQ(a.smallestMargin, 0);
    ASSERT_EQ(a.warnings.size(), 1u);
    EXPECT_NE(a.warnings[0].find("without a lead (margin 0)"), std::string::npos) << a.warnings[0];
}

// Nothing wins: green 2 against red 3 behind the only bar.
TEST(LevelAnalysis, NoWin) {
    Analysis a = Analyze(Source("#########\n#...#...#\n#.G.1.A.#\n#...#...#\n#########\n",
                                "bar 1: slide north 1\ncrowd G: green 2\ncrowd A: red 3\n"));
    EXPECT_FALSE(a.shortest);
    EXPECT_EQ(a.shortestWins, 0u);
    EXPECT_EQ(a.deadFirstMoves, std::vector<int>{1});
    EXPECT_EQ(a.losingFirstMoves, std::vector<int>{1});
    EXPECT_EQ(a.pRandom, 0);
    EXPECT_EQ(a.pSafe, 0);  // the only tap loses
    EXPECT_FALSE(a.greedyWins);
    EXPECT_TRUE(a.greedyMoves.empty());
    EXPECT_TRUE(AnalysisJson(a, false)["shortest"].is_null());
}

TEST(LevelAnalysis, TooManyPositionsSaysSo) {
    AnalyzeOptions o;
    o.maxStates = 3;
    Analysis a = Analyze(Source(kRow, "bar 1: slide north 1\nbar 2: slide north 1\n"
                                      "crowd G: green 3\ncrowd B: red 2\ncrowd C: red 4\n"),
                         o);
    EXPECT_FALSE(a.complete);
    EXPECT_EQ(a.why, "more than 3 positions");
    EXPECT_FALSE(AnalysisJson(a, false).contains("shortest"));
    // The solver says so too, rather than that nothing wins.
    const SolveStats s = SolveLevel(Source(kRow, "bar 1: slide north 1\nbar 2: slide north 1\n"
                                                 "crowd G: green 3\ncrowd B: red 2\ncrowd C: red 4\n"),
                                    10, 3);
    EXPECT_TRUE(s.first.empty());
    EXPECT_EQ(s.unsolved, "more than 3 positions");
}

// The graph's counts against plain play of every move list, each list played from the start with
// its own player (no positions shared, no keys): on the shipped levels small enough to list.
namespace brute {

using Tarn::LevelSource::detail::Sim;
using Outcome = Tarn::LevelSource::PlayResult::Outcome;

// Winning lists by length up to `maxLen`, losing first taps.
void CountWins(const Sim& s, int len, int maxLen, std::vector<uint64_t>& wins) {
    if (len == maxLen) return;
    for (int b = 1; b <= static_cast<int>(s.toggled.size()); ++b) {
        Sim n = s;
        n.Move(b);
        if (!n.last.moved) continue;
        if (n.state == Outcome::Win) ++wins[static_cast<size_t>(len + 1)];
        else if (n.state == Outcome::Playing) CountWins(n, len + 1, maxLen, wins);
    }
}

// The chance to win within `taps` taps, choosing uniformly among the bars that move (only those
// that do not lose at once when `safe`).
double Chance(const Sim& s, int taps, bool safe) {
    if (taps == 0) return 0;
    double sum = 0;
    int choices = 0;
    for (int b = 1; b <= static_cast<int>(s.toggled.size()); ++b) {
        Sim n = s;
        n.Move(b);
        if (!n.last.moved || (safe && n.state == Outcome::Lose)) continue;
        ++choices;
        sum += n.state == Outcome::Win ? 1.0 : n.state == Outcome::Lose ? 0.0 : Chance(n, taps - 1, safe);
    }
    return choices ? sum / choices : 0;
}

}  // namespace brute

TEST(LevelAnalysis, AgreesWithPlayingEveryListOnShippedLevels) {
    namespace fs = std::filesystem;
    constexpr double kListBudget = 3000;  // plays per figure and level
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(TARN_SOURCE_DIR) / "assets/levels"))
        if (e.path().extension() == ".tarn") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int checked = 0;
    for (const fs::path& f : files) {
        const Level level = LoadLevel(f.string(), false);
        const double bars = static_cast<double>(level.bars.size());
        const auto shortest = FindShortestWin(level, 6).shortest;
        if (!shortest || std::pow(bars, *shortest + 2) > kListBudget) continue;
        const int taps = std::min(8, static_cast<int>(std::log(kListBudget) / std::log(std::max(bars, 2.0))));
        AnalyzeOptions o;
        o.randomTaps = taps;
        const Analysis a = Analyze(level, o);
        SCOPED_TRACE(f.filename().string());
        brute::Sim start(level);
        start.keepHistory = false;
        std::vector<uint64_t> wins(static_cast<size_t>(*shortest + 3), 0);
        brute::CountWins(start, 0, *shortest + 2, wins);
        EXPECT_EQ(a.shortest, shortest);
        for (size_t k = 0; k < static_cast<size_t>(*shortest); ++k) EXPECT_EQ(wins[k], 0u) << k << " moves";
        EXPECT_EQ(a.winsByLength, (std::array<uint64_t, 3>{wins[*shortest], wins[*shortest + 1], wins[*shortest + 2]}));
        std::vector<int> losing;
        for (int b = 1; b <= static_cast<int>(level.bars.size()); ++b) {
            brute::Sim n = start;
            n.Move(b);
            if (n.last.moved && n.state == brute::Outcome::Lose) losing.push_back(b);
        }
        EXPECT_EQ(a.losingFirstMoves, losing);
        EXPECT_NEAR(a.pRandom, brute::Chance(start, taps, false), 1e-12) << taps << " taps";
        EXPECT_NEAR(a.pSafe, brute::Chance(start, taps, true), 1e-12) << taps << " taps";
        if (++checked == 30) break;  // the first thirty such levels are plenty, however many ship
    }
    EXPECT_GE(checked, 10);
}

}  // namespace
