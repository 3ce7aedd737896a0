#pragma once
// The browser build's C++ library writes floats with std::to_chars but cannot read them back:
// std::from_chars for float and double, with the standard's rules (no leading space or '+', no
// hex prefix in the general format, the value left alone on error), over the C library's strtod.
// Forced into every translation unit of that build only.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace std {

template <class T>
inline from_chars_result tarn_from_chars_float(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || *p == '+' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        return {first, errc::invalid_argument};
    // "0x1p3" reads as 0 followed by text in the general format.
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = *first == '-' ? T(-0.0) : T(0);
        return {p + 1, errc{}};
    }
    std::string text(first, last);
    char* end = nullptr;
    errno = 0;
    T v = is_same_v<T, float> ? T(strtof(text.c_str(), &end)) : T(strtod(text.c_str(), &end));
    if (end == text.c_str()) return {first, errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, errc::result_out_of_range};
    value = v;
    return {stop, errc{}};
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return tarn_from_chars_float(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return tarn_from_chars_float(first, last, value);
}

}  // namespace std
