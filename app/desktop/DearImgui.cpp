/*
 * Puts immediate-mode controls on screen at rectangles the caller chooses, with Dear ImGui
 * supplying windows, input and drawing. A control starts with Place, which sets the cursor and
 * pushes an id that has to be popped again. Scroll views and windows push a Frame, and the
 * innermost one decides how later rectangles are shifted. Calls belong between BeginPass and
 * EndPass: the first restarts the counters behind the ids, the second closes what is still open
 * and works out whether the pointer is over a control.
 */
#include "app/desktop/DearImgui.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <cfloat>
#include <cmath>

namespace Tarn::Desktop {
namespace {

using engine::Color;
using engine::GUIStyle;
using engine::Rect;
using engine::TextAlign;
using engine::Vector2;

constexpr ImGuiWindowFlags kHostFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollWithMouse;

Color FromIm(ImVec4 v) { return {v.x, v.y, v.z, v.w}; }

bool Same(Rect a, Rect b) {
    return std::fabs(a.x - b.x) < 0.5f && std::fabs(a.y - b.y) < 0.5f && std::fabs(a.width - b.width) < 0.5f &&
           std::fabs(a.height - b.height) < 0.5f;
}

}  // namespace

// Ids are handed out by counting, so restarting at zero gives the nth control of each pass the
// same id, and ImGui finds its press and edit state again. An extra control in the middle of a
// pass shifts the ids after it. The scroll positions returned last are kept, for BeginScrollView
// to compare with.
void DearImgui::BeginPass() {
    m_HostOpen = false;
    m_Host = nullptr;
    m_Ids = 0;
    m_Controls = 0;
    m_ScrollViews = 0;
    m_Frames.clear();
    color = Color::White();
}

void DearImgui::EndPass() {
    while (!m_Frames.empty()) {  // unbalanced Begin calls: close them so ImGui stays consistent
        if (m_Frames.back().window) ImGui::End();
        else ImGui::EndChild();
        m_Frames.pop_back();
    }
    if (m_HostOpen) {
        ImGui::End();
        m_HostOpen = false;
    }
    ImGuiContext& g = *GImGui;
    // The host covers the whole screen, so being over it counts only when one of its items is
    // hovered; any other window counts as a whole. An active item counts wherever the pointer is,
    // which covers a drag that has left its control.
    m_PointerOver = g.ActiveId != 0 || (g.HoveredWindow && g.HoveredWindow != m_Host) ||
                    (g.HoveredWindow == m_Host && g.HoveredId != 0);
}

Vector2 DearImgui::ScreenSize() const {
    ImVec2 s = ImGui::GetIO().DisplaySize;
    return {s.x, s.y};
}

float DearImgui::FontSize(const GUIStyle* style) const {
    return style && style->fontSize > 0 ? static_cast<float>(style->fontSize) : m_Font->FontSize;
}

// Measures without wrapping, whatever style->wordWrap says. The end pointer is passed because a
// string_view need not be null-terminated.
Vector2 DearImgui::CalcSize(std::string_view text, const GUIStyle* style) const {
    ImVec2 s = m_Font->CalcTextSizeA(FontSize(style), FLT_MAX, 0, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

unsigned DearImgui::Tint(Color c) const {
    return ImGui::ColorConvertFloat4ToU32({c.r * color.r, c.g * color.g, c.b * color.b, c.a * color.a});
}

void DearImgui::Place(Rect rect) {
    if (m_Frames.empty() && !m_HostOpen) {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
        ImGui::Begin("##tarn_gui_host", nullptr, kHostFlags);
        ImGui::PopStyleVar(2);
        m_Host = ImGui::GetCurrentWindow();
        m_HostOpen = true;
    }
    // With a view that starts at (50, 100), a control at (60, 130) lands at (10, 30) inside the
    // child. Window frames add nothing, since the cursor is already relative to the window's
    // corner.
    float dx = m_Frames.empty() ? 0 : m_Frames.back().dx, dy = m_Frames.empty() ? 0 : m_Frames.back().dy;
    ImGui::SetCursorPos({rect.x + dx, rect.y + dy});
    ImGui::PushID(++m_Ids);
    ++m_Controls;
}

// Takes only the size from rect; the position is ImGui's cursor, so this must run after Place and
// before an item moves the cursor on.
Rect DearImgui::ScreenRect(Rect rect) const {
    ImVec2 p = ImGui::GetCursorScreenPos();
    return {p.x, p.y, rect.width, rect.height};
}

void DearImgui::DrawText(Rect r, std::string_view text, const GUIStyle* style, TextAlign fallback) {
    if (text.empty()) return;
    float size = FontSize(style);
    TextAlign a = style ? style->alignment : fallback;
    float wrap = style && style->wordWrap ? r.width : 0;
    const char *b = text.data(), *e = text.data() + text.size();
    ImVec2 ts = m_Font->CalcTextSizeA(size, FLT_MAX, wrap, b, e);
    // The alignment's number holds a column and a row: 5 gives column 2 and row 1, right-aligned
    // and vertically centred. For text 40 wide in a box 100 wide the x offset is 2, 30 or 58.
    int col = static_cast<int>(a) % 3, row = static_cast<int>(a) / 3;
    float x = r.x + (col == 0 ? 2 : col == 1 ? (r.width - ts.x) * 0.5f : r.width - ts.x - 2);
    float y = r.y + (row == 0 ? 1 : row == 1 ? (r.height - ts.y) * 0.5f : r.height - ts.y - 1);
    Color tc = style ? style->textColor : FromIm(ImGui::GetStyleColorVec4(ImGuiCol_Text));
    ImVec4 clip{r.x, r.y, r.x + r.width, r.y + r.height};
    ImGui::GetWindowDrawList()->AddText(m_Font, size, {std::floor(x), std::floor(y)}, Tint(tc), b, e, wrap, &clip);
}

void DearImgui::Box(Rect rect, std::string_view text, const GUIStyle* style) {
    Place(rect);
    Rect s = ScreenRect(rect);
    Color bg = style && style->background ? *style->background : Color{0.1f, 0.1f, 0.12f, 0.75f};
    if (bg.a > 0) ImGui::GetWindowDrawList()->AddRectFilled({s.x, s.y}, {s.x + s.width, s.y + s.height}, Tint(bg), 3);
    // Dummy takes up the space without an id, so a box on the host does not by itself count as
    // under the pointer in EndPass.
    ImGui::Dummy({rect.width, rect.height});
    DrawText(s, text, style, TextAlign::UpperCenter);
    ImGui::PopID();
}

bool DearImgui::Button(Rect rect, std::string_view text, const GUIStyle* style) {
    Place(rect);
    Rect s = ScreenRect(rect);
    // ImGui rejects a button of zero size, hence the minimum of 1. The item has to come before its
    // background is drawn, because its state picks the colour.
    bool pressed = ImGui::InvisibleButton("##b", {std::max(rect.width, 1.0f), std::max(rect.height, 1.0f)});
    ImGuiCol which = ImGui::IsItemActive() ? ImGuiCol_ButtonActive : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered : ImGuiCol_Button;
    Color bg = FromIm(ImGui::GetStyleColorVec4(which));
    if (style && style->background) {
        Color c = *style->background;
        bg = which == ImGuiCol_Button ? c : Color{std::min(1.0f, c.r * 1.2f), std::min(1.0f, c.g * 1.2f), std::min(1.0f, c.b * 1.2f), c.a};
    }
    if (bg.a > 0) ImGui::GetWindowDrawList()->AddRectFilled({s.x, s.y}, {s.x + s.width, s.y + s.height}, Tint(bg), 4);
    DrawText(s, text, style, TextAlign::Centre);
    ImGui::PopID();
    return pressed;
}

void DearImgui::Label(Rect rect, std::string_view text, const GUIStyle* style) {
    Place(rect);
    Rect s = ScreenRect(rect);
    if (style && style->background && style->background->a > 0)
        ImGui::GetWindowDrawList()->AddRectFilled({s.x, s.y}, {s.x + s.width, s.y + s.height}, Tint(*style->background));
    ImGui::Dummy({rect.width, rect.height});
    DrawText(s, text, style, TextAlign::UpperLeft);
    ImGui::PopID();
}

std::string DearImgui::TextField(Rect rect, std::string_view text, const GUIStyle* style) {
    Place(rect);
    std::string value(text);
    float size = FontSize(style);
    ImGui::PushFont(m_Font);
    ImGui::SetWindowFontScale(size / m_Font->FontSize);
    // The padding fills the rest of the height: 28 high with 16 high text gives 6 above and below.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {4, std::max(0.0f, (rect.height - size) * 0.5f)});
    ImGui::SetNextItemWidth(rect.width);
    ImGui::InputText("##t", &value);
    ImGui::PopStyleVar();
    ImGui::SetWindowFontScale(1);
    ImGui::PopFont();
    ImGui::PopID();
    return value;
}

bool DearImgui::Toggle(Rect rect, bool value, std::string_view text, const GUIStyle* style) {
    Place(rect);
    bool v = value;
    std::string label = std::string(text) + "##g";
    ImGui::Checkbox(label.c_str(), &v);
    ImGui::PopID();
    return v;
}

Vector2 DearImgui::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, const engine::ScrollViewOptions& options) {
    Place(position);
    int id = ++m_ScrollViews;
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoSavedSettings;
    if (options.alwaysShowHorizontal || viewRect.width > position.width) flags |= ImGuiWindowFlags_HorizontalScrollbar;
    if (options.alwaysShowHorizontal) flags |= ImGuiWindowFlags_AlwaysHorizontalScrollbar;
    if (options.alwaysShowVertical) flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar;
    if (options.verticalScrollbarWidth > 0) ImGui::PushStyleVar(ImGuiStyleVar_ScrollbarSize, options.verticalScrollbarWidth);
    ImGuiID childId = ImGui::GetID("##sv");  // under this control's id, in the parent window
    // The id stack belongs to the current window, so this pop has to come before BeginChild
    // switches windows.
    ImGui::PopID();
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
    ImGui::BeginChild(childId, {position.width, position.height}, false, flags);
    ImGui::PopStyleVar(options.verticalScrollbarWidth > 0 ? 2 : 1);
    auto last = m_Scrolls.find(id);
    // Compares the caller's position with what was returned last time. If 120 was returned and 120
    // comes back, ImGui's own scroll stands, including the user's wheel moves; if 0 comes in, the
    // view jumps to 0.
    bool moved = last == m_Scrolls.end() || std::fabs(last->second.x - scrollPosition.x) > 0.5f ||
                 std::fabs(last->second.y - scrollPosition.y) > 0.5f;
    Vector2 now{ImGui::GetScrollX(), ImGui::GetScrollY()};
    if (moved) {  // the caller set the position: it stands this pass
        ImGui::SetScrollX(scrollPosition.x);
        ImGui::SetScrollY(scrollPosition.y);
        // ImGui applies a new scroll only when the window next begins, so the requested value is
        // returned instead of the one just read.
        now = scrollPosition;
    }
    m_Scrolls[id] = now;
    m_Frames.push_back({-viewRect.x, -viewRect.y, viewRect, id, false});
    return now;
}

void DearImgui::EndScrollView() {
    if (m_Frames.empty() || m_Frames.back().window) return;  // not in a scroll view
    Frame f = m_Frames.back();
    m_Frames.pop_back();
    // The content size is the view rectangle.
    ImGui::SetCursorPos({f.view.width, f.view.height});
    // An item at the far corner makes the whole view count as content, even where the controls end
    // earlier.
    ImGui::Dummy({0, 0});
    ImGui::EndChild();
}

Rect DearImgui::BeginWindow(int id, Rect rect, std::string_view title, const GUIStyle* style) {
    auto last = m_WindowRects.find(id);
    ImGuiCond cond = last == m_WindowRects.end() || !Same(last->second, rect) ? ImGuiCond_Always : ImGuiCond_None;
    ImGui::SetNextWindowPos({rect.x, rect.y}, cond);
    ImGui::SetNextWindowSize({rect.width, rect.height}, cond);
    // ImGui derives the id from ### onwards, so a changing title still means the same window.
    std::string name = std::string(title) + "###tarn_window_" + std::to_string(id);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (title.empty()) flags |= ImGuiWindowFlags_NoTitleBar;
    if (style && style->background) ImGui::SetNextWindowBgAlpha(style->background->a);
    ImGui::Begin(name.c_str(), nullptr, flags);
    ImVec2 p = ImGui::GetWindowPos(), s = ImGui::GetWindowSize();
    Rect now{p.x, p.y, s.x, s.y};
    m_WindowRects[id] = now;
    m_Frames.push_back({0, 0, now, id, true});
    ++m_Controls;
    return now;
}

void DearImgui::EndWindow() {
    // A scroll view still open on top makes this do nothing; EndPass then closes both.
    if (m_Frames.empty() || !m_Frames.back().window) return;  // not in a window
    m_Frames.pop_back();
    ImGui::End();
}

// Groups only bracket the controls; each one is still positioned by its own rectangle through
// Place.
void DearImgui::BeginHorizontal() { ImGui::BeginGroup(); }
void DearImgui::EndHorizontal() { ImGui::EndGroup(); }
void DearImgui::BeginVertical() { ImGui::BeginGroup(); }
void DearImgui::EndVertical() { ImGui::EndGroup(); }

}  // namespace Tarn::Desktop
