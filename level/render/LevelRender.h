#pragma once
// A top-down picture of a level for designers, drawn in software (no window, no GPU): floor,
// walls, bars at both ends of their travel (the passage end solid, the pocket end as a ghost
// outline; the bar's number sits at its starting end), crowds as discs with their counts (on a tag
// beside a disc too small for them), keys
// and locks. Portrait framing with the level's name above the map.
#include <cstdint>
#include <string>

#include "engine/platform/Image.h"
#include "level/source/LevelSource.h"

namespace Tarn::LevelRender {

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The palette, shared with the tests that look at pixels.
inline constexpr Rgb kBackground{30, 34, 46};
inline constexpr Rgb kFloor{226, 218, 200};
inline constexpr Rgb kWall{84, 94, 112};
inline constexpr Rgb kBar{242, 196, 36};
inline constexpr Rgb kBarLocked{150, 152, 158};
inline constexpr Rgb kGreen{58, 172, 78};
inline constexpr Rgb kRed{214, 58, 52};
inline constexpr Rgb kGrey{128, 128, 138};
inline constexpr Rgb kKey{250, 214, 64};
inline constexpr Rgb kText{245, 245, 245};
inline constexpr Rgb kTag{20, 22, 30};  // behind a count too big for its disc

struct Options {
    int size = 512;  // pixels on the long (vertical) side
};

// Where the map lies in the picture.
struct Framing {
    int left = 0, top = 0;  // pixel of the map's north-west corner
    int cellPx = 0;         // pixels per map cell
    // Pixel at the centre of a map cell.
    int X(int col) const { return left + col * cellPx + cellPx / 2; }
    int Y(int row) const { return top + row * cellPx + cellPx / 2; }
};

struct Picture {
    engine::Bitmap image;
    Framing framing;
};

// Throws std::invalid_argument when the size is too small for the map (fewer than 3 px a cell).
Picture Render(const LevelSource::Level& level, const Options& options = {});

// Text in the built-in 5x7 capital font (lower case drawn as capitals), `scale` px per font pixel,
// top-left at (x, y). Returns the width drawn.
int DrawText(engine::Bitmap& image, int x, int y, const std::string& text, int scale, Rgb colour);
int TextWidth(const std::string& text, int scale);

}  // namespace Tarn::LevelRender
