#include "engine/core/Checked.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"

namespace engine {

namespace checked_detail {

void Report(std::string_view what, std::string_view value, std::string_view outcome) {
    std::string line(what.empty() ? "a number" : what);
    line += " = ";
    line += value;
    line += ": ";
    line += outcome;
    Log::Warning(line);
}

std::string Describe(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace checked_detail

std::optional<double> ParseDouble(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // strtod reads hex and locale forms too; from_chars is exact and locale-free. A leading '+'
    // is allowed as people type it.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
    }
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ptr != text.data() + text.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: read it as the infinity or zero it stands for.
        std::string s(text);
        return std::strtod(s.c_str(), nullptr);
    }
    if (ec != std::errc()) return std::nullopt;
    return v;
}

}  // namespace engine
