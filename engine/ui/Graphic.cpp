/*
 * Ties a graphic to the rectangle on its own object, tests screen points against that rectangle,
 * and turns a text's settings into the base style the rich text parser starts from.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Entity.h"
#include "engine/ui/UiRect.h"

namespace engine {

UiRect* Graphic::uiRect() const { return entity()->Get<UiRect>(); }

void Graphic::Awake() {
    if (!uiRect()) entity()->Add<UiRect>();
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    auto* rt = uiRect();
    // hitTarget is not consulted here, so a caller that honours it must test it separately.
    return rt && UiRect::ContainsScreenPoint(*rt, screenPoint);
}

std::vector<TextRun> Text::Runs() const {
    RichTextStyle base;
    base.size = fontSize;
    base.color = color;
    base.bold = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldAndItalic;
    base.italic = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldAndItalic;
    return ParseRichText(text, base, richText);
}

std::string Text::PlainText() const {
    std::string out;
    for (auto& r : ParseRichText(text, {}, richText)) out += r.text;
    return out;
}

}  // namespace engine
