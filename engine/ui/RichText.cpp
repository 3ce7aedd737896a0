/*
 * Turns marked-up text into runs of uniform style, and colour names or hex codes into colours.
 * Scan moves through the string from left to right, asks ParseTag about each bracketed piece and
 * reports literal text and tags through two callbacks. ParseRichText supplies those callbacks and
 * keeps the list of open tags, from which it works out the style of each piece of text. Malformed
 * markup is no error: whatever is not recognised remains in the output as text.
 */
#include "engine/ui/RichText.h"

#include <array>
#include <cctype>
#include <charconv>

namespace engine {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct NamedColor {
    const char* name;
    unsigned rgb;
};
// Names must be in lower case, because ParseHtmlColor lowers its input and then compares exactly.
constexpr std::array<NamedColor, 23> kNamed{{
    {"aqua", 0x00ffff}, {"black", 0x000000}, {"blue", 0x0000ff}, {"brown", 0xa52a2a},
    {"cyan", 0x00ffff}, {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff}, {"green", 0x008000},
    {"grey", 0x808080}, {"gray", 0x808080}, {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080}, {"olive", 0x808000},
    {"orange", 0xffa500}, {"purple", 0x800080}, {"red", 0xff0000}, {"silver", 0xc0c0c0},
    {"teal", 0x008080}, {"white", 0xffffff}, {"yellow", 0xffff00},
}};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Strips one pair of matching quotes, so "red" and 'red' both give red. Mismatched quotes stay,
// and the value is then rejected by the number or colour parser.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

enum class TagKind { Bold, Italic, Size, Color };

struct OpenTag {
    TagKind kind;
    int size = 0;
    Color color;
};

// For a closing tag only tag.kind carries meaning; size and colour keep their defaults.
struct Parsed {
    bool closing = false;
    OpenTag tag;
};

// Recognises one tag's inner text ("b", "/color", "size=12"); nullopt when it is not a tag.
std::optional<Parsed> ParseTag(std::string_view inner) {
    Parsed p;
    if (!inner.empty() && inner.front() == '/') {
        p.closing = true;
        std::string name = Lower(inner.substr(1));
        if (name == "b") p.tag.kind = TagKind::Bold;
        else if (name == "i") p.tag.kind = TagKind::Italic;
        else if (name == "size") p.tag.kind = TagKind::Size;
        else if (name == "color") p.tag.kind = TagKind::Color;
        else return std::nullopt;
        return p;
    }
    std::string lower = Lower(inner);
    if (lower == "b") { p.tag.kind = TagKind::Bold; return p; }
    if (lower == "i") { p.tag.kind = TagKind::Italic; return p; }
    // Everything after the first '=' is the value. The name must match exactly apart from case, so
    // a space before the '=' makes the tag literal text.
    auto eq = inner.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    std::string name = Lower(inner.substr(0, eq));
    std::string_view value = Unquote(inner.substr(eq + 1));
    if (name == "size") {
        int n = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        // The whole value must be a positive int: "12px" stops before the end, "0" and "-3" are
        // not positive, and an overflowing number sets ec.
        if (ec != std::errc{} || ptr != value.data() + value.size() || n <= 0) return std::nullopt;
        p.tag.kind = TagKind::Size;
        p.tag.size = n;
        return p;
    }
    if (name == "color") {
        auto c = ParseHtmlColor(value);
        if (!c) return std::nullopt;
        p.tag.kind = TagKind::Color;
        p.tag.color = *c;
        return p;
    }
    return std::nullopt;
}

// Passes literal text to onText and recognised tags to onTag. literalStart marks the first
// character not yet handed over. onTag returns whether it consumed the tag; if not, the tag's
// characters become part of the next literal piece.
template <class OnText, class OnTag>
void Scan(std::string_view text, bool richText, OnText&& onText, OnTag&& onTag) {
    size_t i = 0, literalStart = 0;
    while (richText && i < text.size()) {
        if (text[i] != '<') { ++i; continue; }
        size_t close = text.find('>', i + 1);
        // Without a '>' ahead no later '<' can be completed either, so the rest is literal.
        if (close == std::string_view::npos) break;
        std::string_view inner = text.substr(i + 1, close - i - 1);
        auto tag = ParseTag(inner);
        // Advances by one character, not past the '>', since a real tag may start inside: in "a <
        // <b>x" the first '<' yields " <b", which is no tag, and the scan then finds "<b>".
        if (!tag) { ++i; continue; }
        // The text before the tag keeps the style in force before it.
        onText(text.substr(literalStart, i - literalStart));
        literalStart = i;
        if (onTag(*tag)) {
            literalStart = close + 1;
            i = close + 1;
        } else {
            ++i;
        }
    }
    // Hands over the tail, which is the whole string when richText is false.
    onText(text.substr(literalStart));
}

}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view value) {
    if (value.empty()) return std::nullopt;
    if (value.front() == '#') {
        std::string_view h = value.substr(1);
        // Checking every digit first means the lambdas below never see the -1 that Hex returns for
        // a bad character.
        for (char c : h)
            if (Hex(c) < 0) return std::nullopt;
        auto byte = [&](size_t at) { return (Hex(h[at]) * 16 + Hex(h[at + 1])) / 255.0f; };
        // Multiplying by 17 doubles the digit: 8 becomes 136, or 0x88, so "#f80" equals "#ff8800".
        auto nibble = [&](size_t at) { return Hex(h[at]) * 17 / 255.0f; };
        switch (h.size()) {
            case 3: return Color{nibble(0), nibble(1), nibble(2), 1};
            case 4: return Color{nibble(0), nibble(1), nibble(2), nibble(3)};
            case 6: return Color{byte(0), byte(2), byte(4), 1};
            case 8: return Color{byte(0), byte(2), byte(4), byte(6)};
            default: return std::nullopt;
        }
    }
    std::string name = Lower(value);
    for (auto& n : kNamed)
        if (name == n.name)
            return Color{((n.rgb >> 16) & 0xff) / 255.0f, ((n.rgb >> 8) & 0xff) / 255.0f, (n.rgb & 0xff) / 255.0f, 1};
    return std::nullopt;
}

std::vector<TextRun> ParseRichText(std::string_view text, const RichTextStyle& base, bool richText) {
    std::vector<TextRun> runs;
    // Open tags in the order they were opened. current() applies them over the base style in that
    // order, so the latest size or colour wins and closing it restores the one before.
    std::vector<OpenTag> open;
    auto current = [&] {
        TextRun r;
        r.bold = base.bold;
        r.italic = base.italic;
        r.size = base.size;
        r.color = base.color;
        for (auto& t : open) {
            switch (t.kind) {
                case TagKind::Bold: r.bold = true; break;
                case TagKind::Italic: r.italic = true; break;
                case TagKind::Size: r.size = t.size; break;
                // The tag's alpha is scaled by the base alpha, so fading the base colour also
                // fades coloured text. An outer colour tag has no part in it: alpha 0.5 on a base
                // of 0.5 gives 0.25 at any depth.
                case TagKind::Color: r.color = Color{t.color.r, t.color.g, t.color.b, t.color.a * base.color.a}; break;
            }
        }
        return r;
    };
    auto onText = [&](std::string_view s) {
        if (s.empty()) return;
        TextRun r = current();
        // Merging hides tags that change nothing: "a<b></b>c" gives the single run "ac".
        if (!runs.empty()) {
            TextRun& last = runs.back();
            if (last.bold == r.bold && last.italic == r.italic && last.size == r.size && last.color == r.color) {
                last.text += s;
                return;
            }
        }
        r.text = std::string(s);
        runs.push_back(std::move(r));
    };
    auto onTag = [&](const Parsed& p) {
        if (!p.closing) {
            open.push_back(p.tag);
            return true;
        }
        // Searches from the latest tag back and removes the nearest of the same kind, even if
        // others were opened after it. In "<b><i>x</b>y</i>" the y is therefore still italic.
        for (size_t k = open.size(); k-- > 0;)
            if (open[k].kind == p.tag.kind) {
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
                return true;
            }
        return false;  // nothing of its kind open: the closing tag is shown as text
    };
    Scan(text, richText, onText, onTag);
    return runs;
}

// Styles are irrelevant here, so the default base serves. Tags that are never closed are removed
// too, while literal look-alikes stay.
std::string StripRichText(std::string_view text) {
    std::string out;
    for (auto& r : ParseRichText(text)) out += r.text;
    return out;
}

}  // namespace engine
