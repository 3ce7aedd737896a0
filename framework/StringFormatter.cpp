/*
 * Collects opening tags in call order and closing tags on a stack, then joins both around a value.
 * Every tag helper adds its two halves in one chained call, so they stay paired.
 */
#include "framework/StringFormatter.h"

namespace Tarn::StringFormatter {

FormattedStringBuilder& FormattedStringBuilder::Append(std::string_view openingTag) {
    _openingTagsBuilder.append(openingTag);
    return *this;
}

FormattedStringBuilder& FormattedStringBuilder::PushToEnd(std::string closingTag) {
    _closingTagsStack.push_back(std::move(closingTag));
    return *this;
}

// Closing tags come out last to first so the markup nests: after Bold then Italic, italic closes
// before bold.
std::string FormattedStringBuilder::Apply(std::string_view value) const {
    std::string out = _openingTagsBuilder;
    out.append(value);
    for (auto it = _closingTagsStack.rbegin(); it != _closingTagsStack.rend(); ++it) out += *it;
    return out;
}

Builder& Size(Builder& source, int size) {
    return source.Append("<size=" + std::to_string(size) + ">").PushToEnd("</size>");
}
Builder& Bold(Builder& source) { return source.Append("<b>").PushToEnd("</b>"); }
Builder& Italic(Builder& source) { return source.Append("<i>").PushToEnd("</i>"); }
Builder& Color(Builder& source, std::string_view color) {
    return source.Append("<color=" + std::string(color) + ">").PushToEnd("</color>");
}

}  // namespace Tarn::StringFormatter
