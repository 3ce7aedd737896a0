// Every shipped level: its stated move list wins in the game, plain and on a mirrored replay pass;
// where the level graph can express the level, the solver's shortest win also wins in the game,
// the model and the game meet the same crowds on the way, and a level marked minimal has no
// shorter win in the model.
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <sstream>

#include <gtest/gtest.h>

#include "verify_support.h"

namespace {

using namespace verify;

class ShippedLevel : public ::testing::TestWithParam<std::string> {};

// A one-line account of a play in the game: outcome and encounters.
std::string GameText(const Tarn::SimResult& r) {
    return r.outcome + (r.timedOut ? " (timed out)" : "") + ", encounters " + JoinText(Encounters(r));
}

TEST_P(ShippedLevel, StatedSolutionWinsAndTheModelAgrees) {
    const std::string name = GetParam();
    Tarn::LevelSource::Level source;
    try {
        source = Tarn::LevelSource::LoadLevel(LevelSourcePath(name).string(), false);
    } catch (const std::exception& e) {
        FAIL() << name << ": the source does not parse: " << e.what();
    }
    auto data = ConvertedLevel(name);
    ASSERT_TRUE(data);

    auto stated = PlayGame(*data, source.solution);
    ASSERT_TRUE(stated);
    EXPECT_EQ(stated->outcome, "win") << name << ": the stated list " << Join(source.solution)
                                      << " does not win in the game: " << GameText(*stated);

    std::vector<std::string> problems;
    auto templ = GraphTemplate(source, &problems);
    if (!templ) {
        std::string why;
        for (const auto& p : problems) why += "\n  " + p;
        std::cout << name << ": not expressed by the level graph (checked by its stated list only):" << why << "\n";
        return;
    }
    const auto numbers = (*templ)["levelNumberInRoom"].get<std::vector<int>>();
    Solved solved = Solve(*templ);
    ModelPlay modelStated = PlayModel(*templ, numbers, source.solution);
    const std::string both = "\n  stated list " + Join(source.solution) + ": game " + GameText(*stated) +
                             "; model " + modelStated.outcome + ", encounters " + JoinText(modelStated.encounters) +
                             "\n  solver list " + Join(solved.pins);
    ASSERT_FALSE(solved.pins.empty()) << name << ": the solver finds no win within " << (*templ)["maxStepCount"]
                                      << " moves" << both;

    auto replay = PlayGame(*data, solved.pins);
    ASSERT_TRUE(replay);
    ModelPlay modelSolver = PlayModel(*templ, numbers, solved.pins);
    const std::string all = both + ": game " + GameText(*replay) + "; model " + modelSolver.outcome +
                            ", encounters " + JoinText(modelSolver.encounters);
    EXPECT_EQ(replay->outcome, "win") << name << ": the solver's win is not a win in the game" << all;
    EXPECT_EQ(Encounters(*replay), modelSolver.encounters)
        << name << ": the model and the game meet different crowds on the solver's list" << all;
    EXPECT_EQ(modelStated.outcome, "win") << name << ": the model does not win with the stated list" << all;
    EXPECT_EQ(Encounters(*stated), modelStated.encounters)
        << name << ": the model and the game meet different crowds on the stated list" << all;
    if (source.minimal) {
        EXPECT_GE(solved.result.minSolutionStep, static_cast<int>(source.solution.size()))
            << name << ": marked minimal, but the solver wins in fewer moves" << all;
        EXPECT_EQ(solved.result.minSolutionStep, static_cast<int>(source.solution.size()))
            << name << ": marked minimal, but the solver's shortest win has another length" << all;
    }
}

// Past the end of the list the game replays levels mirrored in x. The bar numbers stay the
// level's own: plug doors register in the order the level data creates them, which mirroring does
// not change, so the stated list must win there too, meeting the same crowds in the same order.
TEST_P(ShippedLevel, StatedSolutionWinsOnAMirroredPass) {
    const std::string name = GetParam();
    Tarn::LevelSource::Level source;
    try {
        source = Tarn::LevelSource::LoadLevel(LevelSourcePath(name).string(), false);
    } catch (const std::exception& e) {
        FAIL() << name << ": the source does not parse: " << e.what();
    }
    auto data = ConvertedLevel(name);
    ASSERT_TRUE(data);
    auto plain = PlayGame(*data, source.solution);
    Tarn::SimOptions options;
    options.mirrored = true;
    auto mirrored = PlayGame(*data, source.solution, options);
    ASSERT_TRUE(plain && mirrored);
    ASSERT_TRUE(mirrored->level.mirrored) << name << ": the game did not play the level mirrored";
    const std::string both = "\n  stated list " + Join(source.solution) + ": plain " + GameText(*plain) +
                             "; mirrored " + GameText(*mirrored);
    EXPECT_EQ(mirrored->outcome, "win") << name << ": the stated list does not win on a mirrored pass" << both;
    ASSERT_EQ(mirrored->moves.size(), plain->moves.size()) << name << both;
    for (std::size_t i = 0; i < plain->moves.size(); ++i) {
        const auto &p = plain->moves[i], &m = mirrored->moves[i];
        EXPECT_TRUE(m.connected == p.connected && m.begin == p.begin && m.end == p.end &&
                    m.beginCount == p.beginCount && m.endCount == p.endCount)
            << name << ": move " << i + 1 << " (bar " << p.token << ") meets other crowds mirrored: crowd "
            << m.begin << " into " << m.end << " instead of " << p.begin << " into " << p.end << both;
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ShippedLevel, ::testing::ValuesIn(ShippedLevels()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// The solver's measures of every level the graph expresses, as one table in the test log.
TEST(SolverTable, EveryExpressibleLevel) {
    std::ostringstream table;
    table << std::left << std::setw(22) << "level" << std::right << std::setw(6) << "nodes" << std::setw(5) << "pins"
          << std::setw(10) << "countTry" << std::setw(6) << "steps" << std::setw(11) << "predicted" << std::setw(9)
          << "ms" << "  minSolution\n";
    int expressed = 0;
    for (const auto& name : ShippedLevels()) {
        Tarn::LevelSource::Level source;
        try {
            source = Tarn::LevelSource::LoadLevel(LevelSourcePath(name).string(), false);
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << e.what();
            continue;
        }
        auto templ = GraphTemplate(source, nullptr);
        if (!templ) {
            table << std::left << std::setw(22) << name << "  (not expressible)\n";
            continue;
        }
        ++expressed;
        Solved s = Solve(*templ);
        const auto& g = (*templ)["dataGraph"];
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", s.ms);
        table << std::left << std::setw(22) << name << std::right << std::setw(6) << g["listNode"].size()
              << std::setw(5) << g["listPinA"].size() << std::setw(10) << s.result.countTry << std::setw(6)
              << (s.pins.empty() ? -1 : s.result.minSolutionStep) << std::setw(11)
              << (s.pins.empty() ? -1 : s.result.PredictedDifficulty()) << std::setw(9) << ms << "  "
              << s.result.minSolution << "\n";
        EXPECT_LT(s.result.countTry, (*templ)["maxTryCount"].get<int>())
            << name << ": the solver ran out of its call budget; its minimum is not proven";
    }
    std::cout << table.str();
    EXPECT_GT(expressed, 0);
}

}  // namespace
