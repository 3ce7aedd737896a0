/*
 * Pins the behaviour of the random, math, version, log and query helpers by comparing their
 * results with hand-worked values or with a second generator given the same seed. The expected
 * first draws fix the sequence of SubtractiveRandom, and later tests rebuild the results of
 * RandomHelper, RandomUtils and RandomPro from that generator. MathHelper::SetRandomSeed sets
 * state that the static helpers share, so the tests that draw through it set a seed first and stay
 * repeatable. Ratio and weight picks are checked twice: once with a fixed draw passed in, once
 * through the random call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "framework/Helpers.h"

using namespace Tarn;
using Tarn::Linq::LinqHelper;

TEST(SubtractiveRandom, SameSeedSameSequenceAndRangesHold) {
    // INT_MIN has no positive counterpart in int, so a generator that takes the seed's magnitude
    // by plain negation would overflow on it.
    for (int seed : {0, 1, 7, -7, 123456789, INT_MAX, INT_MIN}) {
        // Both generators advance in lock step: a draw from one must be paired with the same draw
        // from the other, or the later comparisons would shift.
        SubtractiveRandom a(seed), b(seed);
        for (int i = 0; i < 200; ++i) {
            int x = a.Next(), y = b.Next();
            ASSERT_EQ(x, y);
            ASSERT_GE(x, 0);
            ASSERT_LT(x, INT_MAX);
            double d = a.NextDouble();
            ASSERT_EQ(d, b.NextDouble());
            ASSERT_GE(d, 0.0);
            ASSERT_LT(d, 1.0);
            int r = a.Next(-5, 5);
            ASSERT_EQ(r, b.Next(-5, 5));
            ASSERT_GE(r, -5);
            ASSERT_LT(r, 5);
            // This span is 4294967295 wide, more than an int holds, so the helper cannot work out
            // the width in int arithmetic. The lower bound needs no check because no int lies
            // below INT_MIN.
            int wide = a.Next(INT_MIN, INT_MAX);
            ASSERT_EQ(wide, b.Next(INT_MIN, INT_MAX));
            ASSERT_LT(wide, INT_MAX);
        }
    }
    // 7 and -7 share a sequence (the seed's magnitude is used); other seeds differ.
    SubtractiveRandom p(7), n(-7), q(8);
    EXPECT_EQ(p.Next(), n.Next());
    EXPECT_NE(SubtractiveRandom(7).Next(), q.Next());
}

TEST(SubtractiveRandom, MatchesTheReferenceDrawsOfKnuthsSubtractiveGenerator) {
    // Reference first draws of the subtractive generator (seed folded into 161803398) for these seeds.
    struct Case {
        int seed;
        std::vector<int> first;
    } cases[] = {{0, {1559595546, 1755192844, 1649316166}},
                 {1, {534011718, 237820880, 1002897798}},
                 {42, {1434747710, 302596119, 269548474}}};
    // Fixed numbers catch a change that the lock-step test would miss, since two equally altered
    // generators still agree with each other.
    for (const Case& c : cases) {
        SubtractiveRandom r(c.seed);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.first.size(); ++i) got.push_back(r.Next());
        EXPECT_EQ(got, c.first) << c.seed;
    }
}

TEST(SubtractiveRandom, EdgeArguments) {
    SubtractiveRandom r(3);
    // An empty range is not an error: a bound of 0 gives 0, and equal bounds give that bound. A
    // negative bound or a minimum above the maximum throws.
    EXPECT_EQ(r.Next(0), 0);
    EXPECT_EQ(r.Next(4, 4), 4);
    EXPECT_THROW(r.Next(-1), std::out_of_range);
    EXPECT_THROW(r.Next(5, 4), std::out_of_range);
    std::set<int> seen;
    // With 500 draws over three values a missing one would mean a broken range, and the fixed seed
    // makes the outcome the same on each run.
    for (int i = 0; i < 500; ++i) seen.insert(r.Next(3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    // Time-seeded generators made back to back still differ.
    SubtractiveRandom t1, t2;
    // Draws inside a braced list run left to right, so each vector holds its generator's first two
    // values in order.
    EXPECT_NE(std::vector<int>({t1.Next(), t1.Next()}), std::vector<int>({t2.Next(), t2.Next()}));
}

TEST(RandomHelper, RangeWithSeedIsAFunctionOfItsArguments) {
    const int v = RandomHelper::RangeWithSeed(7, 0, 100);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(RandomHelper::RangeWithSeed(7, 0, 100), v);
    // The result equals the first draw of a fresh generator, so earlier calls cannot influence it.
    EXPECT_EQ(v, SubtractiveRandom(7).Next(0, 100));
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 100);
}

TEST(RandomHelper, PointsStayInsideTheirBoxes) {
    MathHelper::SetRandomSeed(9);
    // The second triple is the half size, so x runs from 0.5 to 1.5, y from 1 to 3 and z from 1 to
    // 5.
    engine::Bounds b{{1, 2, 3}, {0.5f, 1, 2}};
    for (int i = 0; i < 300; ++i) ASSERT_TRUE(b.Contains(RandomHelper::RandomPointInBounds(b)));

    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    engine::Entity* go = rt.scene().CreateObject("box", nullptr);
    go->transform().set_position({10, 0, 0});
    go->transform().SetScale({2, 2, 2});
    // Stands in for a collider by offering a local centre, a size and a transform.
    struct FakeBox {
        engine::Entity* go;
        // With position (10, 0, 0) and scale 2 the local centre y of 1 becomes 2 in the world, and
        // the size of 1 becomes 2, which is a half size of 1. The expected box adds 0.0001 for
        // float rounding at the faces.
        engine::Vector3 center{0, 1, 0}, size{1, 1, 1};
        engine::Transform& transform() const { return go->transform(); }
    } box{go};
    for (int i = 0; i < 300; ++i) {
        engine::Vector3 p = RandomHelper::GetRandomPointInsideCollider(box);
        // World box: centre (10, 2, 0), half size 1 after the scale of 2.
        ASSERT_TRUE((engine::Bounds{{10, 2, 0}, {1.0001f, 1.0001f, 1.0001f}}.Contains(p))) << p.x << " " << p.y;
    }
}

TEST(MathHelper, RatioPick) {
    MathHelper::SetRandomSeed(1);
    // The whole total of 5 belongs to index 2, so each draw has to land there.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(MathHelper::GetRandomIndexByRatioList(std::vector<int>{0, 0, 5}, 3), 2);
    std::set<int> seen;
    // With no ratios the pick is uniform over the count of 3.
    for (int i = 0; i < 300; ++i) seen.insert(MathHelper::GetRandomIndexByRatioList(std::vector<int>{}, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    // All ratios <= 0: falls back to a uniform index.
    for (int i = 0; i < 50; ++i) {
        // The result is limited by the count of 4, not by the two entries of the list.
        int v = MathHelper::GetRandomIndexByRatioList(std::vector<float>{0, -1}, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
    }
    // The walk takes the first index whose running sum is at or above the draw. For {1, 2, 3} the
    // sums are 1, 3 and 6, so 1.0 still gives index 0 while 1.01 gives index 1. A draw above the
    // total, such as 3.5 against 3, gives -1.
    struct Case {
        std::vector<float> ratio;
        float r;
        int expected;
    } cases[] = {
        {{1, 2, 3}, 0.0f, 0}, {{1, 2, 3}, 1.0f, 0}, {{1, 2, 3}, 1.01f, 1}, {{1, 2, 3}, 6.0f, 2},
        {{-2, 3, 1}, 1.5f, 1},  // the negative entry is skipped in the walk
        {{1, 2}, 3.5f, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MathHelper::IndexForRatioDraw(c.ratio, c.r), c.expected) << c.r;
}

TEST(MathHelper, IndexNotYetUsed) {
    MathHelper::SetRandomSeed(2);
    std::set<int> seen;
    // The list names the indexes already taken out of 0 to 5, so the pick comes from 1, 3 and 5.
    for (int i = 0; i < 200; ++i) seen.insert(MathHelper::GetRandomIndexByList({0, 2, 4}, 6));
    EXPECT_EQ(seen, (std::set<int>{1, 3, 5}));
    // The static list keeps the free indexes of the last call. It still has three entries after
    // 200 calls, so it is rebuilt each time and not appended to.
    EXPECT_EQ(MathHelper::listTemp, (std::vector<int>{1, 3, 5}));
    // Both indexes are taken, which leaves nothing to pick from.
    EXPECT_THROW(MathHelper::GetRandomIndexByList({0, 1}, 2), std::out_of_range);
}

TEST(MathHelper, RoundingAndClamping) {
    struct Case {
        float f;
        int r;
    } cases[] = {{2.5f, 3}, {3.5f, 4}, {-2.5f, -2}, {-0.5f, 0}, {-1.5f, -2}, {2.4f, 2}, {2.6f, 3}, {0.5f, 1}, {-3.7f, -4}};
    // The table fixes the ties: positive halves go up, while negative halves go to the even
    // neighbour, so -2.5 and -1.5 both give -2. Other values go to the nearest integer.
    for (const Case& c : cases) EXPECT_EQ(MathHelper::RoundCeilToInt(c.f), c.r) << c.f;
    // A rounded result of 0 is replaced by 1, which covers 0.4 and -0.5. A negative result passes
    // through, so -1.2 stays -1.
    EXPECT_EQ(MathHelper::RoundCeilToIntGreaterZero(0.4f), 1);
    EXPECT_EQ(MathHelper::RoundCeilToIntGreaterZero(-0.5f), 1);
    EXPECT_EQ(MathHelper::RoundCeilToIntGreaterZero(-1.2f), -1);
    EXPECT_EQ(MathHelper::ClampInt(5, 0, 3), 3);
    EXPECT_EQ(MathHelper::ClampInt(-5, 0, 3), 0);
    EXPECT_EQ(MathHelper::ClampInt(1, 10, 3), 3);  // max wins when min > max
    EXPECT_EQ(MathHelper::DivideVector({4, 9, 1}, {2, 3, 4}), (engine::Vector3{2, 3, 0.25f}));
    EXPECT_EQ(MathHelper::MulVector({4, 9, 1}, {2, 3, 4}), (engine::Vector3{8, 27, 4}));
}

TEST(RandomUtils, WeightedPick) {
    EXPECT_EQ(RandomUtils::WeightIndexForDraw(std::vector<float>{1, 1}, 2.0f), 0);  // draw equals the total
    // Here a draw must be strictly below the running sum, unlike the ratio walk: 1.0 is not below
    // the first sum of 1 and moves on to index 1. For {0, 3, 1} the sums are 0, 3 and 4, so 2.9
    // gives index 1.
    EXPECT_EQ(RandomUtils::WeightIndexForDraw(std::vector<float>{1, 1}, 1.0f), 1);
    EXPECT_EQ(RandomUtils::WeightIndexForDraw(std::vector<float>{1, 1}, 0.0f), 0);
    EXPECT_EQ(RandomUtils::WeightIndexForDraw(std::vector<int>{0, 3, 1}, 2.9f), 1);
    MathHelper::SetRandomSeed(4);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(RandomUtils::WeightRandom(std::vector<float>{0, 0, 2}), 2);
}

TEST(RandomUtils, SeededSampleThenShuffleIsReproducible) {
    const std::vector<int> items{10, 20, 30, 40, 50, 60, 70};
    auto run = [&] {
        // SampleWithSeed reseeds the shared generator and leaves it one draw in. Shuffle carries
        // on from there, which is why the shuffle repeats without a seed of its own.
        std::vector<int> out{RandomUtils::SampleWithSeed(items, 42)};
        std::vector<int> list = items;
        RandomUtils::Shuffle(list);
        out.insert(out.end(), list.begin(), list.end());
        return out;
    };
    auto first = run();
    EXPECT_EQ(run(), first);
    // Element 0 is the sample and the rest is the shuffled list.
    std::vector<int> shuffled(first.begin() + 1, first.end()), sorted = shuffled;
    std::sort(sorted.begin(), sorted.end());
    // The items start out ascending, so sorting the shuffled list must give them back if nothing
    // was lost or doubled.
    EXPECT_EQ(sorted, items);
    // The shuffle is the textbook one: reproduce it with a fresh generator after the sample draw.
    SubtractiveRandom r(42);
    // This draw also moves r to the state in which the shuffle began, so it has to come before the
    // manual loop.
    EXPECT_EQ(items[static_cast<std::size_t>(r.Next(7))], first[0]);
    std::vector<int> manual = items;
    // Works from the back: with n at 7, k is 0 to 6 and is swapped with index 6. The draw comes
    // before the decrement so that an element may stay where it is. Six draws are used in total.
    for (int n = 7; n > 1;) {
        int k = r.Next(n);
        --n;
        std::swap(manual[static_cast<std::size_t>(k)], manual[static_cast<std::size_t>(n)]);
    }
    EXPECT_EQ(manual, shuffled);
    MathHelper::SetRandomSeed(5);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(RandomUtils::Sample(items));
    EXPECT_EQ(seen.size(), items.size());
    EXPECT_THROW(RandomUtils::Sample(std::vector<int>{}), std::out_of_range);
}

TEST(RandomPro, SeededDrawsAndBounds) {
    RandomPro a(11), b(11);
    std::set<int> ends;
    for (int i = 0; i < 300; ++i) {
        // RangeFromTo includes both ends, so 3 has to turn up. Range on ints leaves out its upper
        // end, as Next does.
        int v = a.RangeFromTo(1, 3);
        ASSERT_EQ(v, b.RangeFromTo(1, 3));
        ends.insert(v);
        float f = a.Range(2.0f, 4.0f);
        ASSERT_EQ(f, b.Range(2.0f, 4.0f));
        ASSERT_GE(f, 2.0f);
        // The upper end is allowed because a double just under 4 can become 4.0f when narrowed to
        // float.
        ASSERT_LE(f, 4.0f);
        engine::Vector3 p = a.InsideUnitSphere();
        ASSERT_EQ(p, b.InsideUnitSphere());
        ASSERT_TRUE((engine::Bounds{{0, 0, 0}, {1, 1, 1}}.Contains(p)));
    }
    EXPECT_EQ(ends, (std::set<int>{1, 2, 3}));
    SubtractiveRandom r(11);
    RandomPro c(11);
    EXPECT_EQ(c.Range(0, 50), r.Next(0, 50));
    // The three draws are taken in the order x, y, z. Each coordinate is drawn on its own and
    // mapped from 0..1 to -1..1, which makes the containing shape a cube.
    double u1 = r.NextDouble(), u2 = r.NextDouble(), u3 = r.NextDouble();
    EXPECT_EQ(c.InsideUnitSphere(), (engine::Vector3{float(2 * u1 - 1), float(2 * u2 - 1), float(2 * u3 - 1)}));
}

TEST(CompareVersion, NumericComponentwise) {
    // Components compare as numbers, 10 against 9; as text "1.10" would sort lower.
    EXPECT_TRUE(CompareVersion::IsHigher("1.10", "1.9"));
    EXPECT_TRUE(CompareVersion::IsLower("1.2", "1.2.0"));  // a missing component is lowest
    EXPECT_TRUE(CompareVersion::IsEqual("1.2.3.4", "1.2.3.4"));
    EXPECT_TRUE(CompareVersion::IsHigherOrEqual("2.0", "1.99.99.99"));
    EXPECT_TRUE(CompareVersion::IsLowerOrEqual("0.1.0", "0.1.0"));
    EXPECT_FALSE(CompareVersion::IsHigher("1.0.1", "1.0.1"));
    // Accepted versions have two to four components made of digits. The list tries too few, too
    // many, an empty component, a letter, a sign and a trailing space.
    for (const char* bad : {"1", "", "1.a", "1..2", "1.2.3.4.5", "-1.2", "1.2 ", "v1.2"})
        EXPECT_THROW(CompareVersion::IsEqual(bad, "1.0"), std::invalid_argument) << bad;
}

TEST(LogHelper, TextsAndLines) {
    // Without a label the text is returned, and whole numbers print without decimals.
    EXPECT_EQ(LogHelper::Log(engine::Vector2{1.5f, -2}), "(1.5, -2)");
    EXPECT_EQ(LogHelper::Log(engine::Vector3{0.1f, 0, 3}), "(0.1, 0, 3)");
    std::vector<std::string> lines;
    // The listener holds a reference to lines, so it is removed before that vector goes out of
    // scope.
    int id = engine::Log::AddListener([&](const std::string& m, const std::string&, engine::LogType) { lines.push_back(m); });
    LogHelper::Log(engine::Vector2{1, 2.25f}, "pos");
    engine::Log::RemoveListener(id);
    EXPECT_EQ(lines, (std::vector<std::string>{"pos", "x: 1", "y: 2.25"}));
}

TEST(LinqHelper, ResultListsAreClearedAndReturned) {
    const std::vector<int> items{5, 2, 8, 1};
    // The old contents must be gone afterwards, or 99 and 98 would show up in the comparison.
    std::vector<int> results{99, 98};
    auto& w = LinqHelper::Where(items, results, [](int v) { return v > 2; });
    EXPECT_EQ(&w, &results);
    EXPECT_EQ(results, (std::vector<int>{5, 8}));
    std::vector<std::string> texts{"stale"};
    LinqHelper::Select(items, texts, [](int v) { return std::to_string(v); });
    EXPECT_EQ(texts, (std::vector<std::string>{"5", "2", "8", "1"}));
    EXPECT_EQ(LinqHelper::Select(items, [](int v) { return v * 2; }), (std::vector<int>{10, 4, 16, 2}));
    std::vector<int> copy{7};
    EXPECT_EQ(LinqHelper::ToList(items, copy), items);
    // Folds from the left, beginning with the given start value: "s", "s5", "s52", "s528",
    // "s5281".
    EXPECT_EQ(LinqHelper::Aggregate(items, std::string("s"), [](std::string a, int v) { return a + std::to_string(v); }), "s5281");
    int visited = 0;
    LinqHelper::Foreach(items, [&](int) { ++visited; });
    EXPECT_EQ(visited, 4);
}

TEST(LinqHelper, QueriesAndErrors) {
    const std::vector<int> items{5, 2, 8, 1};
    const std::vector<int> none;
    // An empty list satisfies All and fails Any whatever the predicate answers.
    EXPECT_TRUE(LinqHelper::All(none, [](int) { return false; }));
    EXPECT_FALSE(LinqHelper::Any(none, [](int) { return true; }));
    int calls = 0;
    EXPECT_FALSE(LinqHelper::All(items, [&](int v) { ++calls; return v != 2; }));
    EXPECT_EQ(calls, 2);  // stops at the first failure
    EXPECT_EQ(LinqHelper::FindIndex(items, [](int v) { return v == 8; }), 2);
    EXPECT_EQ(LinqHelper::FindIndex(items, [](int v) { return v == 3; }), -1);
    auto a = std::make_shared<int>(1), b = std::make_shared<int>(2);
    std::vector<std::shared_ptr<int>> ptrs{a, b};
    EXPECT_EQ(LinqHelper::Find(ptrs, [](const auto& p) { return *p == 2; }), b);
    // A miss gives a null pointer here, whereas First and Last throw on an empty list.
    EXPECT_EQ(LinqHelper::Find(ptrs, [](const auto& p) { return *p == 3; }), nullptr);
    EXPECT_EQ(LinqHelper::First(items), 5);
    EXPECT_EQ(LinqHelper::Last(items), 1);
    EXPECT_THROW(LinqHelper::First(none), std::out_of_range);
    EXPECT_THROW(LinqHelper::Last(none), std::out_of_range);
    // Min and Max return the projected value and not the item: 1 becomes 10, and 8 becomes 4.0.
    EXPECT_EQ(LinqHelper::Min(items, [](int v) { return v * 10; }), 10);
    EXPECT_EQ(LinqHelper::Max(items, [](int v) { return v * 0.5f; }), 4.0f);
    EXPECT_THROW(LinqHelper::Min(none, [](int v) { return v; }), std::out_of_range);
    EXPECT_FLOAT_EQ(LinqHelper::Sum(items, [](int v) { return v * 0.5f; }), 8.0f);
    // The entry under 100 must be cleared before the four new ones are added.
    std::map<int, int> dict{{100, 100}};
    LinqHelper::ToDictionary(items, dict, [](int v) { return v % 10; });
    EXPECT_EQ(dict.size(), 4u);
    EXPECT_FALSE(dict.count(100));
    // Keys by remainder are 1 for 5, 0 for 2 and 0 again for 8, and the repeated key throws.
    EXPECT_THROW(LinqHelper::ToDictionary(items, dict, [](int v) { return v % 2; }), std::invalid_argument);
}

TEST(LinqHelper, OrderBySortsInPlaceBySwappingAndIsNotStable) {
    struct Item {
        int key;
        char tag;
    };
    std::vector<Item> items{{2, 'a'}, {2, 'b'}, {1, 'c'}};
    // Once c has been swapped to the front, b and a have equal keys and are left as they are.
    auto& sorted = LinqHelper::OrderBy(items, [](const Item& i) { return i.key; });
    EXPECT_EQ(&sorted, &items);
    std::string tags;
    for (const Item& i : items) tags += i.tag;
    // Position 0 swaps with c, which moves a behind b; a stable sort would give "cab".
    EXPECT_EQ(tags, "cba");
}
