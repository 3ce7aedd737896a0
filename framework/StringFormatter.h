/*
 * Builds rich-text markup by gathering tags in a builder and rendering them around a value at the
 * end. Each operation has overloads for a named builder, a temporary builder, a std::string and a
 * C string. They all end in the form that takes a builder by reference, so the tag text is written
 * in one place. The named colours are thin wrappers over Color.
 */
#pragma once
// Rich-text markup for labels and log lines: chained tag calls wrap one value, first call
// outermost. Red(Bold("abc")) gives "<b><color=red>abc</color></b>".
#include <string>
#include <string_view>
#include <vector>

namespace Tarn::StringFormatter {

class FormattedStringBuilder {
public:
    FormattedStringBuilder() = default;
    FormattedStringBuilder(std::string value) : m_String(std::move(value)) {}  // NOLINT: implicit by design
    // A null pointer becomes empty text, because constructing std::string from null is undefined.
    FormattedStringBuilder(const char* value) : m_String(value ? value : "") {}  // NOLINT

    const std::string& String() const { return m_String; }
    FormattedStringBuilder& Append(std::string_view openingTag);
    FormattedStringBuilder& PushToEnd(std::string closingTag);
    // Leaves the builder unchanged, so one builder can wrap many values in the same tags; ToString
    // passes the builder's own text.
    std::string Apply(std::string_view value) const;
    std::string ToString() const { return Apply(m_String); }
    operator std::string() const { return ToString(); }  // NOLINT: implicit by design

private:
    std::string _openingTagsBuilder;
    std::vector<std::string> _closingTagsStack;  // back is the top
    std::string m_String;
};

// Each operation takes a builder (extended and returned) or a plain string (wrapped first).
using Builder = FormattedStringBuilder;

Builder& Size(Builder& source, int size);
Builder& Bold(Builder& source);
Builder& Italic(Builder& source);
Builder& Color(Builder& source, std::string_view color);
// Inside the body source is a named variable, so the call picks the Builder& overload and does not
// recurse. The result is returned by value because a reference could outlive the temporary.
inline Builder Size(Builder&& source, int size) { return std::move(Size(source, size)); }
inline Builder Bold(Builder&& source) { return std::move(Bold(source)); }
inline Builder Italic(Builder&& source) { return std::move(Italic(source)); }
inline Builder Color(Builder&& source, std::string_view color) { return std::move(Color(source, color)); }
inline Builder Size(const std::string& source, int size) { return Size(Builder(source), size); }
inline Builder Bold(const std::string& source) { return Bold(Builder(source)); }
inline Builder Italic(const std::string& source) { return Italic(Builder(source)); }
inline Builder Color(const std::string& source, std::string_view color) { return Color(Builder(source), color); }
// Without the C-string overloads a literal would convert equally well to std::string and to
// Builder, and the call would be ambiguous.
inline Builder Size(const char* source, int size) { return Size(Builder(source), size); }
inline Builder Bold(const char* source) { return Bold(Builder(source)); }
inline Builder Italic(const char* source) { return Italic(Builder(source)); }
inline Builder Color(const char* source, std::string_view color) { return Color(Builder(source), color); }

// The std::move in the temporary form selects the matching Color overload, so the builder's
// strings are moved, not copied.
#define TARN_RICH_TEXT_COLOR(Name, text)                                                          \
    inline Builder& Name(Builder& source) { return Color(source, text); }                         \
    inline Builder Name(Builder&& source) { return Color(std::move(source), text); }              \
    inline Builder Name(const std::string& source) { return Color(source, text); }                \
    inline Builder Name(const char* source) { return Color(source, text); }

TARN_RICH_TEXT_COLOR(Aqua, "aqua")
TARN_RICH_TEXT_COLOR(Black, "black")
TARN_RICH_TEXT_COLOR(Blue, "blue")
TARN_RICH_TEXT_COLOR(Brown, "brown")
TARN_RICH_TEXT_COLOR(Cyan, "cyan")
TARN_RICH_TEXT_COLOR(DarkBlue, "darkblue")
TARN_RICH_TEXT_COLOR(Fuchsia, "fuchsia")
TARN_RICH_TEXT_COLOR(Green, "green")
TARN_RICH_TEXT_COLOR(Grey, "grey")
TARN_RICH_TEXT_COLOR(LightBlue, "lightblue")
TARN_RICH_TEXT_COLOR(Lime, "lime")
TARN_RICH_TEXT_COLOR(Magenta, "magenta")
TARN_RICH_TEXT_COLOR(Maroon, "maroon")
TARN_RICH_TEXT_COLOR(Navy, "navy")
TARN_RICH_TEXT_COLOR(Olive, "olive")
TARN_RICH_TEXT_COLOR(Orange, "orange")
TARN_RICH_TEXT_COLOR(Purple, "purple")
TARN_RICH_TEXT_COLOR(Red, "red")
TARN_RICH_TEXT_COLOR(Silver, "silver")
TARN_RICH_TEXT_COLOR(Teal, "teal")
TARN_RICH_TEXT_COLOR(White, "white")
TARN_RICH_TEXT_COLOR(Yellow, "yellow")
#undef TARN_RICH_TEXT_COLOR

}  // namespace Tarn::StringFormatter
