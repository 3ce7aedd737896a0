/*
 * Checks the helpers that wrap text in rich-text tags and the builder they share. Each helper adds
 * its tag inside the tags already there, so the order of calls fixes the nesting. The builder
 * keeps its text apart from its tags, which lets the same tags go around another text.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/StringFormatter.h"

using namespace Tarn::StringFormatter;

TEST(RichText, FirstTagAppliedIsOutermost) {
    // The innermost call runs first: Bold tags the text before Red does, so b ends up outside
    // color.
    EXPECT_EQ(std::string(Red(Bold("abc"))), "<b><color=red>abc</color></b>");
    EXPECT_EQ(Size(Italic(std::string("x")), 14).ToString(), "<i><size=14>x</size></i>");
    EXPECT_EQ(std::string(Bold(Bold("x"))), "<b><b>x</b></b>");
    EXPECT_EQ(Size("n", -3).ToString(), "<size=-3>n</size>");
}

TEST(RichText, BuilderBasics) {
    FormattedStringBuilder plain("value");
    EXPECT_EQ(plain.ToString(), "value");
    EXPECT_EQ(FormattedStringBuilder().ToString(), "");
    FormattedStringBuilder b = std::string("v");
    Bold(b);  // an lvalue builder is extended in place
    Color(b, "#ff0000");
    EXPECT_EQ(std::string(b), "<b><color=#ff0000>v</color></b>");
    EXPECT_EQ(b.Apply("other"), "<b><color=#ff0000>other</color></b>");
    EXPECT_EQ(b.String(), "v");
    FormattedStringBuilder raw;
    raw.Append("<u>").PushToEnd("</u>");
    // The second closing tag goes in front of the first, so the pairs nest as u, s, text, /s, /u.
    raw.Append("<s>").PushToEnd("</s>");
    EXPECT_EQ(raw.Apply("t"), "<u><s>t</s></u>");
}

TEST(RichText, NamedColours) {
    struct Case {
        // This pointer type picks the overload of each colour helper that takes a C string.
        Builder (*fn)(const char*);
        const char* name;
    } cases[] = {{Aqua, "aqua"},     {Black, "black"},         {Blue, "blue"},     {Brown, "brown"},   {Cyan, "cyan"},
                 {DarkBlue, "darkblue"}, {Fuchsia, "fuchsia"}, {Green, "green"},   {Grey, "grey"},     {LightBlue, "lightblue"},
                 {Lime, "lime"},     {Magenta, "magenta"},     {Maroon, "maroon"}, {Navy, "navy"},     {Olive, "olive"},
                 {Orange, "orange"}, {Purple, "purple"},       {Red, "red"},       {Silver, "silver"}, {Teal, "teal"},
                 {White, "white"},   {Yellow, "yellow"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.fn("t").ToString(), std::string("<color=") + c.name + ">t</color>") << c.name;
}
