/*
 * Turns moments into local-time text and back, and builds a player record from stored JSON.
 * FromJson runs IntMembersFit before the conversion and clamps both levels after it.
 * SaveLastPlayTime writes through FormatDateTime and GetLastPlayDateTime reads that text back
 * through ParseDateTime, so fractions of a second are lost.
 */
#include "framework/PlayerSecret.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <iomanip>
#include <sstream>

namespace Tarn {

std::string PlayerSecret::FormatDateTime(DateTime t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &local);
    return buf;
}

std::optional<DateTime> PlayerSecret::ParseDateTime(const std::string& text) {
    // The saved pattern first, then the usual other ways of writing a date and a time.
    static const char* const kPatterns[] = {
        "%m/%d/%Y %H:%M:%S", "%m/%d/%Y %H:%M", "%m/%d/%Y", "%Y-%m-%d %H:%M:%S",
        "%Y-%m-%dT%H:%M:%S", "%Y-%m-%d %H:%M",  "%Y-%m-%d", "%Y/%m/%d %H:%M:%S",
    };
    for (const char* pattern : kPatterns) {
        // A fresh tm and stream for each pattern keep a failed try from leaking into the next;
        // date-only text gives midnight.
        std::tm tm{};
        std::istringstream in(text);
        in >> std::get_time(&tm, pattern);
        if (in.fail()) continue;
        in >> std::ws;
        if (!in.eof()) continue;  // trailing text: not this pattern
        // -1 makes mktime work out daylight saving itself; the zero from tm{} would claim standard
        // time and could shift summer times by an hour.
        tm.tm_isdst = -1;
        std::time_t tt = std::mktime(&tm);
        // -1 is mktime's error value, so the real moment one second before the epoch is refused
        // too.
        if (tt == static_cast<std::time_t>(-1)) continue;
        // The clock counts nanoseconds in 64 bits: moments past 2262 (or before 1677) do not fit.
        using Clock = std::chrono::system_clock;
        constexpr auto kMax = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::max()).count() - 1;
        constexpr auto kMin = std::chrono::duration_cast<std::chrono::seconds>(Clock::duration::min()).count() + 1;
        if (tt > kMax || tt < kMin) continue;
        return Clock::from_time_t(tt);
    }
    return std::nullopt;
}

namespace {

// Whole numbers the record's int members can hold: a tampered 1e300 or 3e9 must not reach a
// narrowing conversion.
bool IntMembersFit(const engine::Json& tree) {
    // The JSON of a default record shows which keys hold integers; unknown keys and non-numbers
    // are skipped below.
    static const engine::Json defaults = PlayerSecret{};
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        auto d = defaults.find(it.key());
        if (d == defaults.end() || !d->is_number_integer() || !it->is_number()) continue;
        if (it->is_number_float()) {
            double v = it->get<double>();
            // The negated range test also refuses NaN; 3.0 passes, 2.5 fails because trunc gives
            // 2.
            if (!(v >= INT_MIN && v <= INT_MAX) || v != std::trunc(v)) return false;
        } else if (it->is_number_unsigned()) {
            // Compared unsigned, since a value above INT64_MAX does not fit the int64_t read
            // below.
            if (it->get<uint64_t>() > static_cast<uint64_t>(INT_MAX)) return false;
        } else {
            int64_t v = it->get<int64_t>();
            if (v < INT_MIN || v > INT_MAX) return false;
        }
    }
    return true;
}

}  // namespace

std::optional<PlayerSecret> PlayerSecret::FromJson(const engine::Json& tree) {
    if (!tree.is_object() || !IntMembersFit(tree)) return std::nullopt;
    try {
        PlayerSecret p = tree.get<PlayerSecret>();
        // A stored 0 becomes 1, and 2000000 becomes 999999.
        p.level = ClampLevel(p.level);
        p.levelTracking = ClampLevel(p.levelTracking);
        return p;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void PlayerSecret::SaveLastPlayTime() { lastPlayTime = FormatDateTime(std::chrono::system_clock::now()); }

DateTime PlayerSecret::GetLastPlayDateTime() const {
    if (lastPlayTime)
        if (auto t = ParseDateTime(*lastPlayTime)) return *t;
    return std::chrono::system_clock::now();
}

}  // namespace Tarn
