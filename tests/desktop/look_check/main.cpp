// look_check FILE CHECK...: measures what a player would see in a picture of the game and exits 0
// when every named check holds, printing each measurement.
//   strip    the bottom strip (ad banner over the white strip) is 5% to 12% of the height, and the
//            orange "AD" badge lies wholly inside it
//   board    the board (its pale floor and walls) shows above the strip, a sizeable share of the
//            screen, not cut by the strip or the screen's edges
//   next     the green Next button of the win screen shows whole above the strip
//   caption  under the blue round button (Swap) its white caption shows, wholly above the strip
//   crowds   on the board, the green and the red crowd (found by their own colours) still differ
//            by 20 in CIE L* once seen with deuteranopia (Machado 2009, full severity, on linear
//            RGB)
//   keys     the gold key and the padlock's body on the board (found by their own colours) are
//            each at least 24 px tall
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Image.h"

namespace {

struct Rgb {
    int r, g, b;
};

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // inclusive
    long count = 0;
    bool empty() const { return count == 0; }
    int height() const { return empty() ? 0 : y1 - y0 + 1; }
    int width() const { return empty() ? 0 : x1 - x0 + 1; }
    void Add(int x, int y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        ++count;
    }
};

class Picture {
public:
    explicit Picture(engine::Bitmap b) : m_B(std::move(b)) {}
    int w() const { return m_B.width; }
    int h() const { return m_B.height; }
    Rgb at(int x, int y) const {
        const std::uint8_t* p = &m_B.rgba[(static_cast<size_t>(y) * m_B.width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Pixels of rows [y0, y1) matching `is`.
    Box Find(const std::function<bool(Rgb)>& is, int y0 = 0, int y1 = -1, int x0 = 0, int x1 = -1) const {
        Box box;
        if (y1 < 0) y1 = h();
        if (x1 < 0) x1 = w();
        for (int y = std::max(0, y0); y < std::min(y1, h()); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, w()); ++x)
                if (is(at(x, y))) box.Add(x, y);
        return box;
    }

    // The largest 4-connected area of pixels matching `is` in rows [y0, y1) and columns [x0, x1).
    Box Largest(const std::function<bool(Rgb)>& is, int y1, int y0 = 0, int x0 = 0, int x1 = -1) const {
        if (x1 < 0) x1 = w();
        std::vector<char> seen(static_cast<size_t>(w()) * h(), 0);
        std::vector<std::pair<int, int>> stack;
        Box best;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                if (seen[static_cast<size_t>(y) * w() + x] || !is(at(x, y))) continue;
                Box box;
                stack.push_back({x, y});
                seen[static_cast<size_t>(y) * w() + x] = 1;
                while (!stack.empty()) {
                    auto [cx, cy] = stack.back();
                    stack.pop_back();
                    box.Add(cx, cy);
                    const int next[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
                    for (const auto& n : next) {
                        if (n[0] < x0 || n[0] >= x1 || n[1] < y0 || n[1] >= y1) continue;
                        char& s = seen[static_cast<size_t>(n[1]) * w() + n[0]];
                        if (s || !is(at(n[0], n[1]))) continue;
                        s = 1;
                        stack.push_back({n[0], n[1]});
                    }
                }
                if (box.count > best.count) best = box;
            }
        return best;
    }

private:
    engine::Bitmap m_B;
};

bool Near(Rgb c, Rgb want, int tolerance) {
    return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance && std::abs(c.b - want.b) <= tolerance;
}

// The banner's backing and the white strip under it.
bool IsStrip(Rgb c) { return Near(c, {237, 242, 255}, 6) || Near(c, {255, 255, 255}, 4); }
bool IsOrange(Rgb c) { return Near(c, {250, 153, 33}, 24); }
// Floor and walls: pale and blue-tinted (greys, white text and the strip's white are not).
bool IsBoard(Rgb c) { return c.r > 150 && c.g > 160 && c.b > 200 && c.b >= c.r + 10 && c.r < 236; }
bool IsButtonGreen(Rgb c) { return Near(c, {56, 189, 92}, 20); }
bool IsButtonBlue(Rgb c) { return Near(c, {64, 140, 242}, 20); }
bool IsCaptionWhite(Rgb c) { return c.r > 235 && c.g > 235 && c.b > 235; }
// The crowds' shaded bodies: clearly green, clearly red.
bool IsCrowdGreen(Rgb c) { return c.g > c.r + 50 && c.g > c.b + 35; }
bool IsCrowdRed(Rgb c) { return c.r > 90 && c.g < 0.45 * c.r && c.b < 0.5 * c.r; }
// Key gold is warmer than the bars' yellow (green about 0.84 of red), the padlock's body a deep
// orange; shading keeps each one's ratio of green to red.
bool IsKeyGold(Rgb c) { return c.r > 150 && c.g > 0.66 * c.r && c.g < 0.79 * c.r && c.b < 0.2 * c.r; }
bool IsLockBody(Rgb c) { return c.r > 100 && c.g > 0.42 * c.r && c.g < 0.62 * c.r && c.b < 0.25 * c.r; }

int StripTop(const Picture& p) {
    int y = p.h();
    auto edgesAreStrip = [&](int row) {
        for (int x : {0, 1, 2, p.w() - 3, p.w() - 2, p.w() - 1})
            if (!IsStrip(p.at(x, row))) return false;
        return true;
    };
    while (y > 0 && edgesAreStrip(y - 1)) --y;
    return y;
}

double Linear(int v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// CIE L* of a colour as a deuteranope sees it.
double DeuteranopeLightness(Rgb c) {
    static constexpr double m[3][3] = {{0.367322, 0.860646, -0.227968},
                                       {0.280085, 0.672501, 0.047413},
                                       {-0.011820, 0.042940, 0.968881}};
    const double in[3] = {Linear(c.r), Linear(c.g), Linear(c.b)};
    double out[3];
    for (int i = 0; i < 3; ++i) out[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
    double y = 0.2126 * out[0] + 0.7152 * out[1] + 0.0722 * out[2];
    double f = y > 216.0 / 24389 ? std::cbrt(y) : (24389.0 / 27 * y + 16) / 116;
    return 116 * f - 16;
}

double MedianLightness(const Picture& p, const Box& area, bool (*is)(Rgb), long& n) {
    std::vector<double> l;
    for (int y = area.y0; y <= area.y1; ++y)
        for (int x = area.x0; x <= area.x1; ++x)
            if (is(p.at(x, y))) l.push_back(DeuteranopeLightness(p.at(x, y)));
    n = static_cast<long>(l.size());
    if (l.empty()) return 0;
    std::nth_element(l.begin(), l.begin() + l.size() / 2, l.end());
    return l[l.size() / 2];
}

bool fail(const char* what) {
    std::fprintf(stderr, "look_check: %s\n", what);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: look_check FILE strip|board|next|caption|crowds|keys...\n");
        return 2;
    }
    auto bitmap = engine::LoadImageFile(argv[1]);
    if (!bitmap) {
        std::fprintf(stderr, "look_check: %s is missing or not an image\n", argv[1]);
        return 1;
    }
    const Picture p(std::move(*bitmap));
    const int top = StripTop(p);
    const Box board = p.Largest(IsBoard, top);
    bool ok = true;
    std::printf("look_check: %s %dx%d, strip %d px (%.1f%% of the height)\n", argv[1], p.w(), p.h(), p.h() - top,
                100.0 * (p.h() - top) / p.h());
    for (int i = 2; i < argc; ++i) {
        const std::string check = argv[i];
        if (check == "strip") {
            double share = static_cast<double>(p.h() - top) / p.h();
            if (share < 0.05 || share > 0.12) ok = fail("the strip is not 5% to 12% of the height");
            Box badge = p.Find(IsOrange, top);
            std::printf("  AD badge rows %d..%d, strip rows %d..%d\n", badge.y0, badge.y1, top, p.h() - 1);
            // Cut off by the strip's top, the badge would go on in the row above it.
            Box above = badge.empty() ? Box{} : p.Find(IsOrange, top - 3, top, badge.x0, badge.x1 + 1);
            if (badge.height() < 10 || badge.y0 <= top || badge.y1 >= p.h() - 1 || !above.empty())
                ok = fail("the AD badge is not wholly inside the strip");
        } else if (check == "board") {
            std::printf("  board %d..%d x %d..%d, %.1f%% of the screen\n", board.x0, board.x1, board.y0, board.y1,
                        100.0 * board.count / (p.w() * p.h()));
            if (board.count < 0.05 * p.w() * p.h()) ok = fail("no board, or too little of it");
            else if (board.y1 >= top - 2 || board.y0 <= 0 || board.x0 <= 0 || board.x1 >= p.w() - 1)
                ok = fail("the board runs under the strip or off the screen");
        } else if (check == "next") {
            Box next = p.Largest(IsButtonGreen, p.h());  // the confetti has bits of the same green
            std::printf("  Next %d..%d x %d..%d\n", next.x0, next.x1, next.y0, next.y1);
            if (next.count < 0.004 * p.w() * p.h()) ok = fail("no Next button");
            else if (next.y1 >= top || next.y0 <= 0) ok = fail("the Next button is cut by the strip or the screen");
        } else if (check == "caption") {
            Box disc = p.Find(IsButtonBlue);
            Box caption = disc.empty() ? Box{} : p.Find(IsCaptionWhite, disc.y1 + 1, p.h(), disc.x0, disc.x1 + 1);
            std::printf("  button rows %d..%d, its caption rows %d..%d\n", disc.y0, disc.y1, caption.y0, caption.y1);
            // Only the caption's own rows: the strip's white starts at its top.
            Box own = disc.empty() ? Box{} : p.Find(IsCaptionWhite, disc.y1 + 1, top, disc.x0, disc.x1 + 1);
            if (disc.empty()) ok = fail("no blue round button");
            else if (own.count < 20 || own.y1 >= top - 1) ok = fail("the caption is not wholly above the strip");
        } else if (check == "crowds") {
            long greens = 0, reds = 0;
            double lg = MedianLightness(p, board, IsCrowdGreen, greens);
            double lr = MedianLightness(p, board, IsCrowdRed, reds);
            std::printf("  deuteranope L*: green %.1f (%ld px), red %.1f (%ld px), difference %.1f\n", lg, greens, lr,
                        reds, std::fabs(lg - lr));
            if (greens < 30 || reds < 30) ok = fail("no green or no red crowd on the board");
            else if (std::fabs(lg - lr) < 20) ok = fail("the crowds differ by less than 20 in L* without hue");
        } else if (check == "keys") {
            Box key = p.Largest(IsKeyGold, board.y1 + 1, board.y0, board.x0, board.x1 + 1);
            Box lock = p.Largest(IsLockBody, board.y1 + 1, board.y0, board.x0, board.x1 + 1);
            std::printf("  key %d px tall (%ld px), padlock %d px tall (%ld px)\n", key.height(), key.count,
                        lock.height(), lock.count);
            if (key.height() < 24 || lock.height() < 24) ok = fail("a key or a padlock is under 24 px tall");
        } else {
            std::fprintf(stderr, "look_check: unknown check %s\n", check.c_str());
            return 2;
        }
    }
    return ok ? 0 : 1;
}
