#include "app/desktop/UiSprites.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/ui/DrawList.h"

namespace Tarn::Desktop {
namespace {

using engine::Image;
using engine::UIDrawItem;

// Codepoints from the icon font package's scss/_variables.scss.
const std::vector<std::pair<std::string_view, unsigned>> kIcons = {
    {"arrow_forward", 0xe5c8}, {"block", 0xe14b}, {"bug_report", 0xe868}, {"check", 0xe5ca},
    {"close", 0xe5cd}, {"emoji_events", 0xea23}, {"favorite", 0xe87d}, {"help", 0xe887},
    {"home", 0xe88a}, {"hourglass_empty", 0xe88b}, {"info", 0xe88e}, {"lock", 0xe897},
    {"mobile_off", 0xe201}, {"ondemand_video", 0xe63a}, {"palette", 0xe40a}, {"pause", 0xe034},
    {"person_add", 0xe7fe}, {"play_arrow", 0xe037}, {"refresh", 0xe5d5}, {"replay", 0xe042},
    {"settings", 0xe8b8}, {"skip_next", 0xe044}, {"star", 0xe838}, {"star_border", 0xe83a},
    {"swap_horiz", 0xe8d4}, {"thumb_up", 0xe8dc}, {"touch_app", 0xe913}, {"undo", 0xe166},
    {"vibration", 0xe62d}, {"volume_off", 0xe04f}, {"volume_up", 0xe050}, {"vpn_key", 0xe0da},
};

enum class Shape { Plain, Rounded, Pill, Circle, Ring, Bubble, Icon, Unknown };

Shape ShapeOf(std::string_view sprite) {
    if (sprite.empty()) return Shape::Plain;
    if (sprite == "rounded") return Shape::Rounded;
    if (sprite == "pill") return Shape::Pill;
    if (sprite == "circle") return Shape::Circle;
    if (sprite == "ring") return Shape::Ring;
    if (sprite == "bubble") return Shape::Bubble;
    if (sprite.starts_with("icon:")) return Shape::Icon;
    return Shape::Unknown;
}

ImVec2 Add(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }
ImVec2 Sub(ImVec2 a, ImVec2 b) { return {a.x - b.x, a.y - b.y}; }
ImVec2 Mul(ImVec2 a, float s) { return {a.x * s, a.y * s}; }
float Len(ImVec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }

// The image's own rectangle: x to the right, y up, in points; mapped onto the (possibly rotated
// or mirrored) quad on the screen.
struct Frame {
    ImVec2 origin, ux, uy;
    float w = 0, h = 0;

    Frame(ImVec2 bl, ImVec2 tl, ImVec2 br) : origin(bl) {
        ImVec2 u = Sub(br, bl), v = Sub(tl, bl);
        w = Len(u), h = Len(v);
        ux = w > 0 ? Mul(u, 1 / w) : ImVec2{1, 0};
        uy = h > 0 ? Mul(v, 1 / h) : ImVec2{0, -1};
    }
    ImVec2 At(float x, float y) const { return Add(origin, Add(Mul(ux, x), Mul(uy, y))); }
    float shorter() const { return std::min(w, h); }
};

// Enough segments for a smooth arc of this radius (in points) over a quarter turn.
int QuarterSegments(float r) { return std::clamp(static_cast<int>(std::sqrt(std::max(r, 0.0f)) * 1.5f) + 2, 3, 24); }

using Poly = std::vector<ImVec2>;

// A rounded rectangle in frame coordinates, corners of radius r (clamped to half the shorter side).
void RoundedRect(const Frame& f, float x0, float y0, float x1, float y1, float r, Poly& out) {
    r = std::clamp(r, 0.0f, std::min(x1 - x0, y1 - y0) * 0.5f);
    if (r < 0.5f) {
        for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) out.push_back(f.At(x, y));
        return;
    }
    const int n = QuarterSegments(r);
    const float cx[4] = {x1 - r, x1 - r, x0 + r, x0 + r}, cy[4] = {y0 + r, y1 - r, y1 - r, y0 + r};
    for (int c = 0; c < 4; ++c) {  // bottom-right, top-right, top-left, bottom-left
        float a0 = -engine::kPi / 2 + c * engine::kPi / 2;
        for (int i = 0; i <= n; ++i) {
            float a = a0 + (engine::kPi / 2) * i / n;
            out.push_back(f.At(cx[c] + r * std::cos(a), cy[c] + r * std::sin(a)));
        }
    }
}

void Ellipse(const Frame& f, float cx, float cy, float rx, float ry, Poly& out) {
    const int n = 4 * QuarterSegments(std::max(rx, ry));
    for (int i = 0; i < n; ++i) {
        float a = 2 * engine::kPi * i / n;
        out.push_back(f.At(cx + rx * std::cos(a), cy + ry * std::sin(a)));
    }
}

// Dear ImGui puts its anti-aliasing fringe outside only for clockwise polygons (on the y-down
// screen); a mirrored image would otherwise get its fringe inside.
void Orient(Poly& p) {
    float area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const ImVec2 &a = p[i], &b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(p.begin(), p.end());
}

void Fill(ImDrawList* dl, Poly& p, ImU32 col) {
    p.erase(std::unique(p.begin(), p.end(), [](ImVec2 a, ImVec2 b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) < 1e-3f; }),
            p.end());
    if (p.size() < 3) return;
    Orient(p);
    dl->AddConvexPolyFilled(p.data(), static_cast<int>(p.size()), col);
}

}  // namespace

const std::vector<std::pair<std::string_view, unsigned>>& IconTable() { return kIcons; }

unsigned IconCodepoint(std::string_view name) {
    for (const auto& [n, cp] : kIcons)
        if (n == name) return cp;
    return 0;
}

void UiSprites::WarnOnce(const std::string& what) {
    if (m_Warned.insert(what).second) engine::Log::Warning("Desktop: " + what);
}

void UiSprites::Draw(ImDrawList* dl, const UIDrawItem& item, const ImVec2 corners[4]) {
    const ImU32 col = ImGui::ColorConvertFloat4ToU32({item.color.r, item.color.g, item.color.b, item.color.a});
    Shape shape = ShapeOf(item.sprite);
    Frame f(corners[0], corners[1], corners[3]);
    if (f.w <= 0 || f.h <= 0) return;
    // Points per local unit, for the fallback corner radius of sliced images.
    float pixelW = std::hypot(item.corners[3].x - item.corners[0].x, item.corners[3].y - item.corners[0].y);
    float unit = item.pixelScale * (pixelW > 0 ? f.w / pixelW : 1);

    if (shape == Shape::Unknown) {
        WarnOnce("unknown sprite '" + item.sprite + "' drawn as a plain rectangle");
        shape = item.imageType == Image::Type::Sliced ? Shape::Rounded : Shape::Plain;
    }
    if (shape == Shape::Plain) {
        dl->AddQuadFilled(corners[0], corners[1], corners[2], corners[3], col);
        return;
    }

    // Horizontal and vertical fills show part of the sprite: the shape keeps its full size and is
    // cut, so a filling circle stays round (upright images only; rotated ones shape the part).
    bool cut = item.imageType == Image::Type::Filled && item.fillKind != Image::FillKind::Radial360 &&
               (item.uv.width < 1 || item.uv.height < 1) && item.uv.width > 0 && item.uv.height > 0 &&
               std::fabs(f.ux.y) < 1e-3f;
    if (cut) {
        ImVec2 clipMin{std::min(corners[0].x, corners[2].x), std::min(corners[0].y, corners[2].y)};
        ImVec2 clipMax{std::max(corners[0].x, corners[2].x), std::max(corners[0].y, corners[2].y)};
        float fw = f.w / item.uv.width, fh = f.h / item.uv.height;
        f.origin = f.At(-item.uv.x * fw, -item.uv.y * fh);
        f.w = fw, f.h = fh;
        dl->PushClipRect(clipMin, clipMax, true);
    }

    Poly p;
    const float s = f.shorter();
    switch (shape) {
        case Shape::Rounded:
            RoundedRect(f, 0, 0, f.w, f.h, item.sprite == "rounded" ? 0.25f * s : 12 * unit, p);
            Fill(dl, p, col);
            break;
        case Shape::Pill:
            RoundedRect(f, 0, 0, f.w, f.h, 0.5f * s, p);
            Fill(dl, p, col);
            break;
        case Shape::Circle:
            Ellipse(f, f.w / 2, f.h / 2, f.w / 2, f.h / 2, p);
            Fill(dl, p, col);
            break;
        case Shape::Ring: {
            float t = 0.12f * s;  // the stroke is centred on the path: inset by half of it
            Ellipse(f, f.w / 2, f.h / 2, std::max(0.0f, f.w / 2 - t / 2), std::max(0.0f, f.h / 2 - t / 2), p);
            Orient(p);
            dl->AddPolyline(p.data(), static_cast<int>(p.size()), col, ImDrawFlags_Closed, t);
            break;
        }
        case Shape::Bubble: {
            float tail = 0.18f * f.h, bodyH = f.h - tail;
            RoundedRect(f, 0, tail, f.w, f.h, 0.25f * std::min(f.w, bodyH), p);
            Fill(dl, p, col);
            // The tail overlaps the body a little so no seam shows between the two fills.
            float half = std::min(0.15f * f.w, 0.8f * tail), overlap = std::min(2.0f, bodyH * 0.1f);
            Poly t = {f.At(f.w / 2 - half, tail + overlap), f.At(f.w / 2 + half, tail + overlap), f.At(f.w / 2, 0)};
            Fill(dl, t, col);
            break;
        }
        case Shape::Icon: {
            std::string_view name = std::string_view(item.sprite).substr(5);
            unsigned cp = IconCodepoint(name);
            const ImFontGlyph* g = cp && m_Icons ? m_Icons->FindGlyphNoFallback(static_cast<ImWchar>(cp)) : nullptr;
            if (!cp) WarnOnce("unknown icon '" + std::string(name) + "' not drawn");
            else if (m_Icons && !g) WarnOnce("the icon font has no glyph for '" + std::string(name) + "'");
            if (!g) break;
            // The glyph's design square fits the rectangle (icons keep their relative sizes);
            // its ink is centred, and never larger than the rectangle.
            float gw = g->X1 - g->X0, gh = g->Y1 - g->Y0;
            if (gw <= 0 || gh <= 0) break;
            float k = std::min({s / m_Icons->FontSize, f.w / gw, f.h / gh});
            float hw = gw * k / 2, hh = gh * k / 2, cx = f.w / 2, cy = f.h / 2;
            // Glyph rows run top to bottom (V0 at the top), the frame's y runs up.
            ImVec2 a = f.At(cx - hw, cy + hh), b = f.At(cx + hw, cy + hh), c = f.At(cx + hw, cy - hh), d = f.At(cx - hw, cy - hh);
            dl->PrimReserve(6, 4);
            dl->PrimQuadUV(a, b, c, d, {g->U0, g->V0}, {g->U1, g->V0}, {g->U1, g->V1}, {g->U0, g->V1}, col);
            break;
        }
        default:
            break;
    }
    if (cut) dl->PopClipRect();
}

}  // namespace Tarn::Desktop
