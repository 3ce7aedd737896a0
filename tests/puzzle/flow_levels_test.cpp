// Every shipped level: converts, spawns with its crowds and plug doors registered in level-data
// order, and is won by replaying the solution its source states.
#include <gtest/gtest.h>

#include "puzzle/PuzzleFixture.h"

namespace {

class FlowShippedLevels : public PuzzleFixture {};

TEST_F(FlowShippedLevels, SpawnRegistersCrowdsAndPlugDoorsInDataOrder) {
    for (const auto& path : puzzletest::ShippedLevelSources()) {
        // Names the level file in each failure message, since the same checks run for all levels.
        SCOPED_TRACE(path.filename().string());
        // Expected values come from this separate parse of the source, so the spawned level is
        // compared with the text and not with itself.
        auto parsed = Tarn::LevelSource::ParseFile(path.string());
        auto data = LoadLevelFile(path);
        ASSERT_TRUE(data);
        LevelControl* level = SpawnLevel(*data);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->entity()->name(), parsed.name);

        // The sizes are asserted first because the loop indexes both lists; a mismatch would
        // otherwise read past the end.
        ASSERT_EQ(level->crowds.size(), parsed.crowds.size());
        for (std::size_t i = 0; i < parsed.crowds.size(); ++i) {
            ASSERT_NE(level->crowds[i], nullptr);
            EXPECT_EQ(level->crowds[i]->colorHumanGroup, parsed.crowds[i].color) << "crowd " << i;
            EXPECT_EQ(level->crowds[i]->nodeID, parsed.crowds[i].nodeID) << "crowd " << i;
            EXPECT_EQ(static_cast<int>(level->crowds[i]->listHuman.size()), parsed.crowds[i].count) << "crowd " << i;
        }
        ASSERT_EQ(level->plugDoors.size(), parsed.bars.size());
        // Plug doors in bar-number order: the n-th door is the n-th child of "Pins".
        engine::Transform* pins = level->transform().Find("Pins");
        ASSERT_NE(pins, nullptr);
        for (std::size_t i = 0; i < parsed.bars.size(); ++i) {
            ASSERT_NE(level->plugDoors[i], nullptr);
            // Compares addresses, so the door must sit on that very child, not just at the same
            // place.
            EXPECT_EQ(&level->plugDoors[i]->transform(), pins->GetChild(static_cast<int>(i))) << "door " << i;
            EXPECT_EQ(level->plugDoors[i]->isLock, parsed.bars[i].locked) << "door " << i;
        }
        EXPECT_TRUE(touchPlug->isCanTouch);
        EXPECT_TRUE(surface->hasData());
    }
}

TEST_F(FlowShippedLevels, StatedSolutionWins) {
    for (const auto& path : puzzletest::ShippedLevelSources()) {
        SCOPED_TRACE(path.filename().string());
        auto parsed = Tarn::LevelSource::ParseFile(path.string());
        auto data = LoadLevelFile(path);
        ASSERT_TRUE(data);
        LevelControl* level = SpawnLevel(*data);
        ASSERT_NE(level, nullptr);
        // The solution holds bar numbers counted from 1, while plugDoors counts from 0: bar 3 is
        // plugDoors[2].
        for (int bar : parsed.solution) {
            // A level that ends before its last stated bar fails here, even if it was won. The
            // assertion also leaves the whole test, so the levels after it are not played.
            ASSERT_FALSE(level->IsEndGame()) << "ended before bar " << bar;
            Tap(level->plugDoors[static_cast<std::size_t>(bar - 1)]);
            // Each move must settle before the next tap, and the last one before the win is
            // checked.
            ASSERT_TRUE(RunUntilIdle()) << "stuck after bar " << bar;
        }
        EXPECT_EQ(level->stateLevel, StateLevel::Win);
    }
}

}  // namespace
