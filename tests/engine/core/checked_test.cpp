/*
 * Feeds the checked number conversions values inside, at and far beyond their limits, along with
 * infinities, NaN and malformed text, and compares each result with the bound or fallback
 * expected. The integer table also listens to the log, so a silent correction fails, and so does a
 * warning about a good value. Numbers and text share one pattern: too large or too small goes to
 * the nearer bound, while NaN or unreadable input takes the fallback.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Checked.h"
#include "engine/core/Log.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The listener captures this, so an instance must stay where it was built; a copy would also
// remove the same listener twice. lines comes before id so that it exists when the listener is
// registered.
struct Warnings {
    std::vector<std::string> lines;
    int id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Warning) lines.push_back(m);
    });
    ~Warnings() { engine::Log::RemoveListener(id); }
};

TEST(Checked, IntegersFromDoublesNeverLeaveTheirRange) {
    struct Case { double in; engine::OutOfRange mode; int want; bool logged; };
    // A fraction is cut off without a warning: 42.9 gives 42. NaN has no nearer bound, so it
    // yields 50 even under Clamp, whereas 1e300 yields 5000 under Clamp and 50 under Fallback.
    const Case cases[] = {
        {42.0, engine::OutOfRange::Clamp, 42, false},
        {42.9, engine::OutOfRange::Clamp, 42, false},
        {1.0, engine::OutOfRange::Clamp, 1, false},
        {1e300, engine::OutOfRange::Clamp, 5000, true},
        {kInf, engine::OutOfRange::Clamp, 5000, true},
        {-1.0, engine::OutOfRange::Clamp, 1, true},
        {-kInf, engine::OutOfRange::Clamp, 1, true},
        {kNaN, engine::OutOfRange::Clamp, 50, true},
        {1e300, engine::OutOfRange::Fallback, 50, true},
        {-1.0, engine::OutOfRange::Fallback, 50, true},
    };
    for (const auto& c : cases) {
        // A fresh listener for each case keeps an earlier warning from satisfying a later one.
        Warnings w;
        EXPECT_EQ(engine::CheckedInt(c.in, 1, 5000, 50, "cap", c.mode), c.want) << c.in;
        EXPECT_EQ(!w.lines.empty(), c.logged) << c.in;
        if (c.logged) {
            EXPECT_NE(w.lines[0].find("cap"), std::string::npos) << w.lines[0];
        }
    }
}

TEST(Checked, WideTargetsDoNotOverflowAtTheirBounds) {
    // INT64_MAX is not a double: 9.22e18 compares equal to its rounded bound and must stay in range.
    EXPECT_EQ(engine::CheckedInt<std::int64_t>(9.3e18, 0, INT64_MAX, 0, "due"), INT64_MAX);
    // The cast rounds up to 2^63, one more than the type holds, so a plain cast back would be
    // undefined behaviour.
    EXPECT_EQ(engine::CheckedInt<std::int64_t>(static_cast<double>(INT64_MAX), 0, INT64_MAX, 0, "due"), INT64_MAX);
    EXPECT_EQ(engine::CheckedInt<std::size_t>(1e300, 1, SIZE_MAX, 1, "n"), SIZE_MAX);
    EXPECT_EQ(engine::CheckedInt<int>(2147483648.0, INT_MIN, INT_MAX, 0, "n"), INT_MAX);
}

TEST(Checked, FloatsClampAndNaNFallsBack) {
    EXPECT_EQ(engine::Checked<float>(1e6, 0.f, 100.f, 1.f, "Time Scale"), 100.f);
    EXPECT_EQ(engine::Checked<float>(kInf, 0.f, 100.f, 1.f, "Time Scale"), 100.f);
    EXPECT_EQ(engine::Checked<float>(-3, 0.f, 100.f, 1.f, "Time Scale"), 0.f);
    EXPECT_EQ(engine::Checked<float>(kNaN, 0.f, 100.f, 1.f, "Time Scale"), 1.f);
    EXPECT_EQ(engine::CheckedDouble(2.5, 0, 100, 1, "Time Scale"), 2.5);
}

TEST(Checked, TextMustBeAWholeNumber) {
    struct Case { const char* text; double want; };
    // The whole text must parse, apart from spaces around it and a leading plus. A number too big
    // for a double still counts as large, so "1e999" gives 100 and not the fallback 7.
    const Case cases[] = {
        {"12", 12}, {" 12 ", 12}, {"+3.5", 3.5}, {"-2", 0}, {"1e300", 100}, {"inf", 100},
        {"nan", 7}, {"", 7}, {"12abc", 7}, {"abc", 7}, {"0x10", 7}, {"+-1", 7}, {"1e999", 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::CheckedFromText<double>(c.text, 0, 100, 7, "n"), c.want) << "'" << c.text << "'";
    EXPECT_FALSE(engine::ParseDouble("1,5"));
    // Underflow is a valid zero, not a parse failure.
    EXPECT_EQ(engine::ParseDouble("1e-999"), 0.0);
}

}  // namespace
