#pragma once
// What a UI rectangle shows: images (a sprite name and a colour) and texts (rich text). Both are
// raycast targets unless switched off; the pointer hits them even when they are transparent.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RichText.h"

namespace engine {

class UiRect;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool hitTarget = true;

    // The UiRect on the same object (added with the graphic when missing).
    UiRect* uiRect() const;
    void Awake() override;
    // Whether a screen point hits this graphic (inside its rectangle; no alpha test).
    virtual bool Raycast(Vector2 screenPoint) const;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillKind { Horizontal, Vertical, Radial360 };
    // What the image shows, filled (or stroked) in `color` inside its rectangle:
    //   ""           a plain rectangle
    //   "rounded"    a rounded rectangle, corner radius 0.25 x the shorter side (buttons, panels)
    //   "pill"       fully rounded ends, radius half the shorter side
    //   "circle"     the ellipse inside the rectangle
    //   "ring"       that ellipse's outline, stroke 12% of the shorter side
    //   "bubble"     a rounded rectangle with a triangular tail centred under it (speech bubble);
    //                the tail takes the lower 18% of the rectangle, the body the rest
    //   "icon:NAME"  the icon font's glyph for the ligature NAME (replay, refresh, undo, skip_next,
    //                vibration, mobile_off, palette, swap_horiz, person_add, close, star, touch_app,
    //                arrow_forward, play_arrow, emoji_events, ondemand_video, thumb_up, favorite,
    //                settings, home, lock, vpn_key, bug_report, check, block, ...), its design
    //                square fitted and centred in the rectangle; unknown names draw nothing
    // Other names draw a plain rectangle (Sliced: small rounded corners) and are reported once.
    // Horizontal and vertical fills cut the shape; a radial fill draws a pie, or an arc for "ring".
    std::string sprite;
    Type type = Type::Simple;
    FillKind fillKind = FillKind::Horizontal;
    float fillLevel = 1;   // Filled only, 0..1
    int fillOrigin = 0;     // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top
    bool preserveAspect = false;
};

// Alignment of text in its rectangle.
enum class TextAlign {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, Centre, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

class Text : public Graphic {
public:
    std::string text;
    std::string font;  // font name; empty = the default font
    int fontSize = 14;
    FontStyle fontStyle = FontStyle::Normal;
    TextAlign alignment = TextAlign::UpperLeft;
    bool richText = true;
    float lineSpacing = 1;

    // The text split into styled runs (colour before canvas-group alpha).
    std::vector<TextRun> Runs() const;
    // The text as shown, tags removed.
    std::string PlainText() const;
};

}  // namespace engine
