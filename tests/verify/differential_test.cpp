// The level checker and the game play the same rules: on every shipped level, plain and on a
// mirrored pass, seeded random move lists (taps on locked bars, the same bar again, undos) end
// with the same outcome and crowds in both; small levels also get every list of four moves.
// Each commit plays a fixed seeded sample of those lists on every pass (the stated solution is
// replayed by the level tests already); the whole set runs as the long suite "Exhaustive".
#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "level/source/LevelAnalysis.h"
#include "verify_support.h"

namespace {

using namespace verify;
using Tarn::LevelSource::kUndo;
using Tarn::LevelSource::PlayResult;

constexpr int kRandomLists = 200;
constexpr int kLongestList = 8;
constexpr size_t kSmallLevelBars = 3;  // every list of four moves: at most 81 plays
constexpr size_t kSampledLists = 1;    // per pass on each commit

// Writes moves as they are given to the game, with u for an undo: {6, 5, kUndo, 4} becomes
// "6,5,u,4".
std::string ListText(const std::vector<int>& moves) {
    std::string s;
    for (int m : moves) s += (s.empty() ? "" : ",") + (m == kUndo ? std::string("u") : std::to_string(m));
    return s;
}

const char* ColorName(ColorHuman c) {
    return c == ColorHuman::Green ? "green" : c == ColorHuman::Red ? "red" : "grey";
}

// The outcome words must be spelled as the game spells its own, because Same compares this text
// with the game's outcome. A win with two crowds reads like "win, crowds green 0 green 9".
std::string CheckerText(const PlayResult& r) {
    const char* outcome = r.outcome == PlayResult::Outcome::Win    ? "win"
                          : r.outcome == PlayResult::Outcome::Lose ? "lose"
                          : r.outcome == PlayResult::Outcome::Playing ? "playing"
                                                                     : "refused";
    std::ostringstream s;
    s << outcome;
    // The comma after the outcome appears only when there is at least one crowd; Same relies on
    // that.
    for (size_t i = 0; i < r.counts.size(); ++i) s << (i ? " " : ", crowds ") << ColorName(r.colors[i]) << " " << r.counts[i];
    if (r.outcome == PlayResult::Outcome::Refused) s << " (" << r.message << ")";
    return s.str();
}

std::string GameText(const Tarn::SimResult& r) {
    std::ostringstream s;
    s << r.outcome << (r.timedOut ? " (timed out)" : "");
    for (size_t i = 0; i < r.crowds.size(); ++i)
        s << (i ? " " : ", crowds ") << ColorName(r.crowds[i].color) << " " << r.crowds[i].count;
    return s.str();
}

// The same outcome and crowd sizes (and the colour of every crowd that still has humans).
bool Same(const PlayResult& c, const Tarn::SimResult& g) {
    // rfind with position 0 is a prefix test. The added comma makes the whole outcome word match,
    // and it also means that a result without crowds never counts as the same. Neither does a play
    // that timed out, whatever its crowds.
    if (CheckerText(c).rfind(g.outcome + ",", 0) != 0 || g.timedOut) return false;
    if (c.counts.size() != g.crowds.size()) return false;
    for (size_t i = 0; i < c.counts.size(); ++i) {
        if (c.counts[i] != g.crowds[i].count) return false;
        // A crowd with no humans left has no colour to see, so the two sides may differ there.
        if (c.counts[i] > 0 && c.colors[i] != g.crowds[i].color) return false;
    }
    return true;
}

// Collects the lists in a set, which drops duplicates, so the sizes compared below count different
// lists. They come back in sorted order, not in the order they were drawn.
std::vector<std::vector<int>> MoveLists(const Tarn::LevelSource::Level& level, unsigned seed) {
    const int bars = static_cast<int>(level.bars.size());
    std::set<std::vector<int>> lists;
    // Four nested choices give 81 lists for three bars, 16 for two and a single one for one bar.
    if (level.bars.size() <= kSmallLevelBars) {
        for (int a = 1; a <= bars; ++a)
            for (int b = 1; b <= bars; ++b)
                for (int c = 1; c <= bars; ++c)
                    for (int d = 1; d <= bars; ++d) lists.insert({a, b, c, d});
    }
    std::mt19937 rng(seed);
    // Both ends of each range are included, so the level must have at least one bar: a range from
    // 1 to 0 is not allowed.
    std::uniform_int_distribution<int> length(1, kLongestList), bar(1, bars), kind(0, 99);
    // The stated solution goes in so that a list meant to win is compared as well; random moves
    // alone might seldom reach a win.
    lists.insert(level.solution);
    // Taken after the short lists and the solution are in. With three bars and a two-move solution
    // that is 81 + 1 + 200 = 282; with four bars it is 200.
    const size_t wanted = kRandomLists + (level.bars.size() <= kSmallLevelBars ? lists.size() : 0);
    // A level of one bar has only a few lists without undos: stop trying after a while.
    for (int tries = 0; lists.size() < wanted && tries < 50 * kRandomLists; ++tries) {
        std::vector<int> moves;
        for (int n = length(rng); n > 0; --n) {
            // Of the 100 values, 0 to 14 give an undo, 15 to 34 repeat the last bar and the rest
            // pick a bar at random. A repeat with nothing before it, or right after an undo, falls
            // through to a random bar. An undo may come first, when there is no move to take back.
            int k = kind(rng);
            if (k < 15) moves.push_back(kUndo);
            else if (k < 35 && !moves.empty() && moves.back() != kUndo) moves.push_back(moves.back());
            else moves.push_back(bar(rng));
        }
        lists.insert(moves);
    }
    return {lists.begin(), lists.end()};
}

// A seeded choice of kSampledLists lists other than the solution.
std::vector<std::vector<int>> Sample(std::vector<std::vector<int>> all, const std::vector<int>& solution, unsigned seed) {
    std::erase(all, solution);
    std::mt19937 rng(seed ^ 0x5eedu);
    std::shuffle(all.begin(), all.end(), rng);
    if (all.size() > kSampledLists) all.resize(kSampledLists);
    return all;
}

struct Pass {
    std::string level;
    bool mirrored;
    bool exhaustive;
};

void PrintTo(const Pass& p, std::ostream* os) {
    *os << p.level << (p.mirrored ? " mirrored" : "") << (p.exhaustive ? ", every list" : ", sampled");
}

class CheckerAgreesWithGame : public ::testing::TestWithParam<Pass> {};

TEST_P(CheckerAgreesWithGame, OnRandomAndShortMoveLists) {
    const Pass pass = GetParam();
    Tarn::LevelSource::Level source;
    ASSERT_NO_THROW(source = Tarn::LevelSource::LoadLevel(LevelSourcePath(pass.level).string(), false));
    auto data = ConvertedLevel(pass.level);
    ASSERT_TRUE(data);
    Tarn::SimOptions options;
    options.mirrored = pass.mirrored;
    options.gameSwitches = {{"isHaveUndo", "true"}};
    int disagreements = 0;
    const unsigned seed = static_cast<unsigned>(std::hash<std::string>{}(pass.level)) + (pass.mirrored ? 1u : 0u);
    auto lists = MoveLists(source, seed);
    if (!pass.exhaustive) lists = Sample(std::move(lists), source.solution, seed);
    for (const auto& moves : lists) {
        PlayResult checker = Tarn::LevelSource::Play(source, moves);
        std::vector<std::string> tokens;
        for (int m : moves) tokens.push_back(m == kUndo ? "u" : std::to_string(m));
        Tarn::SimOptions o = options;
        o.assetsDir = BuildAssetsDir();
        std::string error;
        auto game = Tarn::PlaySimLevel(*data, tokens, o, error);
        ASSERT_TRUE(game) << pass.level << " " << ListText(moves) << ": " << error;
        if (!Same(checker, *game)) {
            ADD_FAILURE() << pass.level << (pass.mirrored ? " (mirrored)" : "") << ", moves " << ListText(moves)
                          << "\n  checker: " << CheckerText(checker) << "\n  game:    " << GameText(*game);
            if (++disagreements >= 5) return;
        }
    }
}

std::vector<Pass> Passes(bool exhaustive) {
    std::vector<Pass> out;
    for (const auto& l : ShippedLevels())
        for (bool m : {false, true}) out.push_back({l, m, exhaustive});
    return out;
}

std::string PassName(const ::testing::TestParamInfo<Pass>& p) {
    return p.param.level + (p.param.mirrored ? "_mirrored" : "_plain");
}

INSTANTIATE_TEST_SUITE_P(Shipped, CheckerAgreesWithGame, ::testing::ValuesIn(Passes(false)), PassName);
INSTANTIATE_TEST_SUITE_P(Exhaustive, CheckerAgreesWithGame, ::testing::ValuesIn(Passes(true)), PassName);

// The analyzer's own findings played in the game: a few shortest wins win, the greedy player's
// taps end as the analyzer says, and every first tap it calls a loss loses. Each commit plays the
// first shortest win, the greedy taps and one losing first tap; the long suite plays them all.
class AnalyzerAgreesWithGame : public ::testing::TestWithParam<Pass> {};

TEST_P(AnalyzerAgreesWithGame, OnItsWinsAndLosses) {
    const std::string name = GetParam().level;
    const bool every = GetParam().exhaustive;
    Tarn::LevelSource::Level source;
    ASSERT_NO_THROW(source = Tarn::LevelSource::LoadLevel(LevelSourcePath(name).string(), false));
    auto data = ConvertedLevel(name);
    ASSERT_TRUE(data);
    const Tarn::LevelSource::Analysis a = Tarn::LevelSource::Analyze(source);
    ASSERT_TRUE(a.complete) << a.why;
    ASSERT_TRUE(a.shortest) << name << " has no win";
    EXPECT_LE(*a.shortest, static_cast<int>(source.solution.size()));
    struct Expect {
        std::vector<int> moves;
        PlayResult::Outcome outcome;
    };
    std::vector<Expect> plays;
    const size_t wins = every ? 3 : 1;
    for (size_t i = 0; i < a.wins.size() && i < wins; ++i) plays.push_back({a.wins[i], PlayResult::Outcome::Win});
    if (every && a.wins.size() > wins) plays.push_back({a.wins.back(), PlayResult::Outcome::Win});
    for (int bar : a.losingFirstMoves) {
        plays.push_back({{bar}, PlayResult::Outcome::Lose});
        if (!every) break;
    }
    plays.push_back({a.greedyMoves, a.greedyWins ? PlayResult::Outcome::Win : Tarn::LevelSource::Play(source, a.greedyMoves).outcome});
    EXPECT_NE(plays.back().outcome, PlayResult::Outcome::Lose) << "the greedy player never taps into a loss";
    for (const Expect& e : plays) {
        if (e.moves.empty()) continue;
        PlayResult checker = Tarn::LevelSource::Play(source, e.moves);
        EXPECT_EQ(checker.outcome, e.outcome) << name << " " << ListText(e.moves) << ": checker " << CheckerText(checker);
        Tarn::SimOptions o;
        o.assetsDir = BuildAssetsDir();
        std::string error;
        auto game = Tarn::PlaySimLevel(*data, Tokens(e.moves), o, error);
        ASSERT_TRUE(game) << name << " " << ListText(e.moves) << ": " << error;
        EXPECT_TRUE(Same(checker, *game)) << name << " " << ListText(e.moves) << "\n  checker: " << CheckerText(checker)
                                          << "\n  game:    " << GameText(*game);
    }
}

std::vector<Pass> Levels(bool exhaustive) {
    std::vector<Pass> out;
    for (const auto& l : ShippedLevels()) out.push_back({l, false, exhaustive});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Shipped, AnalyzerAgreesWithGame, ::testing::ValuesIn(Levels(false)),
                         [](const ::testing::TestParamInfo<Pass>& p) { return p.param.level; });
INSTANTIATE_TEST_SUITE_P(Exhaustive, AnalyzerAgreesWithGame, ::testing::ValuesIn(Levels(true)),
                         [](const ::testing::TestParamInfo<Pass>& p) { return p.param.level; });

}  // namespace

namespace {

// Small levels of the faults once found, with what the game does: the checker must agree.
struct FoundCase {
    const char* what;
    // Only a pointer is kept, so the text must outlive the case.
    const char* source;
    std::vector<int> moves;
    PlayResult::Outcome outcome;
    std::vector<int> counts;
};

// Bar 1 brings three greens against three greys and none of either is left. The level is lost
// there, so the second move changes nothing and R and Y keep their 2.
constexpr const char* kGreyTakesTheGreens = R"(name: T_GreyTakesTheGreens
solution: 1 2
minimal: no

map:
#################
#...#...#...#...#
#.X.1.G.#.R.2.Y.#
#...#...#...#...#
#################

bar 1: slide north 1
bar 2: slide north 1
crowd X: grey 3
crowd G: green 3
crowd R: red 2
crowd Y: grey 2
)";

// Moves 2, 1, 2: the first tap meets the lock. Bar 1 then lets the 3 greens take the 2 reds of A
// and their key, which makes 5, and the second tap on bar 2 adds the 4 of B for 9.
constexpr const char* kLockedTap = R"(name: T_LockedTap
solution: 1 2
minimal: no

map:
#############
#...#...#...#
#.A.1.G.2.B.#
#...#...#...#
#############

bar 1: slide north 1
bar 2: slide north 1 locked
crowd G: green 3
crowd A: red 2 key
crowd B: red 4
)";

// Green runs from the left room through the open middle room into A; the key of B lies at
// (keyRow, keyCol); bar 3 (locked) joins A and B.
std::string KeyLevel(int keyRow, int keyCol) {
    std::vector<std::string> rows = {
        "#####################", "#...#.....#.....#...#", "#...#.....#.....#...#", "#.G.1.....2..A..3.B.#",
        "#...#.....#.....#...#", "#...#.....#.....#...#", "#####################"};
    // Row and column count from 0 and must name a free floor cell, since the character there is
    // overwritten. In row 3, column 11 is the cell inside A's room next to bar 2, and column 15
    // the one next to bar 3.
    rows[static_cast<size_t>(keyRow)][static_cast<size_t>(keyCol)] = 'b';
    std::string text = "name: T_Key\nsolution: 1 3\nminimal: no\n\nmap:\n";
    for (const auto& r : rows) text += r + "\n";
    // Bar 2 starts open, so opening bar 1 is enough for the greens to reach A.
    return text + "\nbar 1: slide north 1\nbar 2: slide north 1 open\nbar 3: slide north 1 locked\n"
                  "crowd G: green 3\ncrowd A: red 2\ncrowd B: red 4\n";
}

TEST(CheckerAgreesWithGame, OnTheFoundCases) {
    // These strings need names because the cases keep only their c_str() pointers, which would
    // dangle if KeyLevel were called inside the list.
    const std::string doorway = KeyLevel(3, 11), otherDoor = KeyLevel(3, 15);
    // Counts follow the order of the crowd lines in the source. With the key at column 11 the
    // greens grow 3 + 2 = 5, then 5 + 4 = 9; at column 15 the lock holds, so 5 stay in A and B
    // keeps its 4.
    const std::vector<FoundCase> cases = {
        {"a grey encounter that takes the last greens loses", kGreyTakesTheGreens, {1, 2}, PlayResult::Outcome::Lose,
         {0, 0, 2, 2}},
        {"a tap on a locked bar shakes it and play goes on", kLockedTap, {2, 1, 2}, PlayResult::Outcome::Win, {0, 0, 9}},
        {"a key in the doorway the runners take opens the lock", doorway.c_str(), {1, 3}, PlayResult::Outcome::Win,
         {0, 0, 9}},
        {"a key in a doorway of the end room they do not take stays", otherDoor.c_str(), {1, 3},
         PlayResult::Outcome::Playing, {0, 5, 4}},
    };
    for (const FoundCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tarn::LevelSource::Level level;
        ASSERT_NO_THROW(level = Tarn::LevelSource::Parse(c.source, "case.tarn"));
        ASSERT_NO_THROW(Tarn::LevelSource::CheckFloorKeys(level));
        PlayResult checker = Tarn::LevelSource::Play(level, c.moves);
        // The checker is held to written results first and the game to the checker after that, so
        // a mistake shared by both still fails.
        EXPECT_EQ(checker.outcome, c.outcome) << CheckerText(checker);
        EXPECT_EQ(checker.counts, c.counts) << CheckerText(checker);
        std::vector<std::string> tokens;
        // None of these cases has an undo. One that did would need the "u" token and the
        // isHaveUndo switch, as in the other tests.
        for (int m : c.moves) tokens.push_back(std::to_string(m));
        for (bool mirrored : {false, true}) {
            Tarn::SimOptions o;
            o.assetsDir = BuildAssetsDir();
            o.mirrored = mirrored;
            std::string error;
            auto game = Tarn::PlaySimLevel(Tarn::LevelSource::Convert(level), tokens, o, error);
            ASSERT_TRUE(game) << error;
            EXPECT_TRUE(Same(checker, *game)) << (mirrored ? "mirrored: " : "") << "checker " << CheckerText(checker)
                                              << "; game " << GameText(*game);
        }
    }
}

// L36, bar 5 undone: its small red walks home while the runners walk back past it through the
// still open bar; on the mirrored pass they once swept it out into the middle room, where bar 3
// then let A reach it.
TEST(CheckerAgreesWithGame, UndoOnAMirroredPassLeavesEveryHumanBehindItsBar) {
    const std::string name = "L36_WideChain";
    Tarn::LevelSource::Level source;
    ASSERT_NO_THROW(source = Tarn::LevelSource::LoadLevel(LevelSourcePath(name).string(), false));
    auto data = ConvertedLevel(name);
    ASSERT_TRUE(data);
    for (const std::vector<int>& moves : std::vector<std::vector<int>>{{6, 5, kUndo, 4, 4, 2, 3}, {7, 7, kUndo, 6}}) {
        SCOPED_TRACE(ListText(moves));
        PlayResult checker = Tarn::LevelSource::Play(source, moves);
        std::vector<std::string> tokens;
        for (int m : moves) tokens.push_back(m == kUndo ? "u" : std::to_string(m));
        // Indexed by the mirrored flag: 0 for the plain pass, 1 for the mirrored one.
        std::vector<std::string> encounters[2];
        for (bool mirrored : {false, true}) {
            Tarn::SimOptions o;
            o.assetsDir = BuildAssetsDir();
            o.mirrored = mirrored;
            o.gameSwitches = {{"isHaveUndo", "true"}};
            std::string error;
            auto game = Tarn::PlaySimLevel(*data, tokens, o, error);
            ASSERT_TRUE(game) << error;
            EXPECT_TRUE(Same(checker, *game)) << (mirrored ? "mirrored: " : "") << "checker " << CheckerText(checker)
                                              << "; game " << GameText(*game);
            // A move that joins two crowds is noted as "begin>end", such as "0>2", and one that
            // joins none as "-", so the entries stay in step with the moves.
            for (const auto& m : game->moves)
                encounters[mirrored].push_back(m.connected ? std::to_string(m.begin) + ">" + std::to_string(m.end) : "-");
        }
        // Compares the way as well as the end: two passes could finish with equal crowds after
        // different meetings.
        EXPECT_EQ(encounters[1], encounters[0]);
    }
}

}  // namespace
