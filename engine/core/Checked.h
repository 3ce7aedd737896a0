#pragma once
// Checked conversions for numbers that come from outside the program: settings, scripts, console
// entries, stored records and server answers. A plain static_cast of a double that is NaN, infinite
// or beyond the target type is undefined behaviour, so every such number goes through here.
//
//   NaN, or text that is not a number        -> fallback
//   out of [lo, hi] (infinities included)    -> clamped to the nearer bound (OutOfRange::Clamp)
//                                               or fallback (OutOfRange::Fallback)
// Each rejected or clamped value is logged as a warning naming `what`, so a bad setting is visible.
// The JSON forms live in engine/platform/Json.h.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

enum class OutOfRange { Clamp, Fallback };

namespace checked_detail {
void Report(std::string_view what, std::string_view value, std::string_view outcome);
std::string Describe(double v);
}  // namespace checked_detail

// The whole text as a decimal number (leading/trailing blanks allowed, nothing else); nullopt
// when it is not one. "nan" and "inf" parse (and are then rejected by the checks below).
std::optional<double> ParseDouble(std::string_view text);

template <class N>
    requires std::is_arithmetic_v<N> && (!std::same_as<N, bool>)
N Checked(double v, N lo, N hi, N fallback, std::string_view what, OutOfRange mode = OutOfRange::Clamp) {
    if (std::isnan(v)) {
        checked_detail::Report(what, "NaN", "using " + checked_detail::Describe(static_cast<double>(fallback)));
        return fallback;
    }
    const double dlo = static_cast<double>(lo), dhi = static_cast<double>(hi);
    if (v < dlo || v > dhi) {
        N out = mode == OutOfRange::Fallback ? fallback : (v < dlo ? lo : hi);
        checked_detail::Report(what, checked_detail::Describe(v),
                               std::string(mode == OutOfRange::Fallback ? "out of range, using " : "clamped to ") +
                                   checked_detail::Describe(static_cast<double>(out)));
        return out;
    }
    if constexpr (std::is_integral_v<N>) {
        // In range as a double but may still round past hi (e.g. hi = INT64_MAX): clamp once more.
        if (v >= dhi) return hi;
        return static_cast<N>(std::trunc(v));
    } else {
        return static_cast<N>(v);
    }
}

template <std::integral I>
I CheckedInt(double v, I lo, I hi, I fallback, std::string_view what, OutOfRange mode = OutOfRange::Clamp) {
    return Checked<I>(v, lo, hi, fallback, what, mode);
}

inline double CheckedDouble(double v, double lo, double hi, double fallback, std::string_view what,
                            OutOfRange mode = OutOfRange::Clamp) {
    return Checked<double>(v, lo, hi, fallback, what, mode);
}

// From text: not a number -> fallback (logged), then as above.
template <class N>
    requires std::is_arithmetic_v<N> && (!std::same_as<N, bool>)
N CheckedFromText(std::string_view text, N lo, N hi, N fallback, std::string_view what,
                  OutOfRange mode = OutOfRange::Clamp) {
    auto v = ParseDouble(text);
    if (!v) {
        checked_detail::Report(what, "'" + std::string(text) + "'",
                               "not a number, using " + checked_detail::Describe(static_cast<double>(fallback)));
        return fallback;
    }
    return Checked<N>(*v, lo, hi, fallback, what, mode);
}

}  // namespace engine
