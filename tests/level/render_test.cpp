// The top-down level picture: colours where the map says they belong, every shipped level drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "LevelTestUtil.h"
#include "level/render/LevelRender.h"

using namespace Tarn;
using namespace Tarn::LevelRender;

namespace {

const std::string kTwoRooms = R"(name: T_Picture
solution: 1
minimal: yes

map:
#######
#.....#
#..G..#
#.....#
###1###
#.....#
#..R..#
#.....#
#######

bar 1: slide east 1
crowd G: green 5
crowd R: red 3
)";

Rgb At(const engine::Bitmap& img, int x, int y) {
    const std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

float DiscRadius(int count, int cellPx) { return cellPx * std::max(0.42f, 0.3f * std::sqrt(float(count)) + 0.12f); }

}  // namespace

TEST(LevelRender, ColoursSitWhereTheMapPutsThem) {
    auto level = LevelSource::Parse(kTwoRooms, "t.tarn");
    Picture pic = Render(level);
    const engine::Bitmap& img = pic.image;
    const Framing& f = pic.framing;
    ASSERT_EQ(img.height, 512);
    ASSERT_EQ(img.width, 384);  // portrait
    ASSERT_GE(f.cellPx, 20);
    // Margins all round: the map does not touch the picture's edges.
    EXPECT_GT(f.left, 0);
    EXPECT_GT(f.top, 0);
    EXPECT_EQ(At(img, 0, 0), kBackground);
    EXPECT_EQ(At(img, f.X(0), f.Y(0)), kWall);
    EXPECT_EQ(At(img, f.X(6), f.Y(8)), kWall);
    EXPECT_EQ(At(img, f.X(1), f.Y(1)), kFloor);
    EXPECT_EQ(At(img, f.X(5), f.Y(7)), kFloor);
    // Crowd discs in their colours (left of the count written on them).
    float rg = DiscRadius(5, f.cellPx), rr = DiscRadius(3, f.cellPx);
    EXPECT_EQ(At(img, f.X(3) - int(0.7f * rg), f.Y(2)), kGreen);
    EXPECT_EQ(At(img, f.X(3) - int(0.7f * rr), f.Y(6)), kRed);
    // The count is written on the disc: light text pixels near its centre.
    int light = 0;
    for (int y = f.Y(2) - int(rg / 2); y < f.Y(2) + int(rg / 2); ++y)
        for (int x = f.X(3) - int(rg / 2); x < f.X(3) + int(rg / 2); ++x) light += At(img, x, y) == kText;
    EXPECT_GT(light, 20);
    // Bar 1: solid in its passage, a ghost (neither wall nor solid bar) in its pocket.
    int off = int(0.3f * f.cellPx);
    EXPECT_EQ(At(img, f.X(3) - off, f.Y(4) + off), kBar);
    Rgb ghost = At(img, f.X(4) - off, f.Y(4) + off);
    EXPECT_NE(ghost, kWall);
    EXPECT_NE(ghost, kBar);
}

TEST(LevelRender, LocksKeysAndStartOpenBarsAreDrawn) {
    auto level = LevelSource::Parse(leveltest::ReadText(std::string(TARN_SOURCE_DIR) + "/tests/level/fixtures/good_key.tarn"), "k");
    Picture pic = Render(level);
    const Framing& f = pic.framing;
    int off = int(0.3f * f.cellPx);
    // Bar 2 is locked: grey, not yellow.
    const auto& bar2 = level.bars[1];
    EXPECT_EQ(At(pic.image, f.X(bar2.cells[0].col) - off, f.Y(bar2.cells[0].row) + off), kBarLocked);
    // Red 2 carries the key: key-gold pixels near its disc.
    const auto& a = level.crowds[1];
    int gold = 0;
    for (int y = f.Y(a.cell.row) - f.cellPx * 2; y < f.Y(a.cell.row) + f.cellPx; ++y)
        for (int x = f.X(a.cell.col) - f.cellPx; x < f.X(a.cell.col) + f.cellPx * 2; ++x) gold += At(pic.image, x, y) == kKey;
    EXPECT_GT(gold, 10);
}

// A bar that starts open sits in its pocket with its passage open; a key on the floor carries
// its crowd's letter.
TEST(LevelRender, AnOpenBarSitsInItsPocketAndAFloorKeyHasItsLetter) {
    auto level = LevelSource::ParseFile(std::string(TARN_SOURCE_DIR) + "/assets/levels/L39_KeysAndTolls.tarn");
    Picture pic = Render(level, {700});
    const Framing& f = pic.framing;
    const int off = int(0.3f * f.cellPx);
    const auto& bar6 = level.bars[5];
    ASSERT_TRUE(bar6.startOpen);
    const auto pocket = LevelSource::BarCellsAt(bar6, false)[0], passage = bar6.cells[0];
    EXPECT_EQ(At(pic.image, f.X(pocket.col) - off, f.Y(pocket.row) + off), kBar);
    EXPECT_NE(At(pic.image, f.X(passage.col) - off, f.Y(passage.row) + off), kBar);
    const auto& h = level.crowds[6];
    ASSERT_TRUE(h.roadKey);
    int ink = 0;
    for (int y = f.Y(h.roadKey->row) - f.cellPx; y < f.Y(h.roadKey->row); ++y)
        for (int x = f.X(h.roadKey->col); x < f.X(h.roadKey->col) + f.cellPx; ++x) ink += At(pic.image, x, y) == Rgb{50, 50, 60};
    EXPECT_GT(ink, 5);
}

TEST(LevelRender, EveryShippedLevelRendersAtTwoSizes) {
    auto files = leveltest::Files(std::filesystem::path(TARN_SOURCE_DIR) / "assets" / "levels", ".tarn");
    ASSERT_GE(files.size(), 20u);
    for (auto& file : files) {
        SCOPED_TRACE(file.string());
        auto level = LevelSource::LoadLevel(file.string(), false);  // solutions are checked elsewhere
        for (int size : {512, 160}) {
            Picture pic = Render(level, {size});
            ASSERT_EQ(pic.image.height, size);
            ASSERT_EQ(pic.image.width, size * 3 / 4);
            ASSERT_EQ(pic.image.rgba.size(), size_t(size) * (size * 3 / 4) * 4);
            if (size != 512) continue;
            // Each crowd shows mostly its colour inside its disc.
            for (auto& c : level.crowds) {
                Rgb want = c.color == ColorHuman::Green ? kGreen : c.color == ColorHuman::Red ? kRed : kGrey;
                float r = DiscRadius(c.count, pic.framing.cellPx) * 0.8f;
                int in = 0, match = 0;
                for (int y = int(-r); y <= int(r); ++y)
                    for (int x = int(-r); x <= int(r); ++x)
                        if (x * x + y * y <= r * r) {
                            ++in;
                            match += At(pic.image, pic.framing.X(c.cell.col) + x, pic.framing.Y(c.cell.row) + y) == want;
                        }
                EXPECT_GT(match * 3, in) << "crowd " << c.letter;
            }
        }
    }
}

// At 64 px a cell is 3 px and no digit fits a disc: each count sits on a dark tag above its crowd.
TEST(LevelRender, ACountTooBigForItsDiscGoesOnATag) {
    auto level = LevelSource::Parse(kTwoRooms, "t.tarn");
    Picture pic = Render(level, {64});
    const Framing& f = pic.framing;
    ASSERT_LE(f.cellPx, 4);
    for (auto [col, row] : {std::pair{3, 2}, std::pair{3, 6}}) {
        SCOPED_TRACE(row);
        int tag = 0, text = 0;
        for (int y = std::max(0, f.Y(row) - 14); y < f.Y(row); ++y)
            for (int x = f.X(col) - 2; x < std::min(pic.image.width, f.X(col) + 12); ++x) {
                tag += At(pic.image, x, y) == kTag;
                text += At(pic.image, x, y) == kText;
            }
        EXPECT_GT(tag, 20);
        EXPECT_GE(text, 10);  // a 5 or a 3 in the 5x7 font
    }
}

TEST(LevelRender, ASizeTooSmallForTheMapIsRefused) {
    auto level = LevelSource::Parse(kTwoRooms, "t.tarn");
    EXPECT_THROW(Render(level, {40}), std::invalid_argument);
    EXPECT_NO_THROW(Render(level, {64}));
}
