/*
 * Parses marked-up strings and compares the resulting runs, each a piece of text with its full
 * style. The base style is half transparent and size 20, which shows what a tag changes and what
 * it leaves alone. Text that does not form a valid tag has to come through unchanged, so that
 * ordinary angle brackets are not lost.
 */
#include <gtest/gtest.h>

#include "engine/ui/RichText.h"

using namespace engine;

namespace {

RichTextStyle Base() {
    RichTextStyle s;
    s.size = 20;
    s.color = {1, 1, 1, 0.5f};
    return s;
}

// Takes the fields in the order text, bold, italic, size, colour.
TextRun MakeRun(std::string text, bool b, bool i, int size, Color c) { return {std::move(text), b, i, size, c}; }

constexpr Color kHalfWhite{1, 1, 1, 0.5f};
// The named colour replaces red, green and blue while the base alpha of 0.5 remains.
constexpr Color kHalfRed{1, 0, 0, 0.5f};

}  // namespace

TEST(RichText, NestedTagsGiveOneRunPerStyle) {
    // Closing a tag restores the value from before it: after "d" size and colour fall back to 20
    // and white, while bold lasts until its own closing tag.
    auto runs = ParseRichText("a<b>b<color=red>c<size=40>d</size></color><i>e</i></b>f", Base());
    std::vector<TextRun> expected{
        MakeRun("a", false, false, 20, kHalfWhite),
        MakeRun("b", true, false, 20, kHalfWhite),
        MakeRun("c", true, false, 20, kHalfRed),
        MakeRun("d", true, false, 40, kHalfRed),
        MakeRun("e", true, true, 20, kHalfWhite),
        MakeRun("f", false, false, 20, kHalfWhite),
    };
    EXPECT_EQ(runs, expected);
}

TEST(RichText, WhatTheBuilderWritesParsesBack) {
    // Bold then red around a value: the first tag applied is outermost.
    auto runs = ParseRichText("<b><color=red>abc</color></b>", Base());
    // Neighbouring tags with no text between them must not produce empty runs.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], MakeRun("abc", true, false, 20, kHalfRed));
    // The same tag twice nests twice; closing one keeps the other.
    runs = ParseRichText("<size=30><size=10>x</size>y</size>z", Base());
    EXPECT_EQ(runs, (std::vector<TextRun>{MakeRun("x", false, false, 10, kHalfWhite), MakeRun("y", false, false, 30, kHalfWhite),
                                         MakeRun("z", false, false, 20, kHalfWhite)}));
}

TEST(RichText, ColoursByNameAndHex) {
    // Names ignore case, surrounding quotes are dropped, and three digits are doubled so that f00
    // reads as ff0000. A fourth pair of digits is alpha: 80 gives 128 / 255, about 0.502.
    struct { const char* value; Color expected; } cases[] = {
        {"red", {1, 0, 0, 1}},
        {"LightBlue", {0xad / 255.f, 0xd8 / 255.f, 0xe6 / 255.f, 1}},
        {"#00ff00", {0, 1, 0, 1}},
        {"#0000FF80", {0, 0, 1, 0x80 / 255.f}},
        {"#f00", {1, 0, 0, 1}},
        {"\"orange\"", {1, 0xa5 / 255.f, 0, 1}},
    };
    for (auto& c : cases) {
        auto runs = ParseRichText(std::string("<color=") + c.value + ">x</color>");
        // Fatal, because runs[0] is read next.
        ASSERT_EQ(runs.size(), 1u) << c.value;
        EXPECT_EQ(runs[0].text, "x") << c.value;
        EXPECT_NEAR(runs[0].color.r, c.expected.r, 1e-5f) << c.value;
        EXPECT_NEAR(runs[0].color.g, c.expected.g, 1e-5f) << c.value;
        EXPECT_NEAR(runs[0].color.b, c.expected.b, 1e-5f) << c.value;
        EXPECT_NEAR(runs[0].color.a, c.expected.a, 1e-5f) << c.value;
    }
}

TEST(RichText, WhatIsNotATagStaysText) {
    // A known tag with an unusable value is kept as text, and so is a closing tag with no opener.
    // An opened tag that is never closed still counts as a tag, whereas one without its final
    // bracket does not.
    struct { const char* input; const char* shown; } cases[] = {
        {"1 < 2 > 0", "1 < 2 > 0"},
        {"<u>x</u>", "<u>x</u>"},
        {"<color=notacolour>x</color>", "<color=notacolour>x</color>"},  // so is the stray closing tag
        {"<size=-5>x</size>", "<size=-5>x</size>"},
        {"<size=abc>x", "<size=abc>x"},
        {"x</b>", "x</b>"},
        {"<b>unclosed", "unclosed"},
        {"<b", "<b"},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(StripRichText(c.input), c.shown) << c.input;
    // With rich text switched off the markup comes back as one plain run.
    auto runs = ParseRichText("<b>x</b>", {}, /*richText=*/false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<b>x</b>");
    EXPECT_FALSE(runs[0].bold);
}

TEST(RichText, CrossedClosingTagsCloseTheirOwnKind) {
    // The first closing tag ends bold although italic was opened later, so y stays italic and z is
    // plain.
    auto runs = ParseRichText("<b><i>x</b>y</i>z", Base());
    EXPECT_EQ(runs, (std::vector<TextRun>{MakeRun("x", true, true, 20, kHalfWhite), MakeRun("y", false, true, 20, kHalfWhite),
                                         MakeRun("z", false, false, 20, kHalfWhite)}));
}
