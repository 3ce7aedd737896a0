/*
 * Implements random number, rounding, version comparison and log text helpers. Random values come
 * from two separate sources: the engine's generator, seeded through SetRandomSeed, and
 * SubtractiveRandom objects, which each carry their own table and indices. RangeWithSeed builds
 * such an object per call, RandomUtils shares one across the program, and RandomPro holds its own.
 * Each SubtractiveRandom draw rewrites a table slot, so adding, dropping or reordering draws
 * changes the later results for a given seed.
 */
#include "framework/Helpers.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/Random.h"

namespace Tarn {

// ---- SubtractiveRandom: Knuth's subtractive method, as published in Numerical Recipes (ran3).

namespace {
constexpr int kMBig = INT_MAX;
constexpr int kMSeed = 161803398;

// The counter makes two calls within the same clock tick return different seeds. Unsigned
// arithmetic lets the products wrap without undefined behaviour.
int TimeSeed() {
    static std::atomic<unsigned> counter{0};
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<int>(static_cast<unsigned>(ticks) * 2654435761u + counter.fetch_add(1) * 40503u);
}
}  // namespace

SubtractiveRandom::SubtractiveRandom() : SubtractiveRandom(TimeSeed()) {}

SubtractiveRandom::SubtractiveRandom(int seed) {
    // INT_MIN has no positive counterpart in int, so it is mapped to INT_MAX. Because of the
    // absolute value, seeds 7 and -7 give the same sequence.
    int subtraction = (seed == INT_MIN) ? INT_MAX : std::abs(seed);
    int mj = kMSeed - subtraction;
    m_SeedArray[55] = mj;
    int mk = 1;
    for (int i = 1; i < 55; ++i) {
        // 21 and 55 share no factor, so i = 1..54 reaches each slot 1..54 exactly once: 21, 42, 8,
        // 29 and so on. Slot 55 is already filled and slot 0 stays unused. Each stored value is
        // the difference of the two before it.
        int ii = (21 * i) % 55;
        m_SeedArray[ii] = mk;
        mk = mj - mk;
        if (mk < 0) mk += kMBig;
        mj = m_SeedArray[ii];
    }
    for (int k = 1; k < 5; ++k)
        for (int i = 1; i < 56; ++i) {
            // Unsigned arithmetic: the published algorithm relies on wrap-around here.
            m_SeedArray[i] = static_cast<int>(static_cast<unsigned>(m_SeedArray[i]) -
                                              static_cast<unsigned>(m_SeedArray[1 + (i + 30) % 55]));
            if (m_SeedArray[i] < 0) m_SeedArray[i] += kMBig;
        }
    // The first draw increments both indices before reading, so it uses slots 1 and 22.
    m_Inext = 0;
    m_Inextp = 21;
}

int SubtractiveRandom::InternalSample() {
    if (++m_Inext >= 56) m_Inext = 1;
    if (++m_Inextp >= 56) m_Inextp = 1;
    // The difference is folded back below INT_MAX: 5 - 8 = -3 becomes 2147483644, and a difference
    // of exactly INT_MAX is lowered by one. The result replaces the slot just read, which feeds
    // later draws.
    int ret = m_SeedArray[m_Inext] - m_SeedArray[m_Inextp];
    if (ret == kMBig) --ret;
    if (ret < 0) ret += kMBig;
    m_SeedArray[m_Inext] = ret;
    return ret;
}

// Uses two draws, one for the size and one for the sign. Shifting by INT_MAX - 1 gives 0 to 2 *
// INT_MAX - 2, and the divisor is one larger, so the result stays below 1.
double SubtractiveRandom::SampleForLargeRange() {
    int result = InternalSample();
    if (InternalSample() % 2 == 0) result = -result;
    double d = result;
    d += (INT_MAX - 1);
    d /= 2.0 * static_cast<unsigned>(INT_MAX) - 1;
    return d;
}

int SubtractiveRandom::Next() { return InternalSample(); }

int SubtractiveRandom::Next(int maxValue) {
    if (maxValue < 0) throw std::out_of_range("Next: maxValue must be non-negative");
    return static_cast<int>(Sample() * maxValue);
}

int SubtractiveRandom::Next(int minValue, int maxValue) {
    if (minValue > maxValue) throw std::out_of_range("Next: minValue must not exceed maxValue");
    // Subtracting in int could overflow: INT_MIN to INT_MAX spans 4294967295. Such wide ranges
    // take the two-draw path; equal bounds return minValue.
    long long range = static_cast<long long>(maxValue) - minValue;
    if (range <= INT_MAX) return static_cast<int>(Sample() * static_cast<double>(range)) + minValue;
    return static_cast<int>(static_cast<long long>(SampleForLargeRange() * static_cast<double>(range)) + minValue);
}

double SubtractiveRandom::NextDouble() { return Sample(); }

// ---- MathHelper

std::vector<int> MathHelper::listTemp;

// The upper bound is tested last, so when min exceeds max the result is max: ClampInt(5, 10, 3)
// returns 3.
int MathHelper::ClampInt(int value, int min, int max) {
    if (value < min) value = min;
    if (value > max) value = max;
    return value;
}

engine::Vector3 MathHelper::DivideVector(engine::Vector3 a, engine::Vector3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
engine::Vector3 MathHelper::MulVector(engine::Vector3 a, engine::Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
// Affects only draws made through engine::Random; SubtractiveRandom, and so RandomUtils and
// RandomPro, keep their own state.
void MathHelper::SetRandomSeed(int seed) { engine::Random::InitState(seed); }

// Walks the running sum of positive weights. With {1, 0, 3}, r = 1 gives index 0 and r = 1.5 gives
// index 2. Returns -1 if r lies beyond the sum or no weight is positive.
int MathHelper::IndexForRatioDraw(const std::vector<float>& ratio, float r) {
    float sum = 0;
    for (std::size_t i = 0; i < ratio.size(); ++i) {
        if (ratio[i] <= 0) continue;
        sum += ratio[i];
        if (r <= sum) return static_cast<int>(i);
    }
    return -1;
}

int MathHelper::GetRandomIndexByRatioList(const std::vector<float>& ratio, int itemLength) {
    if (ratio.empty()) return engine::Random::Range(0, itemLength);
    float total = 0;
    for (float v : ratio) total += v;  // negative entries count here, as they always have
    int index = IndexForRatioDraw(ratio, engine::Random::Range(0.0f, total));
    // Without a usable weight the pick falls back to the range 0 to itemLength, as for an empty
    // list. Otherwise the index is bounded by the ratio list, not by itemLength.
    return index >= 0 ? index : engine::Random::Range(0, itemLength);
}

int MathHelper::GetRandomIndexByRatioList(const std::vector<int>& ratio, int itemLength) {
    return GetRandomIndexByRatioList(std::vector<float>(ratio.begin(), ratio.end()), itemLength);
}

// Collects the free indices first, then draws once: itemCount 4 with 1 and 3 used leaves {0, 2}.
// The shared listTemp is overwritten on each call, so calls must not overlap across threads. An
// itemCount of 0 also throws.
int MathHelper::GetRandomIndexByList(const std::vector<int>& listUsed, int itemCount) {
    listTemp.clear();
    for (int i = 0; i < itemCount; ++i)
        if (std::find(listUsed.begin(), listUsed.end(), i) == listUsed.end()) listTemp.push_back(i);
    if (listTemp.empty()) throw std::out_of_range("GetRandomIndexByList: every index is used");
    return listTemp[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(listTemp.size())))];
}

int MathHelper::RoundCeilToInt(float f) {
    const float whole = std::trunc(f);
    // Catches positive halves, which nearbyint would send to the even neighbour: 2.5 gives 3, not
    // 2. For -2.5 the difference is -0.5, so it goes on to nearbyint and gives -2.
    if (f - whole == 0.5f) return static_cast<int>(whole) + 1;
    return static_cast<int>(std::nearbyint(f));  // default rounding mode: halves to even
}

// Only a rounded 0 is replaced, so 0.2 gives 1; negative results pass through.
int MathHelper::RoundCeilToIntGreaterZero(float f) {
    int r = RoundCeilToInt(f);
    return r == 0 ? 1 : r;
}

// ---- RandomHelper

int RandomHelper::Range(int min, int max) { return engine::Random::Range(min, max); }
float RandomHelper::Range(float min, float max) { return engine::Random::Range(min, max); }

// A fresh generator per call makes the result depend only on the arguments and leaves the other
// generators untouched.
int RandomHelper::RangeWithSeed(int seed, int min, int max) { return SubtractiveRandom(seed).Next(min, max); }

engine::Vector3 RandomHelper::RandomPointInBounds(const engine::Bounds& bounds) {
    const engine::Vector3 lo = bounds.Min(), hi = bounds.Max();
    float x = Range(lo.x, hi.x);
    float y = Range(lo.y, hi.y);
    float z = Range(lo.z, hi.z);
    return {x, y, z};
}

// Size is the full extent, so size.x = 4 draws x from -2 to 2. The centre is added before ToWorld,
// so it is in the node's local space.
engine::Vector3 RandomHelper::RandomPointInsideBox(const engine::Transform& node, engine::Vector3 center,
                                                   engine::Vector3 size) {
    float x = Range(-size.x / 2, size.x / 2);
    float y = Range(-size.y / 2, size.y / 2);
    float z = Range(-size.z / 2, size.z / 2);
    return node.ToWorld(engine::Vector3{x, y, z} + center);
}

// ---- RandomUtils

namespace {
std::unique_ptr<SubtractiveRandom>& SharedRng() {
    static std::unique_ptr<SubtractiveRandom> rng;
    return rng;
}
}  // namespace

// Created on first use with a time-based seed unless ResetRng ran earlier.
SubtractiveRandom& RandomUtils::rng() {
    auto& r = SharedRng();
    if (!r) r = std::make_unique<SubtractiveRandom>();
    return *r;
}

// Replaces the generator object, so a reference obtained earlier from rng() must not be used
// afterwards.
void RandomUtils::ResetRng(int seed) { SharedRng() = std::make_unique<SubtractiveRandom>(seed); }

// ---- RandomPro

RandomPro::RandomPro() = default;
RandomPro::RandomPro(int seed) : m_RNG(seed) {}
// Includes max by passing max + 1: RangeFromTo(1, 6) calls Next(1, 7). Max must therefore be below
// INT_MAX.
int RandomPro::RangeFromTo(int min, int max) { return m_RNG.Next(min, max + 1); }
int RandomPro::Range(int min, int max) { return m_RNG.Next(min, max); }
float RandomPro::Range(float min, float max) { return static_cast<float>(min + (max - min) * m_RNG.NextDouble()); }

engine::Vector3 RandomPro::InsideUnitSphere() {
    float x = static_cast<float>(2 * m_RNG.NextDouble() - 1);
    float y = static_cast<float>(2 * m_RNG.NextDouble() - 1);
    float z = static_cast<float>(2 * m_RNG.NextDouble() - 1);
    return {x, y, z};
}

// ---- CompareVersion

namespace {
struct Version {
    // An absent part stays -1 and sorts below an explicit 0, so "1.2" is lower than "1.2.0".
    int parts[4] = {-1, -1, -1, -1};
};

Version ParseVersion(std::string_view text) {
    Version v;
    int count = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t dot = text.find('.', pos);
        std::string_view part = text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        int value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The whole part must be a non-negative int, which rejects "1.2-beta" and the empty part
        // after a trailing dot. Testing count here stops a fifth part before it is written past
        // the array.
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < 0 || count == 4)
            throw std::invalid_argument("Not a version: " + std::string(text));
        v.parts[count++] = value;
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    if (count < 2) throw std::invalid_argument("Not a version: " + std::string(text));
    return v;
}
}  // namespace

// Parts compare as numbers, so "1.10" is higher than "1.9". Either text being malformed throws,
// also through the predicates below.
int CompareVersion::Compare(std::string_view version, std::string_view compareVersion) {
    Version a = ParseVersion(version), b = ParseVersion(compareVersion);
    for (int i = 0; i < 4; ++i)
        if (a.parts[i] != b.parts[i]) return a.parts[i] < b.parts[i] ? -1 : 1;
    return 0;
}

bool CompareVersion::IsHigher(std::string_view v, std::string_view c) { return Compare(v, c) > 0; }
bool CompareVersion::IsLower(std::string_view v, std::string_view c) { return Compare(v, c) < 0; }
bool CompareVersion::IsEqual(std::string_view v, std::string_view c) { return Compare(v, c) == 0; }
bool CompareVersion::IsHigherOrEqual(std::string_view v, std::string_view c) { return Compare(v, c) >= 0; }
bool CompareVersion::IsLowerOrEqual(std::string_view v, std::string_view c) { return Compare(v, c) <= 0; }

// ---- LogHelper

std::string LogHelper::FloatText(float f) {
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same float,
    // independent of locale: 0.1f gives "0.1".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

void LogHelper::Log(engine::Vector2 v, std::string_view label) { Log(v.x, v.y, label); }

void LogHelper::Log(float x, float y, std::string_view label) {
    engine::Log::Info(label);
    engine::Log::Info("x: " + FloatText(x));
    engine::Log::Info("y: " + FloatText(y));
}

// The overloads without a label write nothing to the log; they return text such as "(1.5, 2)".
std::string LogHelper::Log(engine::Vector2 v) { return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ")"; }

std::string LogHelper::Log(engine::Vector3 v) {
    return "(" + FloatText(v.x) + ", " + FloatText(v.y) + ", " + FloatText(v.z) + ")";
}

}  // namespace Tarn
