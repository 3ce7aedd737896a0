// Level generation: list-index choice, mirroring, data spawning onto templates, the camera move and
// the flags it sets.
#include <gtest/gtest.h>

#include "engine/render/Render.h"
#include "puzzle/PuzzleFixture.h"

using Tarn::GamePlayGroup;

namespace {

struct IndexCase {
    int level, count, index;
    bool flip;
};

TEST(FlowListIndex, LoopsFromThe17thLevelMirroredOnAlternatePasses) {
    const IndexCase cases[] = {
        {1, 50, 0, false},   {17, 50, 16, false}, {50, 50, 49, false}, {51, 50, 16, true},
        {84, 50, 49, true},  {85, 50, 16, false}, {118, 50, 49, false}, {119, 50, 16, true},
        {52, 50, 17, true},  {18, 17, 16, true},  {19, 17, 16, false}, {20, 17, 16, true},
    };
    for (const auto& c : cases) {
        bool flip = !c.flip;
        EXPECT_EQ(GamePlayGroup::ChooseListIndex(c.level, c.count, flip), c.index) << c.level << "/" << c.count;
        EXPECT_EQ(flip, c.flip) << c.level << "/" << c.count;
    }
}

TEST(FlowListIndex, ShortListsLoopOverTheWholeListUnmirrored) {
    // 16 levels or fewer leave no replay cycle: play the list again from its first level.
    const IndexCase cases[] = {
        {16, 16, 15, false}, {17, 16, 0, false}, {33, 16, 0, false}, {40, 16, 7, false},
        {22, 21 - 5, 5, false}, {2, 1, 0, false}, {7, 3, 0, false}, {8, 3, 1, false},
    };
    for (const auto& c : cases) {
        bool flip = true;
        EXPECT_EQ(GamePlayGroup::ChooseListIndex(c.level, c.count, flip), c.index) << c.level << "/" << c.count;
        EXPECT_FALSE(flip) << c.level << "/" << c.count;
    }
    bool flip = true;
    EXPECT_EQ(GamePlayGroup::ChooseListIndex(5, 0, flip), 0);  // no levels at all: no crash
    EXPECT_FALSE(flip);
}

}  // namespace
