#pragma once
// Shared helpers: list operations into caller-supplied lists (Tarn::Linq), integer and vector
// math with weighted picks, random numbers from the engine's global generator or from seeded
// generators, version comparison and vector logging. Main thread only.
#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace Tarn {

// Knuth's subtractive generator (Numerical Recipes ran3 with its reference draws): the same seed
// gives the same sequence on every platform.
class SubtractiveRandom {
public:
    SubtractiveRandom();  // seeded from the clock and a counter
    explicit SubtractiveRandom(int seed);

    int Next();                  // [0, INT_MAX)
    int Next(int maxValue);      // [0, maxValue); maxValue < 0 throws std::out_of_range
    int Next(int minValue, int maxValue);  // [minValue, maxValue); min > max throws
    double NextDouble();         // [0, 1)

private:
    int InternalSample();
    double Sample() { return InternalSample() * (1.0 / 2147483647.0); }
    double SampleForLargeRange();

    int m_SeedArray[56] = {};
    int m_Inext = 0;
    int m_Inextp = 21;
};

class MathHelper {
public:
    static int ClampInt(int value, int min, int max);
    static engine::Vector3 DivideVector(engine::Vector3 a, engine::Vector3 b);
    static engine::Vector3 MulVector(engine::Vector3 a, engine::Vector3 b);
    static void SetRandomSeed(int seed);  // reseeds the engine's global generator

    // Index drawn by ratio; uniform over [0, itemLength) when the ratios are empty or none is > 0.
    static int GetRandomIndexByRatioList(const std::vector<int>& ratio, int itemLength);
    static int GetRandomIndexByRatioList(const std::vector<float>& ratio, int itemLength);
    // The walk of the ratio pick for a given draw r in [0, total]; -1 when no entry qualifies.
    static int IndexForRatioDraw(const std::vector<float>& ratio, float r);

    // A uniform index of [0, itemCount) that is not in listUsed; at least one must be left
    // (otherwise std::out_of_range).
    static int GetRandomIndexByList(const std::vector<int>& listUsed, int itemCount);

    // Halves (fraction exactly +0.5) round up; otherwise nearest with halves to even:
    // 2.5 -> 3, 3.5 -> 4, -2.5 -> -2, -0.5 -> 0, 2.4 -> 2.
    static int RoundCeilToInt(float f);
    static int RoundCeilToIntGreaterZero(float f);  // as above, but 1 instead of 0

    static std::vector<int> listTemp;  // scratch list of GetRandomIndexByList
};

class RandomHelper {
public:
    static int Range(int min, int max);          // engine generator, [min, max)
    static float Range(float min, float max);    // engine generator, [min, max]
    // The first Next(min, max) of a generator seeded with seed: same arguments, same value.
    static int RangeWithSeed(int seed, int min, int max);
    static engine::Vector3 RandomPointInBounds(const engine::Bounds& bounds);
    // Uniform in the collider's local box (each axis in [-size/2, size/2], x, y, z), offset by
    // its centre, in world space of its node. Box: anything with `center`, `size`, `transform()`.
    template <class Box>
    static engine::Vector3 GetRandomPointInsideCollider(const Box& box) {
        return RandomPointInsideBox(box.transform(), box.center, box.size);
    }
    static engine::Vector3 RandomPointInsideBox(const engine::Transform& node, engine::Vector3 center,
                                                engine::Vector3 size);
};

class RandomUtils {
public:
    // The shared seeded generator: time-seeded at first use, replaced by SampleWithSeed.
    static SubtractiveRandom& rng();

    template <class T>
    static const T& Sample(const std::vector<T>& list) {
        return list.at(static_cast<std::size_t>(RandomHelper::Range(0, static_cast<int>(list.size()))));
    }
    template <class T>
    static const T& SampleWithSeed(const std::vector<T>& list, int seed) {
        ResetRng(seed);
        return list.at(static_cast<std::size_t>(rng().Next(static_cast<int>(list.size()))));
    }
    // Fisher-Yates from the end with the shared seeded generator.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        ShuffleWith(list, rng());
    }
    template <class T>
    static void ShuffleWith(std::vector<T>& list, SubtractiveRandom& random) {
        int n = static_cast<int>(list.size());
        while (n > 1) {
            int k = random.Next(n);
            --n;
            std::swap(list[static_cast<std::size_t>(k)], list[static_cast<std::size_t>(n)]);
        }
    }
    // Index drawn by weight with the engine generator (r in [0, total], both ends).
    template <class W>
    static int WeightRandom(const std::vector<W>& listWeight) {
        float total = 0;
        for (W w : listWeight) total += static_cast<float>(w);
        return WeightIndexForDraw(listWeight, RandomHelper::Range(0.0f, total));
    }
    // The walk for a given draw: first i with r < running sum; 0 when none (r equals the total).
    template <class W>
    static int WeightIndexForDraw(const std::vector<W>& listWeight, float r) {
        float sum = 0;
        for (std::size_t i = 0; i < listWeight.size(); ++i) {
            sum += static_cast<float>(listWeight[i]);
            if (r < sum) return static_cast<int>(i);
        }
        return 0;
    }

private:
    static void ResetRng(int seed);
};

class RandomPro {
public:
    RandomPro();
    explicit RandomPro(int seed);

    int RangeFromTo(int min, int max);  // both ends included
    int Range(int min, int max);        // [min, max)
    float Range(float min, float max);  // min + (max - min) * NextDouble()
    template <class T>
    const T& Sample(const std::vector<T>& list) {
        return list.at(static_cast<std::size_t>(Range(0, static_cast<int>(list.size()))));
    }
    template <class T>
    void Shuffle(std::vector<T>& list) {
        RandomUtils::ShuffleWith(list, m_RNG);
    }
    // Each axis 2u - 1 from three draws (x, y, z): a point in the cube of side 2.
    engine::Vector3 InsideUnitSphere();

private:
    SubtractiveRandom m_RNG;
};

// Dotted versions of two to four numbers; a missing component is lower than any present one.
// Text that is not such a version throws std::invalid_argument.
class CompareVersion {
public:
    static bool IsHigher(std::string_view version, std::string_view compareVersion);
    static bool IsLower(std::string_view version, std::string_view compareVersion);
    static bool IsEqual(std::string_view version, std::string_view compareVersion);
    static bool IsHigherOrEqual(std::string_view version, std::string_view compareVersion);
    static bool IsLowerOrEqual(std::string_view version, std::string_view compareVersion);
    // <0, 0, >0
    static int Compare(std::string_view version, std::string_view compareVersion);
};

class LogHelper {
public:
    static void Log(engine::Vector2 v, std::string_view label);  // three lines: label, "x: ..", "y: .."
    static void Log(float x, float y, std::string_view label);
    static std::string Log(engine::Vector2 v);  // "(x, y)"
    static std::string Log(engine::Vector3 v);  // "(x, y, z)"
    static std::string FloatText(float f);      // shortest text that reads back as f
};

namespace Linq {

// List operations that write into a caller-supplied list (cleared first) and return it; the
// forms without a result list return a new one. Errors (empty list for First/Last/Min/Max, a
// repeated dictionary key) throw.
class LinqHelper {
public:
    template <class T, class F>
    static void Foreach(const std::vector<T>& items, F action) {
        for (const T& item : items) action(item);
    }

    template <class T, class F>
    static std::vector<T>& Where(const std::vector<T>& items, std::vector<T>& results, F func) {
        results.clear();
        for (const T& item : items)
            if (func(item)) results.push_back(item);
        return results;
    }
    template <class T, class F>
    static std::vector<T> Where(const std::vector<T>& items, F func) {
        std::vector<T> r;
        return std::move(Where(items, r, func));
    }

    template <class T, class U, class F>
    static std::vector<U>& Select(const std::vector<T>& items, std::vector<U>& results, F func) {
        results.clear();
        for (const T& item : items) results.push_back(func(item));
        return results;
    }
    template <class T, class F>
    static auto Select(const std::vector<T>& items, F func) {
        std::vector<std::decay_t<std::invoke_result_t<F, const T&>>> r;
        return std::move(Select(items, r, func));
    }

    template <class T>
    static std::vector<T>& ToList(const std::vector<T>& source, std::vector<T>& results) {
        if (&source != &results) results.assign(source.begin(), source.end());
        return results;
    }

    template <class T, class K, class F>
    static std::map<K, T>& ToDictionary(const std::vector<T>& items, std::map<K, T>& dictionary, F keySelector) {
        dictionary.clear();
        for (const T& item : items)
            if (!dictionary.emplace(keySelector(item), item).second)
                throw std::invalid_argument("ToDictionary: an item with the same key has already been added");
        return dictionary;
    }

    template <class T, class A, class F>
    static A Aggregate(const std::vector<T>& items, A seed, F accumulator) {
        for (const T& item : items) seed = accumulator(seed, item);
        return seed;
    }

    template <class T, class F>
    static bool All(const std::vector<T>& items, F func) {
        for (const T& item : items)
            if (!func(item)) return false;
        return true;
    }
    template <class T, class F>
    static bool Any(const std::vector<T>& items, F func) {
        for (const T& item : items)
            if (func(item)) return true;
        return false;
    }

    template <class T, class F>
    static int FindIndex(const std::vector<T>& items, F func) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (func(items[i])) return static_cast<int>(i);
        return -1;
    }
    // The first match, or T{} (null for pointer and shared_ptr elements) when none.
    template <class T, class F>
    static T Find(const std::vector<T>& items, F func) {
        for (const T& item : items)
            if (func(item)) return item;
        return T{};
    }

    template <class T>
    static const T& First(const std::vector<T>& items) {
        if (items.empty()) throw std::out_of_range("First: the list is empty");
        return items.front();
    }
    template <class T>
    static const T& Last(const std::vector<T>& items) {
        if (items.empty()) throw std::out_of_range("Last: the list is empty");
        return items.back();
    }

    // The smallest / largest key (int or float keys).
    template <class T, class F>
    static auto Min(const std::vector<T>& items, F func) {
        if (items.empty()) throw std::out_of_range("Min: the list is empty");
        auto best = func(items[0]);
        for (std::size_t i = 1; i < items.size(); ++i) best = std::min(best, func(items[i]));
        return best;
    }
    template <class T, class F>
    static auto Max(const std::vector<T>& items, F func) {
        if (items.empty()) throw std::out_of_range("Max: the list is empty");
        auto best = func(items[0]);
        for (std::size_t i = 1; i < items.size(); ++i) best = std::max(best, func(items[i]));
        return best;
    }
    template <class T, class F>
    static float Sum(const std::vector<T>& items, F func) {
        float sum = 0;
        for (const T& item : items) sum += static_cast<float>(func(item));
        return sum;
    }

    // Sorts the list itself by ascending key: for each position, every later element with a
    // smaller key than the current one there is swapped in. Not stable.
    template <class T, class F>
    static std::vector<T>& OrderBy(std::vector<T>& items, F func) {
        for (std::size_t i = 0; i < items.size(); ++i)
            for (std::size_t j = i + 1; j < items.size(); ++j)
                if (func(items[j]) < func(items[i])) std::swap(items[i], items[j]);
        return items;
    }
};

}  // namespace Linq
}  // namespace Tarn
