/*
 * Runs the generator that walks crowd numbers slot by slot and keeps the lists that pass its
 * checks, first alone and then with the solver behind it. SetUpSlots fills a ProceduralLevel with
 * small limits, RunList gathers the accepted lists through onListAccepted, and the tests then read
 * the level's counters, its key set and the log. A level keeps state from its last run. Two of the
 * solving tests load a JSON level under TARN_SOURCE_DIR, which the build has to define as a string
 * literal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "procedural/ProceduralLevel.h"
#include "procedural/ProceduralTemplate.h"

using namespace Tarn;
using tarn_test::LogRecorder;
using tarn_test::MakeGraph;

namespace {

using Lists = std::vector<std::vector<int>>;

// A generator over `slots` rooms of capacity 5 with the usual limits.
void SetUpSlots(ProceduralLevel& level, int slots, int limitTotal) {
    // Listing alone needs no edges or pins. Changes to rooms or limits must follow this call,
    // which overwrites both.
    level.dataGraph = MakeGraph(std::vector<int>(slots, 5), {}, {}, {});
    level.levelNumberInRoom.assign(slots, 0);
    level.listRoom.clear();
    for (int i = 1; i <= slots; ++i) level.listRoom.push_back(i);
    level.limitUnder = {-5, -1};
    level.limitOver = {1, 5};
    level.limitTotal = limitTotal;
    level.numberOverRoom = 2;
    level.limitFeedRoom = 2;
    level.maxTryCount = 10'000'000;
}

Lists RunList(ProceduralLevel& level) {
    Lists accepted;
    level.onListAccepted = [&](const std::vector<int>& l) { accepted.push_back(l); };
    EXPECT_TRUE(level.StartFindListNumber());
    return accepted;
}

bool Has(const Lists& lists, const std::vector<int>& l) { return std::find(lists.begin(), lists.end(), l) != lists.end(); }

// A file that cannot be opened gives empty text, which json::parse then rejects with an exception.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// The smallest enemy size becomes x, and values are joined without separators, so x-3-54 reads x,
// -3, -5, 4. Lists that differ only in that size get one key and count as duplicates. In 2, -2, -5
// the size 2 also belongs to a player crowd and no x is written.
TEST(ListKey, SmallestCrowdsShareALetter) {
    struct Case {
        std::vector<int> list;
        std::string key;
    } cases[] = {
        {{3, -2, -4}, "3x-4"}, {{-1, 2, -1}, "x2x"}, {{2, -2, -5}, "2-2-5"},
        {{-2, -3, -5, 4}, "x-3-54"}, {{-1, -3, -5, 4}, "x-3-54"}, {{-3, -4}, "x-4"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProceduralLevel::GetMinNumberKey(c.list), c.key) << JsonIntArray(c.list);
}

TEST(ListRun, ThreeSlotCandidates) {
    LogRecorder rec;
    ProceduralLevel level;
    SetUpSlots(level, 3, 12);
    auto accepted = RunList(level);
    // 3 takes -2 and grows to 5, enough for -4. In the next two lists 3 only equals -3, and 3 + 1
    // = 4 stays short of -5.
    EXPECT_TRUE(Has(accepted, {-4, -2, 3}));
    EXPECT_FALSE(Has(accepted, {-4, -3, 3}));
    EXPECT_FALSE(Has(accepted, {-5, -1, 3}));
    // Never completed: no list with the same key was examined either.
    EXPECT_FALSE(level.minNumberSet.count("xx3"));   // -2,-2,3 totals -1
    EXPECT_FALSE(level.minNumberSet.count("3x-4"));  // 3,-2,-4 must end with a player crowd
    for (const auto& l : accepted) {
        EXPECT_GT(l.back(), 0) << JsonIntArray(l);
        EXPECT_FALSE(l[0] > 0 && l[1] > 0) << "two player crowds then an enemy cannot pass";
    }
    EXPECT_EQ(level.countListNumber, static_cast<int>(accepted.size()));
    // Accepted lists are logged one by one when not solved.
    EXPECT_EQ(rec.Starting("Try : ").size(), accepted.size());
    EXPECT_EQ(rec.Starting("Try : ")[0], "Try : " + JsonIntArray(accepted[0]));
    EXPECT_EQ(rec.Lines().front(), "Start FindListNumber");
    EXPECT_EQ(rec.Lines().back().rfind("End FindListNumber. Time(s): ", 0), 0u);

    // A new level is needed because the run above has already recorded the key of -4, -2, 3. The
    // repeated call must come last for the same reason.
    ProceduralLevel direct;
    SetUpSlots(direct, 3, 12);
    EXPECT_FALSE(direct.IsCanSolveListNumber({-4, -3, 3}));
    EXPECT_FALSE(direct.IsCanSolveListNumber({-5, -1, 3}));
    EXPECT_TRUE(direct.IsCanSolveListNumber({-4, -2, 3}));
    EXPECT_FALSE(direct.IsCanSolveListNumber({-4, -2, 3})) << "second time is a duplicate";
}

TEST(ListRun, FourAndFiveSlotCandidates) {
    {
        ProceduralLevel level;
        SetUpSlots(level, 4, 12);
        EXPECT_TRUE(Has(RunList(level), {-1, -2, -4, 3}));
    }
    {
        ProceduralLevel level;
        // The sizes 2, 3, 5 and 4 add to 14, above the total of 12 used in the first block. -2 is
        // tried before -1, so its list is the one that claims the key.
        SetUpSlots(level, 4, 20);
        auto accepted = RunList(level);
        EXPECT_TRUE(Has(accepted, {-2, -3, -5, 4}));
        EXPECT_FALSE(Has(accepted, {-1, -3, -5, 4})) << "shares the key x-3-54 with an earlier list";
    }
    {
        ProceduralLevel level;
        SetUpSlots(level, 5, 20);
        auto accepted = RunList(level);
        EXPECT_FALSE(Has(accepted, {-1, -1, -2, -5, 4}));
        // A key in minNumberSet shows that a list with this key got as far as the examination,
        // which tells a rejected list from one the walk never completed.
        EXPECT_TRUE(level.minNumberSet.count("xx-2-54")) << "examined, then rejected: three enemies below 4";
    }
}

// maxTryCount limits the enumeration calls counted in countTry2, and a solving run also uses it as
// the solver's own budget.
TEST(ListRun, BudgetCountsEveryEnumerationCall) {
    ProceduralLevel level;
    SetUpSlots(level, 4, 12);
    level.maxTryCount = 50;
    RunList(level);
    EXPECT_EQ(level.countTry2, 50);
    ProceduralLevel full;
    SetUpSlots(full, 3, 12);
    RunList(full);
    // Slot 1 call + one call per first value (-5..-1 and 1..5 within the total) + second-slot calls.
    EXPECT_LT(full.countTry2, 10'000'000);
    EXPECT_GT(full.countTry2, 10);
    int before = full.countTry2;
    RunList(full);
    EXPECT_EQ(full.countTry2, before) << "a second run starts from zero";
}

TEST(ListRun, WideLimitsAreNotWalkedValueByValue) {
    // Rooms and limits near 2^30 with a small total: all but a few values are cut by the total, and
    // walking them one by one took seconds per call while the budget saw none of it.
    ProceduralLevel level;
    SetUpSlots(level, 3, 12);
    level.dataGraph.listNode.assign(3, 1 << 30);
    level.limitUnder = {-(1 << 30), -1};
    level.limitOver = {1, 1 << 30};
    level.maxTryCount = 10;
    auto start = std::chrono::steady_clock::now();
    RunList(level);
    EXPECT_EQ(level.countTry2, 10);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    // The same limits with a budget large enough to finish give the narrow limits' lists.
    ProceduralLevel wide, narrow;
    // A total of 12 already keeps each crowd at 12 or less, so rooms of 12 and rooms of 2^30 must
    // give the same lists and the same call count.
    SetUpSlots(wide, 3, 12);
    SetUpSlots(narrow, 3, 12);
    wide.dataGraph.listNode.assign(3, 1 << 30);
    narrow.dataGraph.listNode.assign(3, 12);
    wide.limitUnder = narrow.limitUnder = {-(1 << 30), -1};
    wide.limitOver = narrow.limitOver = {1, 1 << 30};
    EXPECT_EQ(RunList(wide), RunList(narrow));
    EXPECT_EQ(wide.countTry2, narrow.countTry2);
}

TEST(ListRun, SolvesAcceptedListsAndCollectsOneEntryPerSolutionKey) {
    LogRecorder rec;
    ProceduralLevel level;
    auto unknown = LoadProceduralTemplate(nlohmann::json::parse(ReadFile(TARN_SOURCE_DIR "/tests/procedural/data/five_rooms.json")), level);
    EXPECT_TRUE(unknown.empty());
    level.isListAndSolve = true;
    level.listProceduralTemp = {"stale"};
    Lists accepted;
    level.onListAccepted = [&](const std::vector<int>& l) { accepted.push_back(l); };
    ASSERT_TRUE(level.StartFindListNumber());
    ASSERT_FALSE(accepted.empty());
    EXPECT_FALSE(level.IsListAndSolving());

    // Independent fold over the accepted lists: best D per key, first one on ties, key order.
    std::vector<std::pair<std::string, std::pair<int, std::string>>> expect;
    SolveResult last;
    std::vector<int> lastNumbers;
    size_t lastLogged = 0, index = 0;
    for (const auto& l : accepted) {
        ++index;
        std::vector<int> numbers(5, 0);
        for (size_t j = 0; j < l.size(); ++j) numbers[level.listRoom[j] - 1] = l[j];
        last = Solver(SolveLimits{level.maxTryCount, level.maxStepCount, false}).Run(level.dataGraph, numbers);
        lastNumbers = numbers;
        // A list with no win has minSolutionStep INT_MAX and stops at the first test, a win in one
        // move at the second. lastLogged is set before the difficulty filter because a list
        // outside the range is still logged.
        if (last.minSolutionStep > level.maxStepCount || last.minSolutionStep < 2) continue;
        lastLogged = index;
        int d = last.PredictedDifficulty();
        // This range is written out, not read from limitDifficult, so it must agree with the range
        // the level runs with.
        if (d < 0 || d > 1000) continue;
        std::string key = GetSolutionKey(last.minSolutionPins);
        std::string entry = JsonIntArray(numbers) + "*" + std::to_string(d);
        auto it = std::find_if(expect.begin(), expect.end(), [&](auto& e) { return e.first == key; });
        if (it == expect.end()) expect.push_back({key, {d, entry}});
        else if (d > it->second.first) it->second = {d, entry};
    }
    std::vector<std::string> entries;
    for (auto& e : expect) entries.push_back(e.second.second);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(level.listProceduralTemp, entries);
    EXPECT_EQ(level.levelNumberInRoom, lastNumbers);
    EXPECT_EQ(level.LastSolveResult(), last);
    // Each solved list with a win logs its level line, numbered by the count at acceptance.
    auto lines = rec.Starting("Level: ");
    ASSERT_FALSE(lines.empty());
    // The number at the end counts accepted lists, not logged ones: if only lists 7 and 9 were
    // logged, the last line would end in 9.
    EXPECT_EQ(lines.back().substr(lines.back().rfind(" -- ") + 4), std::to_string(lastLogged));

    level.listProcedural = {"old"};
    level.AddTempProceduralLevel();
    EXPECT_EQ(level.listProcedural.size(), entries.size() + 1);
    EXPECT_EQ(level.listProcedural[1], entries[0]);
}

TEST(ListRun, ParallelSolvingFoldsToTheSameResults) {
    // The recorder lives inside the lambda, so each run records only its own lines. Their order is
    // compared too, so lines may not appear in the order in which worker threads happen to finish.
    auto run = [](int threads, std::vector<std::string>& lines) {
        LogRecorder rec;
        ProceduralLevel level;
        LoadProceduralTemplate(nlohmann::json::parse(ReadFile(TARN_SOURCE_DIR "/tests/procedural/data/five_rooms.json")), level);
        level.isListAndSolve = true;
        level.isLogSolve = true;
        EXPECT_TRUE(level.StartFindListNumber(threads));
        // Cutting at the time also drops the list number that follows it on level lines.
        for (auto l : rec.Lines()) {
            // Timings differ between runs.
            if (auto t = l.find("Time(s): "); t != std::string::npos) l = l.substr(0, t);
            lines.push_back(l);
        }
        return std::make_tuple(level.listProceduralTemp, level.LastSolveResult(), level.countListNumber, level.countTry2,
                               level.levelNumberInRoom);
    };
    std::vector<std::string> one, four;
    auto a = run(1, one);
    auto b = run(4, four);
    EXPECT_EQ(a, b);
    EXPECT_EQ(one, four);
    EXPECT_GT(one.size(), 100u);
}

TEST(ListRun, AuthoringErrorsStopBeforeTheRun) {
    LogRecorder rec;
    ProceduralLevel level;
    SetUpSlots(level, 3, 12);
    level.listRoom = {1, 2, 7};
    EXPECT_FALSE(level.StartFindListNumber());
    EXPECT_FALSE(level.FindListNumber());
    EXPECT_EQ(rec.Starting("FindListNumber: listRoom[2]: 7").size(), 1u);
    EXPECT_TRUE(rec.Starting("Start FindListNumber").empty());
    level.listRoom = {1, 2, 3};
    ASSERT_TRUE(level.FindListNumber());
    // FindListNumber starts the work in the background, so the count may be read only after this
    // wait.
    level.WaitForRun();
    EXPECT_GT(level.countListNumber, 0);
}

// The one pin opens the only edge, so a win takes one move and its difficulty is 1 step times 0
// fails = 0. The range 0 to 0 contains that and the list gets neither entry nor line; the range 1
// to 5 does not, and the line is written, still without an entry.
TEST(ListRun, OneMoveWinsInRangeAreNeitherCollectedNorLogged) {
    // Slot 3 writes over slot 2, so every accepted list leaves two crowds that one move joins.
    auto run = [](float lo, float hi, std::vector<std::string>& levelLines) {
        LogRecorder rec;
        ProceduralLevel level;
        SetUpSlots(level, 3, 12);
        // Replaces the graph from SetUpSlots, and levelNumberInRoom shrinks with it. Through slots
        // 1, 2, 2 the list -4, -2, 3 lands as -4, 3.
        level.dataGraph = MakeGraph({5, 5}, {{1, 2}}, {{0, 0, 0}}, {{1, 0, 0}});
        level.levelNumberInRoom = {0, 0};
        level.listRoom = {1, 2, 2};
        level.isListAndSolve = true;
        level.limitDifficult = {lo, hi};
        EXPECT_TRUE(level.StartFindListNumber());
        EXPECT_GT(level.countListNumber, 0);
        levelLines = rec.Starting("Level: ");
        return level.listProceduralTemp;
    };
    std::vector<std::string> inRange, outOfRange;
    EXPECT_TRUE(run(0, 0, inRange).empty());
    EXPECT_TRUE(inRange.empty());
    EXPECT_TRUE(run(1, 5, outOfRange).empty());
    ASSERT_FALSE(outOfRange.empty());
    EXPECT_NE(outOfRange[0].find("-- Steps: 1 -- CountFail: 0 -- PredictDifficult: 0 --"), std::string::npos) << outOfRange[0];
}
