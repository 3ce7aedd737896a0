/*
 * An Imgui that draws nothing: it records each control as a Call and answers it from a queue of
 * scripted input. Presses, typing, toggles and scrolls are queued before the controls are issued,
 * and a control that matches an entry consumes it and returns the changed value. EndFrame reports
 * what no control took and empties the queues. Scroll views and windows push onto one offset
 * stack, which turns local rectangles into screen rectangles, so their begin and end calls must
 * nest.
 */
#include "engine/ui/Imgui.h"

#include <algorithm>

namespace engine {
namespace {

size_t Utf8Length(std::string_view s) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such
    // as é counts once.
    return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

void RecordingImgui::BeginFrame() {
    // The input queues are left alone here, so input queued before the frame survives into it.
    m_Calls.clear();
    m_Offsets.clear();
    m_Missed.clear();
}

void RecordingImgui::EndFrame() {
    // Whatever is still queued met no matching control. It is noted and then dropped, so scripted
    // input never carries over into the next frame.
    for (auto& p : m_Presses) m_Missed.push_back(p.atPoint ? "press at point" : "press " + p.text);
    for (auto& t : m_Typing) m_Missed.push_back("type " + t.text);
    for (auto& t : m_Toggles) m_Missed.push_back("toggle " + t);
    for (auto& s : m_Scrolls) m_Missed.push_back("scroll " + std::to_string(s.index));
    m_Presses.clear();
    m_Typing.clear();
    m_Toggles.clear();
    m_Scrolls.clear();
    m_Offsets.clear();
}

void RecordingImgui::PressButton(std::string text, int occurrence) {
    m_Presses.push_back({std::move(text), occurrence, false, {}});
}
void RecordingImgui::PressAt(Vector2 point) { m_Presses.push_back({{}, 0, true, point}); }
void RecordingImgui::TypeIntoField(int fieldIndex, std::string text) {
    m_Typing.push_back({fieldIndex, false, {}, std::move(text)});
}
void RecordingImgui::TypeIntoFieldShowing(std::string current, std::string text) {
    m_Typing.push_back({0, true, std::move(current), std::move(text)});
}
void RecordingImgui::ClickToggle(std::string text) { m_Toggles.push_back(std::move(text)); }
void RecordingImgui::ScrollTo(int scrollViewIndex, Vector2 position) { m_Scrolls.push_back({scrollViewIndex, position}); }

const RecordingImgui::Call* RecordingImgui::Find(Kind kind, std::string_view text) const {
    for (auto& c : m_Calls)
        if (c.kind == kind && c.text == text) return &c;
    return nullptr;
}

std::vector<std::string> RecordingImgui::Texts(Kind kind) const {
    std::vector<std::string> out;
    for (auto& c : m_Calls)
        if (c.kind == kind) out.push_back(c.text);
    return out;
}

int RecordingImgui::Count(Kind kind) const {
    return static_cast<int>(std::count_if(m_Calls.begin(), m_Calls.end(), [kind](const Call& c) { return c.kind == kind; }));
}

// The returned reference points into m_Calls, so it holds only until the next Record, which may
// reallocate the vector.
RecordingImgui::Call& RecordingImgui::Record(Kind kind, Rect rect, std::string_view text, const GUIStyle* style) {
    Call c;
    c.kind = kind;
    c.rect = rect;
    Vector2 o = Offset();
    c.screenRect = {rect.x + o.x, rect.y + o.y, rect.width, rect.height};
    c.text = std::string(text);
    if (style) c.style = *style;
    c.color = color;
    m_Calls.push_back(std::move(c));
    return m_Calls.back();
}

Vector2 RecordingImgui::CalcSize(std::string_view text, const GUIStyle* style) const {
    // A fixed estimate that needs no font: half the font size per character and 1.25 times the
    // size in height. Four characters at size 20 give 40 by 25.
    float size = static_cast<float>(style && style->fontSize > 0 ? style->fontSize : defaultFontSize);
    return {static_cast<float>(Utf8Length(text)) * size * 0.5f, size * 1.25f};
}

void RecordingImgui::Box(Rect rect, std::string_view text, const GUIStyle* style) { Record(Kind::Box, rect, text, style); }

void RecordingImgui::Label(Rect rect, std::string_view text, const GUIStyle* style) {
    Record(Kind::Label, rect, text, style);
}

bool RecordingImgui::Button(Rect rect, std::string_view text, const GUIStyle* style) {
    // Counted before this button is recorded, so occurrence is zero-based: 1 means the second
    // button with this text in the frame.
    int before = 0;
    for (auto& c : m_Calls)
        if (c.kind == Kind::Button && c.text == text) ++before;
    Call& call = Record(Kind::Button, rect, text, style);
    for (auto it = m_Presses.begin(); it != m_Presses.end(); ++it) {
        // A point press goes to the first button issued that contains the point, not to the one
        // drawn on top.
        bool hit = it->atPoint ? call.screenRect.Contains(it->point) : (it->text == text && it->occurrence == before);
        if (hit) {
            // One press answers one button. Leaving the loop at once also matters because erase
            // invalidates the iterator.
            m_Presses.erase(it);
            call.result = true;
            break;
        }
    }
    return call.result;
}

std::string RecordingImgui::TextField(Rect rect, std::string_view text, const GUIStyle* style) {
    // Taken before Record, so the first field of the frame has index 0.
    int index = Count(Kind::TextField);
    Call& call = Record(Kind::TextField, rect, text, style);
    for (auto it = m_Typing.begin(); it != m_Typing.end(); ++it) {
        if (it->byText ? it->current == text : it->index == index) {
            // Moved out before the erase destroys the entry.
            std::string typed = std::move(it->text);
            m_Typing.erase(it);
            call.result = true;
            return typed;
        }
    }
    return std::string(text);
}

bool RecordingImgui::Toggle(Rect rect, bool value, std::string_view text, const GUIStyle* style) {
    Call& call = Record(Kind::Toggle, rect, text, style);
    // Keeps the value passed in; on a click, result is true and the caller gets the opposite
    // value.
    call.value = value;
    auto it = std::find(m_Toggles.begin(), m_Toggles.end(), text);
    if (it == m_Toggles.end()) return value;
    // Removes a single entry, so the same text queued twice flips two toggles with that text.
    m_Toggles.erase(it);
    call.result = true;
    return !value;
}

Vector2 RecordingImgui::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                        const ScrollViewOptions&) {
    int index = Count(Kind::BeginScrollView);
    Call& call = Record(Kind::BeginScrollView, position, {}, nullptr);
    call.viewRect = viewRect;
    Vector2 scroll = scrollPosition;
    for (auto it = m_Scrolls.begin(); it != m_Scrolls.end(); ++it)
        if (it->index == index) {
            scroll = it->position;
            m_Scrolls.erase(it);
            call.result = true;
            break;
        }
    // Keep the scroll inside the content like a real scroll view.
    scroll.x = std::clamp(scroll.x, 0.0f, std::max(0.0f, viewRect.width - position.width));
    // The inner max keeps the upper bound from going below zero when the content is shorter than
    // the view, as std::clamp needs ordered bounds. Content 1000 high in a view of 300 allows 0 to
    // 700.
    scroll.y = std::clamp(scroll.y, 0.0f, std::max(0.0f, viewRect.height - position.height));
    call.scroll = scroll;
    Vector2 o = Offset();
    // Maps content coordinates to the screen. With no outer offset, a view at y 100, content
    // starting at 0 and a scroll of 50 give an offset of 50, so a control at y 80 lands at 130.
    m_Offsets.push_back({o.x + position.x - viewRect.x - scroll.x, o.y + position.y - viewRect.y - scroll.y});
    return scroll;
}

void RecordingImgui::EndScrollView() {
    Record(Kind::EndScrollView, {}, {}, nullptr);
    // The check makes an end call without a begin harmless to the stack.
    if (!m_Offsets.empty()) m_Offsets.pop_back();
}

Rect RecordingImgui::BeginWindow(int id, Rect rect, std::string_view title, const GUIStyle* style) {
    Call& call = Record(Kind::BeginWindow, rect, title, style);
    call.id = id;
    Vector2 o = Offset();
    // Pushed after Record, so the window's own rectangle is placed by the outer offset and only
    // its contents by the new one.
    m_Offsets.push_back({o.x + rect.x, o.y + rect.y});
    return rect;
}

void RecordingImgui::EndWindow() {
    Record(Kind::EndWindow, {}, {}, nullptr);
    if (!m_Offsets.empty()) m_Offsets.pop_back();
}

}  // namespace engine
