#pragma once
// The markup the text renderer understands: <b>, <i>, <size=N>, <color=name|#RGB|#RRGGBB|#RRGGBBAA>
// and their closing tags, nested. Anything else that looks like a tag stays literal text, as does
// a closing tag with nothing of its kind open.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    int size = 0;   // font size in canvas units
    Color color;    // base colour, or the tag's colour with its alpha times the base alpha
    bool operator==(const TextRun&) const = default;
};

struct RichTextStyle {
    int size = 14;
    Color color = Color::White();
    bool bold = false;
    bool italic = false;
};

// Splits marked-up text into runs of one style each; neighbouring runs of the same style are
// merged and empty runs dropped. With richText false the whole string is one run.
std::vector<TextRun> ParseRichText(std::string_view text, const RichTextStyle& base = {}, bool richText = true);

// The text without its recognised tags.
std::string StripRichText(std::string_view text);

// A colour by name (the renderer's named colours: "red", "lightblue", ...) or by "#RGB", "#RGBA",
// "#RRGGBB", "#RRGGBBAA". Case-insensitive.
std::optional<Color> ParseHtmlColor(std::string_view value);

}  // namespace engine
