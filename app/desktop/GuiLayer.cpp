/*
 * Builds one frame of Dear ImGui draw data from the game's UI items and the console's passes. The
 * constructor creates the context and bakes the fonts; each frame then runs NewFrame, the UI
 * drawing, RunPasses and Finish, with PrepareHeadlessFrame ahead of NewFrame when no platform
 * backend fills in the display size. UI items go to the background draw list, so they lie beneath
 * any ImGui window. Each one is converted from y-up pixels to y-down points, then drawn as text,
 * as a radial fill or through the sprite drawer.
 */
#include "app/desktop/GuiLayer.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/desktop/DearImgui.h"
#include "app/desktop/UiSprites.h"
#include "engine/core/Log.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/GuiPasses.h"

namespace Tarn::Desktop {
namespace {

constexpr float kConsoleFontPx = 16;
constexpr float kUiFontPx = 48;  // baked size; UI text scales from it
constexpr float kIconFontPx = 96;  // baked size; icons are drawn large (buttons) and scale down
constexpr const char* kIconFontFile = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

ImU32 ToU32(engine::Color c) { return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, c.a}); }

// Falls back to ImGui's built-in font at the same size when the file is missing or cannot be
// loaded, so text can still be drawn. The glyph ranges are static because the atlas keeps only a
// pointer to them until it is built.
ImFont* AddFont(ImFontAtlas* atlas, const char* file, float px) {
    if (std::filesystem::exists(file)) {
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        cfg.OversampleV = 2;
        // Latin-1 and the dash the game's notices use.
        static const ImWchar ranges[] = {0x0020, 0x00FF, 0x2014, 0x2014, 0};
        if (ImFont* f = atlas->AddFontFromFileTTF(file, px, &cfg, ranges)) return f;
    }
    ImFontConfig cfg;
    cfg.SizePixels = px;
    return atlas->AddFontDefault(&cfg);
}

// Only the glyphs the icon table names go into the atlas.
ImFont* AddIconFont(ImFontAtlas* atlas) {
    if (!std::filesystem::exists(kIconFontFile)) {
        engine::Log::Warning(std::string("Desktop: icon font ") + kIconFontFile + " not found; icons are not drawn");
        return nullptr;
    }
    static const ImVector<ImWchar> ranges = [] {  // read when the atlas is built: must outlive it
        ImFontGlyphRangesBuilder builder;
        // The builder marks code points in a bit set, so duplicates and order in the table do not
        // matter. BuildRanges then writes first-last pairs ending in 0: code points 5, 6 and 9
        // would give 5,6,9,9,0.
        for (const auto& [name, cp] : IconTable()) builder.AddChar(static_cast<ImWchar>(cp));
        ImVector<ImWchar> r;
        builder.BuildRanges(&r);
        return r;
    }();
    ImFontConfig cfg;
    // Glyphs this large would take about four times the atlas area with the 2 by 2 oversampling of
    // the text fonts.
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    ImFont* f = atlas->AddFontFromFileTTF(kIconFontFile, kIconFontPx, &cfg, ranges.Data);
    if (!f) engine::Log::Warning(std::string("Desktop: icon font ") + kIconFontFile + " could not be read; icons are not drawn");
    return f;
}

}  // namespace

GuiLayer::GuiLayer() {
    IMGUI_CHECKVERSION();
    m_Context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from reading or writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    const char* sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    m_Console = AddFont(io.Fonts, sans, kConsoleFontPx);
    m_UiRegular = AddFont(io.Fonts, sans, kUiFontPx);
    m_UiBold = AddFont(io.Fonts, bold, kUiFontPx);
    m_Icons = AddIconFont(io.Fonts);
    // All fonts have to be added before this point. m_Icons may be null here, and the sprite
    // drawer receives it as it is.
    io.Fonts->Build();
    m_Sprites = std::make_unique<UiSprites>(m_Icons);
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 6;
    style.FrameRounding = 4;
    m_Imgui = std::make_unique<DearImgui>(m_Console);
}

GuiLayer::~GuiLayer() {
    // Released while the context still exists. The remaining members, m_Sprites among them, are
    // destroyed after this body, when the context is gone, so their destructors must not call
    // ImGui.
    m_Imgui.reset();
    ImGui::DestroyContext(m_Context);
}

void GuiLayer::PrepareHeadlessFrame(engine::Vector2 displaySize, float dt) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {displaySize.x, displaySize.y};
    io.DisplayFramebufferScale = {1, 1};
    // ImGui requires a positive time step once frames are running, so zero or negative input
    // becomes a sixtieth of a second.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60;
    // Runs only while no texture is set. Fetching the pixels makes sure the atlas is built, and
    // any non-zero ID then marks it as present.
    if (!io.Fonts->TexID) {
        unsigned char* px;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));  // the software atlas
    }
}

void GuiLayer::NewFrame() { ImGui::NewFrame(); }

engine::Imgui& GuiLayer::imgui() { return *m_Imgui; }

// True only while a text field is being edited, so merely having a console window focused does not
// take keys from the game.
bool GuiLayer::wantsKeyboard() const { return ImGui::GetIO().WantTextInput; }

void GuiLayer::DrawUi(const std::vector<engine::UIDrawItem>& items, float screenHeight, float pointsPerPixel) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // UI items are screen pixels with y up; ImGui works in points with y down.
    float sx = pointsPerPixel, sy = pointsPerPixel;
    for (const auto& item : items) {
        if (item.kind == engine::UIDrawItem::Kind::Text) {
            DrawText(item, screenHeight, sx);
            continue;
        }
        if (item.color.a <= 0) continue;
        ImVec2 p[4];
        // With a screen height of 1080 and a scale of 0.5, a corner at y = 1000 lands at (1080 -
        // 1000) * 0.5 = 40 points from the top.
        for (int i = 0; i < 4; ++i) p[i] = {item.corners[i].x * sx, (screenHeight - item.corners[i].y) * sy};
        // A completely filled radial image needs no arc and takes the ordinary sprite path below.
        if (item.imageType == engine::Image::Type::Filled && item.fillKind == engine::Image::FillKind::Radial360 &&
            item.fillLevel < 1) {
            DrawRadial(item, p);
            continue;
        }
        m_Sprites->Draw(dl, item, p);
    }
}

// A clockwise fill from twelve o'clock: a pie, or for rings the arc of the ring.
void GuiLayer::DrawRadial(const engine::UIDrawItem& item, const ImVec2* p) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    ImU32 col = ToU32(item.color);
    ImVec2 c{(p[0].x + p[2].x) * 0.5f, (p[0].y + p[2].y) * 0.5f};
    float r = std::min(std::fabs(p[2].x - p[0].x), std::fabs(p[2].y - p[0].y)) * 0.5f;
    // With y pointing down, growing angles run clockwise. A fill of 0.25 goes from -90 degrees to
    // 0, which is twelve to three o'clock.
    float start = -engine::kPi / 2, end = start + 2 * engine::kPi * std::clamp(item.fillLevel, 0.0f, 1.0f);
    if (item.sprite == "ring") {
        float t = 0.24f * r;  // 12% of the shorter side
        // The stroke is centred on its path, so the path is pulled in by half the thickness. For r
        // = 50, t is 12 and the path radius 44, covering 38 to 50.
        dl->PathArcTo(c, r - t / 2, start, end, 48);
        dl->PathStroke(col, 0, t);
        return;
    }
    dl->PathLineTo(c);
    dl->PathArcTo(c, r, start, end, 48);
    dl->PathFillConvex(col);
}

void GuiLayer::DrawSceneUi(const engine::Scene& scene, float screenHeight, float pointsPerPixel) {
    DrawUi(engine::CollectDrawItems(scene), screenHeight, pointsPerPixel);
}

// Works in two passes: the first splits the runs into lines and measures them, the second places
// them, since centred and bottom alignment need the total height and each line's width beforehand.
void GuiLayer::DrawText(const engine::UIDrawItem& item, float screenHeight, float pxScale) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    // Points into the item's runs without copying, so it is valid only while the item is.
    struct Piece {
        const engine::TextRun* run;
        std::string_view text;
        float size, width;
    };
    struct Line {
        std::vector<Piece> pieces;
        float width = 0, height = 0;
    };
    // Starts with one line so that lines.back() is valid from the first run on.
    std::vector<Line> lines(1);
    float baseSize = std::max(1.0f, item.fontSize * item.pixelScale * pxScale);
    for (const auto& run : item.runs) {
        float size = (run.size > 0 ? run.size : item.fontSize) * item.pixelScale * pxScale;
        ImFont* font = uiFont(run.bold);
        std::string_view rest = run.text;
        while (true) {
            size_t nl = rest.find('\n');
            std::string_view part = rest.substr(0, nl);
            if (!part.empty()) {
                float w = font->CalcTextSizeA(size, FLT_MAX, 0, part.data(), part.data() + part.size()).x;
                lines.back().pieces.push_back({&run, part, size, w});
                lines.back().width += w;
            }
            // Set even when the part is empty, so a blank line takes the height of the run it
            // belongs to. "a\n\nb" gives three lines, the middle one without pieces.
            lines.back().height = std::max(lines.back().height, size);
            if (nl == std::string_view::npos) break;
            lines.emplace_back();
            rest = rest.substr(nl + 1);
        }
    }
    float total = 0;
    for (auto& l : lines) {
        // Reached with zero height when the item has no runs at all.
        if (l.height <= 0) l.height = baseSize;
        l.height *= 1.15f * item.lineSpacing;
        total += l.height;
    }
    engine::Rect r = item.screenRect;
    float left = r.x * pxScale, right = (r.x + r.width) * pxScale;
    float top = (screenHeight - (r.y + r.height)) * pxScale, bottom = (screenHeight - r.y) * pxScale;
    // The alignment's numeric value is read as row * 3 + column: 5 gives column 2 and row 1,
    // right-aligned in the middle. The enum's order must keep to that.
    int a = static_cast<int>(item.alignment), col = a % 3, row = a / 3;
    float y = row == 0 ? top : row == 1 ? (top + bottom - total) * 0.5f : bottom - total;
    const ImVec4 clip{-1e5f, -1e5f, 1e5f, 1e5f};  // overflowing text stays visible
    for (const auto& l : lines) {
        float x = col == 0 ? left : col == 1 ? (left + right - l.width) * 0.5f : right - l.width;
        for (const auto& p : l.pieces) {
            if (p.run->color.a > 0) {
                ImFont* font = uiFont(p.run->bold);
                // Baseline-align mixed sizes at the bottom of the line box.
                float py = y + (l.height - p.size * 1.15f * item.lineSpacing) + p.size * 0.075f;
                // A dark rim keeps labels readable over the bright floor and crowds of their colour.
                float rim = std::max(1.0f, std::round(p.size * 0.05f));
                // The rim's alpha follows the text's, so fading text takes its rim along.
                ImU32 rimColor = ImGui::ColorConvertFloat4ToU32({0.05f, 0.07f, 0.12f, 0.8f * p.run->color.a});
                // Eight directions: with four, large text shows notches at the rim's diagonals.
                const float q = rim * 0.7071f;
                for (ImVec2 d : {ImVec2{-rim, 0}, ImVec2{rim, 0}, ImVec2{0, -rim}, ImVec2{0, rim}, ImVec2{-q, -q}, ImVec2{q, -q},
                                 ImVec2{-q, q}, ImVec2{q, q}})
                    dl->AddText(font, p.size, {std::round(x + d.x), std::round(py + d.y)}, rimColor, p.text.data(),
                                p.text.data() + p.text.size(), 0, &clip);
                // Drawn after the rim copies so that the glyph covers their inner parts and only
                // the edge shows.
                dl->AddText(font, p.size, {std::round(x), std::round(py)}, ToU32(p.run->color), p.text.data(),
                            p.text.data() + p.text.size(), 0, &clip);
            }
            // Fully transparent pieces still advance x, so hiding a run does not shift the text
            // after it.
            x += p.width;
        }
        y += l.height;
    }
}

// A null passes pointer is allowed and leaves the pass empty. The pointer flag is read after
// EndPass, and wantsPointer() reports that value until the next call.
void GuiLayer::RunPasses(engine::GuiPasses* passes) {
    m_Imgui->BeginPass();
    if (passes) passes->Run(*m_Imgui);
    m_Imgui->EndPass();
    m_WantPointer = m_Imgui->pointerOverControls();
}

// Ends the frame. The returned data belongs to ImGui and holds only until the next NewFrame, so it
// must be rendered before then.
ImDrawData* GuiLayer::Finish() {
    ImGui::Render();
    return ImGui::GetDrawData();
}

}  // namespace Tarn::Desktop
