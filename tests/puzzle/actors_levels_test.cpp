// Every shipped level played through its stated solution with real taps, running humans and
// arrival sensors: each move must give input back or end the level within bounded game time, and
// the last move must win. Each level starts on a fresh game: how crowds settle depends on where
// the fixed step stands when a level spawns, so levels played one after another would make one
// level's result depend on every level before it.
#include "PuzzleFixture.h"
#include "puzzle/CheckHumanAttacked.h"

namespace {

class ActorsLevels : public PuzzleFixture, public ::testing::WithParamInterface<std::filesystem::path> {};

TEST(ActorsLevelsShipped, ThereAreLevels) { EXPECT_FALSE(puzzletest::ShippedLevelSources().empty()); }

TEST_P(ActorsLevels, SolutionPlaysToAWinWithoutGettingStuck) {
    puzzletest::LogCapture log;
    for (const auto& path : {GetParam()}) {
        SCOPED_TRACE(path.filename().string());
        const std::string text = puzzletest::ReadText(path);
        Tarn::LevelSource::Level parsed;
        try {
            parsed = Tarn::LevelSource::Parse(text, path.string());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const int fallbacksBefore = log.Count("Arrival without trigger");
        LevelControl* level = SpawnSource(text);
        ASSERT_NE(level, nullptr);
        Step(1);
        ASSERT_EQ(Doors().size(), parsed.bars.size());
        bool played = true;
        for (size_t m = 0; m < parsed.solution.size() && played; ++m) {
            const int bar = parsed.solution[m];
            if (!touchPlug->isCanTouch || LevelEnded()) {
                ADD_FAILURE() << "no input before move " << m << " (bar " << bar << ")";
                played = false;
                break;
            }
            PlugDoor* door = Doors().at(static_cast<size_t>(bar - 1));
            if (door->isLock) {
                ADD_FAILURE() << "move " << m << ": bar " << bar << " is still locked (its key was never delivered)";
                played = false;
                break;
            }
            Tap(door);
            if (!RunUntilIdle(20.0)) {
                ADD_FAILURE() << "stuck after move " << m << " (bar " << bar << ")";
                played = false;
            }
            // Let a key reach its lock before the next tap.
            StepSeconds(0.6);
        }
        if (!played) continue;
        EXPECT_EQ(level->stateLevel, StateLevel::Win);
        // The win is decided at dispatch; every runner must still arrive.
        const double start = rt->time;
        while (level->indexCheck < level->numberActiveTouch() && rt->time - start < 15.0) Step(1);
        EXPECT_EQ(level->indexCheck, level->numberActiveTouch());
        for (CheckHumanAttacked* s : level->checkHumanAttackeds) EXPECT_FALSE(s->isWaiting());
        // On these maps every runner reaches its point; the fallback (which snaps) is for jams only.
        EXPECT_EQ(log.Count("Arrival without trigger"), fallbacksBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, ActorsLevels, ::testing::ValuesIn(puzzletest::ShippedLevelSources()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& i) { return i.param.stem().string(); });

}  // namespace
