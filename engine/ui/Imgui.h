#pragma once
// The immediate-mode GUI the developer console draws through. Controls are drawn every GUI pass;
// a Button returns true in the pass it is chosen, a TextField returns the (possibly edited) text.
// Rectangles are pixels with the origin at the top left and y down (unlike UI screen points).
// Inside a scroll view or window, rectangles are relative to its content.
//
// The desktop build implements it with Dear ImGui; tests use RecordingImgui.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct GUIStyle {
    int fontSize = 0;  // 0: the implementation's default
    TextAlign alignment = TextAlign::Centre;
    Color textColor = Color::White();
    std::optional<Color> background;  // none: the control's usual look; Color::Clear() hides it
    bool wordWrap = false;
};

struct ScrollViewOptions {
    bool alwaysShowHorizontal = false;
    bool alwaysShowVertical = false;
    float verticalScrollbarWidth = 0;  // 0: the implementation's default
};

class Imgui {
public:
    virtual ~Imgui() = default;

    // Tint multiplied into everything drawn after it is set.
    Color color = Color::White();

    virtual Vector2 ScreenSize() const = 0;
    // Width and height of a text drawn in a style.
    virtual Vector2 CalcSize(std::string_view text, const GUIStyle* style = nullptr) const = 0;

    virtual void Box(Rect rect, std::string_view text = {}, const GUIStyle* style = nullptr) = 0;
    virtual bool Button(Rect rect, std::string_view text, const GUIStyle* style = nullptr) = 0;
    virtual void Label(Rect rect, std::string_view text, const GUIStyle* style = nullptr) = 0;
    virtual std::string TextField(Rect rect, std::string_view text, const GUIStyle* style = nullptr) = 0;
    virtual bool Toggle(Rect rect, bool value, std::string_view text, const GUIStyle* style = nullptr) = 0;

    // Controls between Begin and End are placed in viewRect's coordinates and clipped to
    // position; returns the scroll position after this pass's input.
    virtual Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                                    const ScrollViewOptions& options = {}) = 0;
    virtual void EndScrollView() = 0;

    // A floating window; controls until EndWindow are relative to its rectangle. Returns the
    // rectangle after this pass (the user may move it).
    virtual Rect BeginWindow(int id, Rect rect, std::string_view title = {}, const GUIStyle* style = nullptr) = 0;
    virtual void EndWindow() = 0;

    // Automatic layout groups.
    virtual void BeginHorizontal() = 0;
    virtual void EndHorizontal() = 0;
    virtual void BeginVertical() = 0;
    virtual void EndVertical() = 0;
};

// Records every call of a pass and plays back scripted input: which button is chosen, what is
// typed, which toggle is flipped, where a scroll view is scrolled. Scripted input waits for the
// first matching control; EndFrame drops input that no control of the pass took.
class RecordingImgui : public Imgui {
public:
    enum class Kind {
        Box, Button, Label, TextField, Toggle,
        BeginScrollView, EndScrollView, BeginWindow, EndWindow,
        BeginHorizontal, EndHorizontal, BeginVertical, EndVertical
    };
    struct Call {
        Kind kind;
        Rect rect;        // as passed
        Rect screenRect;  // on the screen (scroll views and windows applied)
        std::string text;
        std::optional<GUIStyle> style;
        Color color;      // the tint in force
        int id = 0;       // windows
        bool value = false;   // toggles: value passed in
        bool result = false;  // buttons chosen, toggles flipped, text fields edited
        Vector2 scroll;   // scroll views: position returned
        Rect viewRect;    // scroll views
    };

    explicit RecordingImgui(Vector2 screenSize = {1080, 1920}) : screenSize(screenSize) {}

    Vector2 screenSize;
    int defaultFontSize = 14;

    // A pass: BeginFrame clears the record; EndFrame drops scripted input nothing took (kept in
    // missed() until the next BeginFrame).
    void BeginFrame();
    void EndFrame();

    // Scripted input.
    void PressButton(std::string text, int occurrence = 0);      // the n-th button with that text
    void PressAt(Vector2 point);                                // first button whose screen rect holds it
    void TypeIntoField(int fieldIndex, std::string text);       // n-th text field of the pass
    void TypeIntoFieldShowing(std::string current, std::string text);  // first field showing `current`
    void ClickToggle(std::string text);
    void ScrollTo(int scrollViewIndex, Vector2 position);
    const std::vector<std::string>& missed() const { return m_Missed; }

    // The record.
    const std::vector<Call>& calls() const { return m_Calls; }
    const Call* Find(Kind kind, std::string_view text) const;
    std::vector<std::string> Texts(Kind kind) const;
    int Count(Kind kind) const;

    // Imgui
    Vector2 ScreenSize() const override { return screenSize; }
    // Measures every character as half the font size wide and the line as 1.25 font sizes high.
    Vector2 CalcSize(std::string_view text, const GUIStyle* style = nullptr) const override;
    void Box(Rect rect, std::string_view text = {}, const GUIStyle* style = nullptr) override;
    bool Button(Rect rect, std::string_view text, const GUIStyle* style = nullptr) override;
    void Label(Rect rect, std::string_view text, const GUIStyle* style = nullptr) override;
    std::string TextField(Rect rect, std::string_view text, const GUIStyle* style = nullptr) override;
    bool Toggle(Rect rect, bool value, std::string_view text, const GUIStyle* style = nullptr) override;
    Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect,
                            const ScrollViewOptions& options = {}) override;
    void EndScrollView() override;
    Rect BeginWindow(int id, Rect rect, std::string_view title = {}, const GUIStyle* style = nullptr) override;
    void EndWindow() override;
    void BeginHorizontal() override { Record(Kind::BeginHorizontal, {}, {}, nullptr); }
    void EndHorizontal() override { Record(Kind::EndHorizontal, {}, {}, nullptr); }
    void BeginVertical() override { Record(Kind::BeginVertical, {}, {}, nullptr); }
    void EndVertical() override { Record(Kind::EndVertical, {}, {}, nullptr); }

private:
    Call& Record(Kind kind, Rect rect, std::string_view text, const GUIStyle* style);
    Vector2 Offset() const { return m_Offsets.empty() ? Vector2{} : m_Offsets.back(); }

    struct Press { std::string text; int occurrence; bool atPoint; Vector2 point; };
    struct Typing { int index; bool byText; std::string current; std::string text; };
    struct Scroll { int index; Vector2 position; };
    std::vector<Press> m_Presses;
    std::vector<Typing> m_Typing;
    std::vector<std::string> m_Toggles;
    std::vector<Scroll> m_Scrolls;
    std::vector<std::string> m_Missed;
    std::vector<Call> m_Calls;
    std::vector<Vector2> m_Offsets;
};

}  // namespace engine
