/*
 * Paints a level as an RGBA picture with the map in the middle, its name above and its facts
 * below. Render first fits a whole number of pixels per cell and keeps that with the map's origin
 * in a Framing, which turns cells into pixels throughout and is returned beside the image. It then
 * paints in layers (background, floor and walls, bars, crowds with their keys, text), and a later
 * layer covers an earlier one, so the order matters. Shapes and glyphs all end in Blend, through
 * FillRect or Disc, and are cut off at the image edge there. Nothing is kept between calls.
 */
#include "level/render/LevelRender.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace Tarn::LevelRender {

namespace {

using LevelSource::Bar;
using LevelSource::Cell;
using LevelSource::Level;

// 5x7 glyphs, one byte per row, bit 4 the leftmost pixel.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
// Rows run from top to bottom. 0x11 is 10001, the two outer pixels, and 0x0E is 01110, the three
// middle ones. Letters are stored as capitals only, since Find folds lower case before it
// searches.
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
};

// A space gives nullptr, which DrawText takes as a gap with nothing to paint. Any other character
// without a glyph becomes '?' through one more call, so '?' has to stay in kFont: without it the
// call would repeat itself endlessly.
const Glyph* Find(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return c == ' ' ? nullptr : Find('?');
}

// A factor below 1 darkens and one above 1 brightens up to 255. The fraction is dropped, so 201 at
// 0.5 gives 100.
Rgb Shade(Rgb c, float f) {
    auto ch = [&](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v * f, 0.0f, 255.0f)); };
    return {ch(c.r), ch(c.g), ch(c.b)};
}

// Moves the pixel towards c by the share a: a channel of 100 blended with 200 at 0.3 becomes 130.
// Pixels outside the image are skipped, which lets Disc loop over its full square without
// clipping. The result is fully opaque whatever a was.
void Blend(engine::Bitmap& img, int x, int y, Rgb c, float a) {
    if (x < 0 || y < 0 || x >= img.width || y >= img.height || a <= 0) return;
    a = std::min(a, 1.0f);
    std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
    p[0] = static_cast<std::uint8_t>(std::lround(p[0] + (c.r - p[0]) * a));
    p[1] = static_cast<std::uint8_t>(std::lround(p[1] + (c.g - p[1]) * a));
    p[2] = static_cast<std::uint8_t>(std::lround(p[2] + (c.b - p[2]) * a));
    p[3] = 255;
}

// [x0, x1) x [y0, y1)
void FillRect(engine::Bitmap& img, int x0, int y0, int x1, int y1, Rgb c, float a = 1) {
    // The loop bounds are cut to the image, so a rectangle partly outside costs nothing for its
    // hidden part, and one with x1 <= x0 or y1 <= y0 paints nothing.
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) Blend(img, x, y, c, a);
}

// The border lies inside the rectangle. The side strips start below the top strip and end above
// the bottom one, so with a below 1 the corners are not blended twice.
void StrokeRect(engine::Bitmap& img, int x0, int y0, int x1, int y1, int t, Rgb c, float a = 1) {
    FillRect(img, x0, y0, x1, y0 + t, c, a);
    FillRect(img, x0, y1 - t, x1, y1, c, a);
    FillRect(img, x0, y0 + t, x0 + t, y1 - t, c, a);
    FillRect(img, x1 - t, y0 + t, x1, y1 - t, c, a);
}

// Anti-aliased disc, or ring when inner > 0.
void Disc(engine::Bitmap& img, float cx, float cy, float r, Rgb c, float inner = 0) {
    // The square reaches one pixel beyond the radius to take in the soft edge.
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            // Distance is measured from the pixel's centre, hence the half. Coverage falls from 1
            // to 0 across one pixel around the radius: with r = 10 a distance of 9.5 gives 1, 10
            // gives 0.5 and 10.5 gives 0.
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            float a = std::clamp(r - d + 0.5f, 0.0f, 1.0f);
            // The hole has the same ramp turned round, and the smaller of the two coverages wins,
            // so both edges of a ring are smooth.
            if (inner > 0) a = std::min(a, std::clamp(d - inner + 0.5f, 0.0f, 1.0f));
            Blend(img, x, y, c, a);
        }
}

// A pixel rectangle with x1 and y1 exclusive, in the form FillRect and StrokeRect take.
struct Box {
    int x0, y0, x1, y1;
};
// Bounding box of the cells in pixels, drawn in on all four sides by a fraction of a cell. The
// list must not be empty, as its first cell starts the search. With 20 px cells, an origin of 0,0
// and an inset of 0.1, row 1 and columns 2 to 4 give x 42 to 98 and y 22 to 38.
Box CellsBox(const Framing& f, const std::vector<Cell>& cells, float insetCells) {
    int r0 = cells[0].row, r1 = r0, c0 = cells[0].col, c1 = c0;
    for (Cell c : cells) {
        r0 = std::min(r0, c.row), r1 = std::max(r1, c.row);
        c0 = std::min(c0, c.col), c1 = std::max(c1, c.col);
    }
    int in = static_cast<int>(std::lround(insetCells * f.cellPx));
    return {f.left + c0 * f.cellPx + in, f.top + r0 * f.cellPx + in, f.left + (c1 + 1) * f.cellPx - in,
            f.top + (r1 + 1) * f.cellPx - in};
}

// Centres the text on cx, cy. The shadow is the same text in a dark shade, moved down and right by
// half a scale step (at least 1 px), and must be drawn first to lie underneath.
void CentredText(engine::Bitmap& img, int cx, int cy, const std::string& t, int scale, Rgb c, bool shadow) {
    int x = cx - TextWidth(t, scale) / 2, y = cy - 7 * scale / 2;
    if (shadow) DrawText(img, x + std::max(1, scale / 2), y + std::max(1, scale / 2), t, scale, Shade(c, 0.15f));
    DrawText(img, x, y, t, scale, c);
}

// A key: a ring (the bow) and a shaft with two teeth, pointing east. `u` is its size in pixels.
void DrawKey(engine::Bitmap& img, float x, float y, float u) {
    // x, y is the centre of the bow, not of the whole key: the shaft runs on to about 0.86 u east
    // of it. Callers shift x to allow for this.
    const Rgb dark{70, 52, 10};
    auto shaft = [&](Rgb c, float grow) {
        FillRect(img, static_cast<int>(x + u * 0.25f - grow), static_cast<int>(y - u * 0.07f - grow),
                 static_cast<int>(x + u * 0.85f + grow), static_cast<int>(y + u * 0.07f + grow + 1), c);
        for (float t : {0.62f, 0.78f})
            FillRect(img, static_cast<int>(x + u * t - grow), static_cast<int>(y - grow),
                     static_cast<int>(x + u * (t + 0.08f) + grow + 1), static_cast<int>(y + u * 0.25f + grow), c);
    };
    // The dark shape, one pixel larger all round, goes down first and shows as an outline around
    // the coloured one. Its disc is solid, so the hole of the bow looks dark whatever lies below.
    shaft(dark, 1);
    Disc(img, x, y, u * 0.3f + 1, dark);
    shaft(kKey, 0);
    Disc(img, x, y, u * 0.3f, kKey, u * 0.13f);
}

// A padlock: a shackle ring over a body.
void DrawLock(engine::Bitmap& img, float x, float y, float u) {
    const Rgb body{58, 60, 68}, edge{235, 235, 240};
    // Each part is painted slightly larger in the edge colour and then in the body colour. The
    // body comes after the shackle to hide the ring's lower part, and the keyhole comes last.
    Disc(img, x, y - u * 0.18f, u * 0.24f + 1, edge, u * 0.09f);
    Disc(img, x, y - u * 0.18f, u * 0.22f, body, u * 0.11f);
    FillRect(img, static_cast<int>(x - u * 0.32f) - 1, static_cast<int>(y - u * 0.08f) - 1, static_cast<int>(x + u * 0.32f) + 1,
             static_cast<int>(y + u * 0.36f) + 1, edge);
    FillRect(img, static_cast<int>(x - u * 0.32f), static_cast<int>(y - u * 0.08f), static_cast<int>(x + u * 0.32f),
             static_cast<int>(y + u * 0.36f), body);
    FillRect(img, static_cast<int>(x - u * 0.04f), static_cast<int>(y + u * 0.04f), static_cast<int>(x + u * 0.05f),
             static_cast<int>(y + u * 0.22f), kKey);
}

// Any colour other than green or red is shown as grey.
Rgb CrowdColour(ColorHuman c) { return c == ColorHuman::Green ? kGreen : c == ColorHuman::Red ? kRed : kGrey; }

}  // namespace

// A character takes 5 columns and a gap of 1, and the gap after the last one is left out so that
// centring is exact: 3 characters at scale 2 give 3 * 6 * 2 - 2 = 34.
int TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * scale - scale;
}

// x, y is the top left corner. The return value is the distance advanced, which includes the last
// gap, so for non-empty text it is one scale more than TextWidth.
int DrawText(engine::Bitmap& image, int x, int y, const std::string& text, int scale, Rgb colour) {
    int cx = x;
    for (char ch : text) {
        if (const Glyph* g = Find(ch))
            for (int r = 0; r < 7; ++r)
                for (int c = 0; c < 5; ++c)
                    if (g->rows[r] & (0x10 >> c)) FillRect(image, cx + c * scale, y + r * scale, cx + (c + 1) * scale, y + (r + 1) * scale, colour);
        // Advances for a space too, where no glyph was drawn.
        cx += 6 * scale;
    }
    return cx - x;
}

// options.size is the height, and the width is three quarters of it. Throws std::invalid_argument
// when the level is empty or its cells would come out too small to draw.
Picture Render(const Level& level, const Options& options) {
    const int H = options.size, W = options.size * 3 / 4;
    const int w = level.width(), h = level.height();
    // Must come before the divisions by w and h below. At a height of 32 the map area is still 16
    // by 2 px, so it is positive and the cell size check gives the final answer.
    if (H < 32 || w < 1 || h < 1) throw std::invalid_argument("the picture is too small");
    const int margin = std::max(4, H / 32);
    const int textScale = std::max(1, H / 256);
    const int band = 7 * textScale + margin;  // title above the map, facts below
    const int areaW = W - 2 * margin, areaH = H - 2 * margin - 2 * band;
    Framing f;
    // The tighter direction decides, rounded down, so cells are square and the map fits. For size
    // 512 the area is 352 by 420, and a 10x10 map gets min(35, 42) = 35 px cells, with left 17 and
    // top 81.
    f.cellPx = std::min(areaW / w, areaH / h);
    if (f.cellPx < 3)
        throw std::invalid_argument("a " + std::to_string(H) + " px picture leaves " + std::to_string(f.cellPx) +
                                    " px a cell for this " + std::to_string(w) + "x" + std::to_string(h) + " map (3 px at least)");
    f.left = (W - f.cellPx * w) / 2;
    f.top = margin + band + (areaH - f.cellPx * h) / 2;

    Picture pic;
    pic.image = engine::Bitmap(W, H);
    engine::Bitmap& img = pic.image;
    FillRect(img, 0, 0, W, H, kBackground);
    const int px = f.cellPx;
    const Rgb seam = Shade(kFloor, 0.93f);

    // Floor (bar passages included) and walls.
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            int x0 = f.left + c * px, y0 = f.top + r * px;
            bool wall = level.rows[r][c] == '#';
            FillRect(img, x0, y0, x0 + px, y0 + px, wall ? kWall : kFloor);
            // Below 10 px a cell the seams are left out.
            if (wall || px < 10) continue;
            // Each cell draws only its top and left seam, and only against another floor cell, so
            // a shared border gets one line.
            if (r > 0 && level.rows[r - 1][c] != '#') FillRect(img, x0, y0, x0 + px, y0 + 1, seam);
            if (c > 0 && level.rows[r][c - 1] != '#') FillRect(img, x0, y0, x0 + 1, y0 + px, seam);
        }
    // Wall edges facing the floor, so rooms read at a glance.
    const Rgb rim = Shade(kWall, 0.7f);
    const int t = std::max(1, px / 12);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            if (level.rows[r][c] != '#') continue;
            int x0 = f.left + c * px, y0 = f.top + r * px;
            // Positions outside the map count as not floor. That keeps the lookups in range and
            // leaves the outer border of the map without a rim.
            auto floorAt = [&](int rr, int cc) { return rr >= 0 && cc >= 0 && rr < h && cc < w && level.rows[rr][cc] != '#'; };
            if (floorAt(r + 1, c)) FillRect(img, x0, y0 + px - t, x0 + px, y0 + px, rim);
            if (floorAt(r - 1, c)) FillRect(img, x0, y0, x0 + px, y0 + t, rim);
            if (floorAt(r, c + 1)) FillRect(img, x0 + px - t, y0, x0 + px, y0 + px, rim);
            if (floorAt(r, c - 1)) FillRect(img, x0, y0, x0 + t, y0 + px, rim);
        }

    // Bars: solid where the bar starts (in the passage, or in its pocket with the passage open),
    // a ghost where a tap sends it; the number on the bar.
    const int numScale = std::max(1, static_cast<int>(px * 0.55f / 7));
    // The number's scale gives digits about 0.55 of a cell high: 40 px cells give 22 / 7, so scale
    // 3 and 21 px.
    for (const Bar& bar : level.bars) {
        Rgb colour = bar.locked ? kBarLocked : kBar;
        Box shut = CellsBox(f, LevelSource::BarCellsAt(bar, true), 0.1f);
        Box pocket = CellsBox(f, LevelSource::BarCellsAt(bar, false), 0.1f);
        const Box& start = bar.startOpen ? pocket : shut;
        const Box& other = bar.startOpen ? shut : pocket;
        // The ghost goes first, so that the solid bar stays on top if the two boxes overlap.
        FillRect(img, other.x0, other.y0, other.x1, other.y1, colour, 0.3f);
        StrokeRect(img, other.x0, other.y0, other.x1, other.y1, std::max(1, px / 14), colour);
        FillRect(img, start.x0, start.y0, start.x1, start.y1, colour);
        StrokeRect(img, start.x0, start.y0, start.x1, start.y1, std::max(1, px / 20), Shade(colour, 0.55f));
        std::string n = std::to_string(bar.number);
        // A locked bar carries its padlock on the right; the number moves left of it.
        int shift = bar.locked ? -px / 5 : 0;
        CentredText(img, (start.x0 + start.x1) / 2 + shift, (start.y0 + start.y1) / 2, n, numScale, Rgb{40, 36, 30}, false);
        if (bar.locked)
            DrawLock(img, static_cast<float>(start.x1) - px * 0.12f, static_cast<float>(start.y0 + start.y1) / 2 + px * 0.05f,
                     px * 0.6f);
    }

    // Crowds: a disc as wide as the formation, the count on it, the letter beside it.
    for (const auto& c : level.crowds) {
        float cx = static_cast<float>(f.X(c.cell.col)), cy = static_cast<float>(f.Y(c.cell.row));
        // The radius grows with the square root of the count, so the disc's area roughly follows
        // the crowd's size. A count of 1 gives 0.42 of a cell, 4 gives 0.72 and 9 gives 1.02.
        float r = px * std::max(0.42f, 0.3f * std::sqrt(static_cast<float>(c.count)) + 0.12f);
        Rgb col = CrowdColour(c.color);
        Disc(img, cx, cy, r, Shade(col, 0.55f));
        Disc(img, cx, cy, r - std::max(1.0f, px / 14.0f), col);
        std::string count = std::to_string(c.count);
        // Tests whether the count fits at scale 1. With 5 px cells a crowd of 4 has r = 3.6, and
        // 1.6 r = 5.76 is less than the 7 px digit height, so it gets the tag.
        if (TextWidth(count, 1) <= 1.6f * r && 7 <= 1.6f * r) {
            // The largest scale, rounded, that keeps the digits near 1.5 r wide and 1.1 r high.
            // For 12 people on 40 px cells r is about 46, giving min(6.3, 7.3), so scale 6.
            int s = std::max(1, static_cast<int>(std::lround(std::min(1.5f * r / TextWidth(count, 1), 1.1f * r / 7))));
            CentredText(img, static_cast<int>(cx), static_cast<int>(cy), count, s, kText, true);
        } else {
            // The disc is smaller than the smallest digits: the count goes on a tag above it,
            // kept inside the picture, so small pictures of big maps still read.
            const int tw = TextWidth(count, 1) + 2, th = 9;
            int x0 = std::clamp(static_cast<int>(cx + r * 0.3f), 0, img.width - tw);
            int y0 = std::clamp(static_cast<int>(cy - r) - th, 0, img.height - th);
            FillRect(img, x0, y0, x0 + tw, y0 + th, kTag);
            DrawText(img, x0 + 1, y0 + 1, count, 1, kText);
        }
        if (px >= 14) {
            std::string letter(1, c.letter);
            int ls = std::max(1, px / 16);
            // The glyph's lower right corner lands at 0.75 r left of and above the centre, about
            // 1.06 r away, so the letter sits just outside the disc.
            DrawText(img, static_cast<int>(cx - r * 0.75f) - 5 * ls, static_cast<int>(cy - r * 0.75f) - 7 * ls, letter, ls, Rgb{50, 50, 60});
        }
        // The bow sits near the disc's upper right edge, on the side away from the letter.
        if (c.keyInside) DrawKey(img, cx + r * 0.55f, cy - r * 0.7f, px * 0.8f);
        if (c.roadKey) {
            // A floor key carries its crowd's letter, so it reads whose key it is.
            const float kx = static_cast<float>(f.X(c.roadKey->col)), ky = static_cast<float>(f.Y(c.roadKey->row));
            // Moving the bow a quarter cell left balances the key in its cell: at a size of 0.8
            // cells it reaches from about 0.49 left to 0.44 right of kx.
            DrawKey(img, kx - px * 0.25f, ky, px * 0.8f);
            if (px >= 14) {
                int ls = std::max(1, px / 16);
                DrawText(img, static_cast<int>(kx + px * 0.2f), static_cast<int>(ky - px * 0.45f), std::string(1, c.letter), ls,
                         Rgb{50, 50, 60});
            }
        }
    }

    // The name above, the facts below.
    auto line = [&](const std::string& text, int y) {
        // Shrinks the text step by step until it fits between the margins. At scale 1 it is drawn
        // whatever its length, and what passes the image edge is cut off.
        int s = textScale;
        while (s > 1 && TextWidth(text, s) > W - 2 * margin) --s;
        DrawText(img, (W - TextWidth(text, s)) / 2, y, text, s, kText);
    };
    line(level.name, margin);
    std::string facts = std::to_string(level.bars.size()) + " BARS  " + std::to_string(level.crowds.size()) + " CROWDS";
    if (!level.solution.empty()) {
        facts += "  SOLUTION";
        for (int m : level.solution) facts += " " + std::to_string(m);
    }
    line(facts, H - margin - 7 * textScale);
    pic.framing = f;
    return pic;
}

}  // namespace Tarn::LevelRender
