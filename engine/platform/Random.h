#pragma once
// The engine's global random generator (process-wide, xorshift128). Main thread.
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(int seed);
    // [min, max) for ints (min when max <= min); [min, max] for floats, both ends reachable.
    static int Range(int min, int max);
    static float Range(float min, float max);
    static std::uint32_t NextUInt();
};

}  // namespace engine
