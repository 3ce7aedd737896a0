/*
 * Spreads one seed over four state words and steps them to produce 32-bit values, which the Range
 * overloads scale. Callers share one state, so each draw changes what the next caller gets. The
 * state starts from the clock at first use; InitState replaces it, which makes a sequence
 * repeatable.
 */
#include "engine/platform/Random.h"

#include <algorithm>
#include <chrono>

namespace engine {
namespace {

struct State {
    std::uint32_t x, y, z, w;
};

State Seeded(std::uint32_t seed) {
    // The usual MT-style spread of one word into four, so nearby seeds give unrelated streams.
    State s{};
    s.x = seed;
    s.y = s.x * 1812433253u + 1u;
    s.z = s.y * 1812433253u + 1u;
    s.w = s.z * 1812433253u + 1u;
    // Xorshift can't leave an all-zero state, so one word must be non-zero.
    if ((s.x | s.y | s.z | s.w) == 0) s.w = 1;
    return s;
}

State& GlobalState() {
    static State s = Seeded(static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return s;
}

}  // namespace

void Random::InitState(int seed) { GlobalState() = Seeded(static_cast<std::uint32_t>(seed)); }

std::uint32_t Random::NextUInt() {
    State& s = GlobalState();
    std::uint32_t t = s.x ^ (s.x << 11);
    s.x = s.y;
    s.y = s.z;
    s.z = s.w;
    s.w = s.w ^ (s.w >> 19) ^ t ^ (t >> 8);
    return s.w;
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened because max - min can overflow int: INT_MIN to INT_MAX spans 4294967295.
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(NextUInt() % span));
}

float Random::Range(float min, float max) {
    const double u = static_cast<double>(NextUInt()) / 4294967295.0;
    const float r = static_cast<float>(static_cast<double>(min) + (static_cast<double>(max) - min) * u);
    // Rounding to float can step past an end; std::clamp needs ordered bounds, and min may exceed
    // max.
    return std::clamp(r, std::min(min, max), std::max(min, max));
}

}  // namespace engine
