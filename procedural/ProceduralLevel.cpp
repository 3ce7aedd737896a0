/*
 * Rates a template's graph with the solver, invents number lists for it by backtracking, and keeps
 * the solved ones as text entries. A list run goes from StartFindListNumber through
 * TryMakeListNumber to IsCanSolveListNumber; accepted lists are solved on the spot or queued for
 * SolveDeferred, and both ways end in FinishSolution, which fills the result fields and the keyed
 * sets. A background run writes those plain fields without a lock, so read or edit them after
 * WaitForRun. Stored entries take a separate path, parsed and sorted on the first
 * GetListLevelNumber call.
 */
#include "procedural/ProceduralLevel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"

namespace Tarn {

namespace {

// Blank text gives an empty string. The casts are needed because isspace is undefined for negative
// char values.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }

}  // namespace

// The difficulty is the text between the first and second star, and anything after the second is
// ignored: "[3,0,-2]*12*x" gives the numbers "[3,0,-2]" and difficulty 12. The number list is
// passed on as text, unchecked.
std::optional<ProceduralLevelNumber> ParseProceduralEntry(const std::string& entry) {
    size_t star = entry.find('*');
    if (star == std::string::npos) return std::nullopt;
    size_t end = entry.find('*', star + 1);
    std::string diff = Trim(std::string_view(entry).substr(star + 1, end == std::string::npos ? std::string::npos : end - star - 1));
    const char* b = diff.data();
    const char* e = b + diff.size();
    // from_chars does not accept a leading plus, so it is stepped over here.
    if (b != e && *b == '+') ++b;
    int value = 0;
    auto r = std::from_chars(b, e, value);
    // Requiring the parse to end exactly at e rejects text such as "12a"; a value too big for int
    // is rejected through the error code.
    if (b == e || r.ec != std::errc() || r.ptr != e) return std::nullopt;
    return ProceduralLevelNumber{entry.substr(0, star), value};
}

// The run's thread works on this object's members, so it must end before they are destroyed;
// destroying a joinable std::thread would also terminate the program.
ProceduralLevel::~ProceduralLevel() {
    m_Stop = true;
    if (m_Thread.joinable()) m_Thread.join();
}

// ---- authoring actions ---------------------------------------------------------------------

void ProceduralLevel::DataGraphToJson() { jsonGraph = DataGraphToJsonText(dataGraph); }

bool ProceduralLevel::JsonToDataGraph() {
    try {
        // A parse error throws before the assignment, so the previous graph stays as it was.
        dataGraph = DataGraphFromJsonText(jsonGraph);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("JsonToDataGraph: jsonGraph: ") + e.what());
        return false;
    }
}

void ProceduralLevel::ListNumberToJson() { jsonNumberInRoom = JsonIntArray(levelNumberInRoom); }

bool ProceduralLevel::JsonToListNumber() {
    try {
        levelNumberInRoom = JsonToIntList(jsonNumberInRoom);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("JsonToListNumber: jsonNumberInRoom: ") + e.what());
        return false;
    }
}

void ProceduralLevel::TestIsNodeConnect() {
    // The minimums follow from the fixed numbers used below: pins 3 and 5, edge indices 2 and 4,
    // and nodes 3 and 6.
    if (dataGraph.GetPinCount() < 5 || dataGraph.GetEdgeCount() < 5 || dataGraph.GetNodeCount() < 6 ||
        dataGraph.listPinB.size() < dataGraph.listPinA.size()) {
        engine::Log::Error("TestIsNodeConnect: needs at least 5 pins, 5 edges and 6 nodes");
        return;
    }
    if (auto err = ValidateDataGraph(dataGraph)) {
        engine::Log::Error("TestIsNodeConnect: " + *err);
        return;
    }
    StateGraph state(dataGraph, levelNumberInRoom);
    state.SetPin(3, false);
    state.SetPin(5, false);
    engine::Log::Info(std::string("Edge 1: ") + TrueFalse(state.edges[2]));
    engine::Log::Info(std::string("Edge 2: ") + TrueFalse(state.edges[4]));
    state.ResetVisitNodes();
    engine::Log::Info(std::string("testConnect: ") + TrueFalse(state.IsNodeConnect(3, 6)));
}

// Copies without looking for duplicates, so a second call appends the same entries again.
void ProceduralLevel::AddTempProceduralLevel() {
    listProcedural.insert(listProcedural.end(), listProceduralTemp.begin(), listProceduralTemp.end());
}

std::string ProceduralLevel::TemplateName() const { return entity() ? entity()->name() : name(); }

// ---- validation ------------------------------------------------------------------------------

std::optional<std::string> ProceduralLevel::ValidateForSolve() const {
    // The graph comes first because the number check is made against it.
    if (auto err = ValidateDataGraph(dataGraph)) return err;
    return ValidateNodeNumbers(dataGraph, levelNumberInRoom);
}

std::optional<std::string> ProceduralLevel::ValidateForList() const {
    if (auto err = ValidateForSolve()) return err;
    return ValidateListRoom(dataGraph, listRoom);
}

// ---- background runs -------------------------------------------------------------------------

bool ProceduralLevel::StartThread(std::function<void()> body) {
    // The check and the later store are separate steps, so runs should be started from one thread.
    if (m_Running.load()) {
        engine::Log::Warning("ProceduralLevel: a run is already in progress on " + TemplateName());
        return false;
    }
    // The previous run has finished (m_Running is false), so this join does not wait.
    if (m_Thread.joinable()) m_Thread.join();
    m_Stop = false;
    // Set before the thread exists; otherwise a short body could finish first and its false would
    // be overwritten, leaving the component marked as running.
    m_Running = true;
    if constexpr (!engine::kHasThreads) {
        // No background thread in the browser: the run finishes before this returns.
        body();
        m_Running = false;
        return true;
    }
    m_Thread = std::thread([this, body = std::move(body)] {
        body();
        m_Running = false;
    });
    return true;
}

void ProceduralLevel::WaitForRun() {
    if (m_Thread.joinable()) m_Thread.join();
}

// Checks on the caller's thread so that an unsound graph can be reported through the return value.
// StartFindSolution checks again because it can also be called directly.
bool ProceduralLevel::FindSolution() {
    if (auto err = ValidateForSolve()) {
        engine::Log::Error("FindSolution: " + *err);
        return false;
    }
    return StartThread([this] { StartFindSolution(); });
}

bool ProceduralLevel::FindListNumber() {
    if (auto err = ValidateForList()) {
        engine::Log::Error("FindListNumber: " + *err);
        return false;
    }
    return StartThread([this] { StartFindListNumber(1); });
}

// ---- solver run ------------------------------------------------------------------------------

SolveLimits ProceduralLevel::Limits() const { return SolveLimits{maxTryCount, maxStepCount, isLogSolve}; }

// The pin list and the seconds of a result have no field here, so they keep their defaults in the
// copy.
SolveResult ProceduralLevel::LastSolveResult() const {
    SolveResult r;
    r.countTry = countTry;
    r.countFail = countFail;
    r.minSolutionStep = minSolutionStep;
    r.minSolution = minSolution;
    r.minDifficult = minDifficult;
    r.minSolutionCount = minSolutionCount;
    return r;
}

bool ProceduralLevel::StartFindSolution() {
    if (auto err = ValidateForSolve()) {
        engine::Log::Error("StartFindSolution: " + *err);
        return false;
    }
    Solver solver(Limits(), nullptr, &m_Stop);
    FinishSolution(solver.Run(dataGraph, levelNumberInRoom), countListNumber);
    return true;
}

// Reads levelNumberInRoom for the entry and the log text, so it must still hold the numbers that
// were solved.
void ProceduralLevel::FinishSolution(const SolveResult& r, int countListNumberNow) {
    countTry = r.countTry;
    countFail = r.countFail;
    minSolutionStep = r.minSolutionStep;
    minSolution = r.minSolution;
    minDifficult = r.minDifficult;
    minSolutionCount = r.minSolutionCount;
    // Without a win inside the step limit the fields are still updated, but nothing is collected
    // or logged.
    if (minSolutionStep > maxStepCount) return;

    // Difficulty is steps times fails: a shortest win of 5 steps with 12 counted fails rates 60.
    const int d = WrapMultiply(minSolutionStep, countFail);
    const std::string levelText = JsonIntArray(levelNumberInRoom);
    const float df = static_cast<float>(d);
    // Both ends of the range count as inside. A win outside it is not collected but is still
    // logged below.
    if (isListAndSolving && limitDifficult.x <= df && df <= limitDifficult.y) {
        if (minSolutionStep < 2) return;
        std::string key = GetSolutionKey(r.minSolutionPins);
        std::string entry = levelText + "*" + std::to_string(d);
        float* best = solutionSet.Find(key);
        // Solutions with the same key share one entry, and the hardest stays: after 40, a 60
        // replaces it, while another 60 changes nothing. The two sets are written together so that
        // their keys match.
        if (!best || df > *best) {
            solutionSet.Set(key, df);
            proceduralSet.Set(key, entry);
        }
        // Rebuilt in full because a replaced entry keeps its key's original place in the order.
        listProceduralTemp.clear();
        for (const auto& [k, v] : proceduralSet.items()) listProceduralTemp.push_back(v);
    }
    engine::Log::Info("Level: " + levelText + " -- MinSolution: " + minSolution + " -- Steps: " +
                      std::to_string(minSolutionStep) + " -- CountFail: " + std::to_string(countFail) +
                      " -- PredictDifficult: " + std::to_string(d) + " -- Time(s): " + FormatSeconds(r.seconds) +
                      " -- " + (isListAndSolving ? std::to_string(countListNumberNow) : std::string()));
}

// ---- list run --------------------------------------------------------------------------------

bool ProceduralLevel::StartFindListNumber(int threads) {
    if (auto err = ValidateForList()) {
        engine::Log::Error("StartFindListNumber: " + *err);
        return false;
    }
    StateGraph state(dataGraph, levelNumberInRoom);
    countListNumber = 0;
    countTry2 = 0;
    minNumberSet.clear();
    // Makes FinishSolution collect entries; it has to be cleared after the run, or a later single
    // solve would add its entry too.
    isListAndSolving = true;
    solutionSet.Clear();
    proceduralSet.Clear();
    // A run that only lists numbers keeps the entries of an earlier solving run.
    if (isListAndSolve) listProceduralTemp.clear();

    engine::Log::Info("Start FindListNumber");
    auto start = std::chrono::steady_clock::now();

    // With one thread each list is solved as soon as it is accepted, so nothing is queued.
    m_DeferSolve = isListAndSolve && threads > 1;
    m_Pending.clear();
    std::vector<int> list;
    list.reserve(listRoom.size());
    TryMakeListNumber(state, list, limitTotal, static_cast<int>(listRoom.size()));
    if (m_DeferSolve) SolveDeferred(threads);
    m_DeferSolve = false;
    m_Pending.clear();

    double secs = RoundSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    double avg = RoundSeconds(secs / static_cast<double>(countListNumber));
    isListAndSolving = false;
    engine::Log::Info("End FindListNumber. Time(s): " + FormatSeconds(secs) + " -- TimeAVG(s): " + FormatSeconds(avg));
    return true;
}

// Fills the next free slot with each allowed value in rising order and recurses until all slots
// are set. The slot is the current length of listNumber, so the caller must leave at least one
// free. On return the list is as it was on entry.
void ProceduralLevel::TryMakeListNumber(StateGraph& stateGraph, std::vector<int>& listNumber, int limitTotalArg,
                                        int nodeNumber) {
    // The budget counts calls, that is, partial lists, not the values tried within them.
    if (countTry2 >= maxTryCount || m_Stop.load(std::memory_order_relaxed)) return;
    ++countTry2;
    if (onListProgress && (countTry2 & 4095) == 0)
        onListProgress("countTry2 " + std::to_string(countTry2) + " -- countListNumber " + std::to_string(countListNumber));

    const int k = static_cast<int>(listNumber.size());
    long long sumAbs = 0, sumNeg = 0, sumPos = 0;
    int p = 0;
    for (int v : listNumber) {
        sumAbs += v < 0 ? -static_cast<long long>(v) : v;
        if (v < 0) sumNeg += v;
        if (v > 0) {
            sumPos += v;
            ++p;
        }
    }
    const int node = listRoom[k];
    // The node's own number in the graph caps the size of its crowd on either side of zero.
    const int c = stateGraph.dataGraph->listNode[node - 1];
    const bool last = k + 1 == nodeNumber;
    // Values beyond the remaining total can only be skipped (or end the loop, which the clipped range
    // ends too), so they are never visited: wide limits must not cost time the budget does not see.
    const long long room = static_cast<long long>(limitTotalArg) - sumAbs;
    // Only zero would still fit, and zero is never a slot value.
    if (room < 1) return;
    // With limitUnder (-6, -2), limitOver (1, 5), a node cap of 4 and 3 left of the total, the
    // range is -3 to 3, and the values tried are -3, -2, 1, 2 and 3.
    const long long from = std::max({static_cast<long long>(limitUnder.x), -static_cast<long long>(c), -room});
    const long long to = std::min({static_cast<long long>(limitOver.y), static_cast<long long>(c), room});
    // In the last slot with too few player rooms every enemy value is skipped, and any value that
    // would end the loop there ends it at the first positive value too.
    const bool skipNegatives = last && p < numberOverRoom;
    for (long long iv = from; iv <= to; ++iv) {
        if (iv < 0 && (iv > limitUnder.y || skipNegatives)) {
            // Jumps over the remaining negatives; the loop's increment then goes on at 1.
            iv = 0;
            continue;
        }
        if (iv == 0) continue;
        if (iv > 0 && iv < limitOver.x) {
            // One below the lower limit, because the increment brings it up to limitOver.x.
            iv = static_cast<long long>(limitOver.x) - 1;
            continue;
        }
        const int i = static_cast<int>(iv);
        // Values rise, so those after this one are positive too and would also exceed the allowed
        // number of player rooms.
        if (i > 0 && p >= numberOverRoom) return;
        if (last) {
            // A full list must sum to -3 or less. With -5 so far, a last value of 2 gives -3 and
            // passes, while 3 gives -2 and ends the loop, as bigger values only raise the sum.
            if (sumNeg + sumPos + i + 2 >= 0) return;
            if (i < 0 && p < numberOverRoom) continue;
        }
        if (sumAbs + (i < 0 ? -iv : iv) > limitTotalArg) continue;

        listNumber.push_back(i);
        if (static_cast<int>(listNumber.size()) != nodeNumber) {
            TryMakeListNumber(stateGraph, listNumber, limitTotalArg, nodeNumber);
            if (countTry2 >= maxTryCount) {
                // Popped before the early return so that the caller's list stays balanced.
                listNumber.pop_back();
                return;  // every further call would return at once
            }
        } else if (IsCanSolveListNumber(listNumber)) {
            ++countListNumber;
            if (onListAccepted) onListAccepted(listNumber);
            if (isListAndSolve) {
                std::vector<int> numbers(levelNumberInRoom.size(), 0);
                // listRoom holds node numbers from 1, and nodes outside it stay 0: rooms 2 and 4
                // with the list 3, -5 give 0, 3, 0, -5, 0 on five nodes.
                for (size_t j = 0; j < listRoom.size(); ++j) numbers[listRoom[j] - 1] = listNumber[j];
                if (m_DeferSolve) {
                    // The count travels with the list because the log line shows it as it stood at
                    // acceptance.
                    m_Pending.push_back({std::move(numbers), countListNumber});
                } else {
                    // Replaces the component's own numbers, so after a solving run they hold the
                    // last list solved.
                    levelNumberInRoom = std::move(numbers);
                    StartFindSolution();
                    if (onListProgress)
                        onListProgress("countTry2 " + std::to_string(countTry2) + " -- solved " +
                                       std::to_string(countListNumber));
                }
            } else {
                engine::Log::Info("Try : " + JsonIntArray(listNumber));
            }
        }
        listNumber.pop_back();
    }
}

// Solves the deferred lists on `threads` workers and folds each result, in acceptance order, as
// the one-thread run would have done at acceptance.
void ProceduralLevel::SolveDeferred(int threads) {
    const size_t total = m_Pending.size();
    if (total == 0) return;
    struct Slot {
        SolveResult result;
        std::vector<std::string> lines;
        bool done = false;
    };
    // Sized once before the workers start, so slots never move while they are being filled.
    std::vector<Slot> slots(total);
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<size_t> next{0};
    const SolveLimits limits = Limits();
    // Each worker claims the next index from the shared counter and reads that list without a
    // lock; the folding loop moves the list out only after its slot is done. The graph must not
    // change meanwhile.
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < total;) {
            // Lines are held back per list, so that parallel solves do not mix their output in the
            // log.
            std::vector<std::string> lines;
            Solver solver(limits, [&lines](const std::string& l) { lines.push_back(l); }, &m_Stop);
            SolveResult r = solver.Run(dataGraph, m_Pending[i].numbers);
            std::lock_guard lock(mutex);
            slots[i].result = std::move(r);
            slots[i].lines = std::move(lines);
            // Set for a stopped solve as well, otherwise the folding loop would wait forever.
            slots[i].done = true;
            cv.notify_all();
        }
    };
    // No more workers than lists: 8 threads for 3 lists start 3.
    const int workers = std::max(1, std::min<int>(threads, static_cast<int>(total)));
    std::vector<std::thread> pool;
    pool.reserve(workers);
    if constexpr (engine::kHasThreads) {
        for (int t = 0; t < workers; ++t) pool.emplace_back(work);
    } else {
        work();  // every list in turn, folded below in the same order
    }
    for (size_t i = 0; i < total; ++i) {
        Slot slot;
        {
            std::unique_lock lock(mutex);
            // The predicate covers slots that were finished before this wait began.
            cv.wait(lock, [&] { return slots[i].done; });
            // Moved out under the lock so that logging and folding do not hold up the workers.
            slot = std::move(slots[i]);
        }
        // Must come before FinishSolution, which builds the entry from these numbers.
        levelNumberInRoom = std::move(m_Pending[i].numbers);
        for (const auto& l : slot.lines) engine::Log::Info(l);
        FinishSolution(slot.result, m_Pending[i].countListNumber);
        if (onListProgress && ((i + 1) % 64 == 0 || i + 1 == total))
            onListProgress("solved " + std::to_string(i + 1) + "/" + std::to_string(total));
    }
    // The workers use this function's locals by reference, so they have to end before it returns.
    for (auto& t : pool) t.join();
}

// Adds up the player's numbers, then takes the enemies from smallest to largest, each of which
// must be strictly smaller than the power so far. For 3, 2, -4, -8 the power goes 5, 9, 17 and the
// list passes; 3, 2, -5 fails because a tie is not a win.
bool ProceduralLevel::IsCanSolveListNumber(const std::vector<int>& listNumber) {
    long long power = 0;
    std::vector<long long> enemies;
    int maxOver = 0;
    for (int v : listNumber) {
        if (v > 0) {
            power += v;
            maxOver = std::max(maxOver, v);
        } else if (v < 0) {
            enemies.push_back(-static_cast<long long>(v));
        }
    }
    std::sort(enemies.begin(), enemies.end());
    for (long long e : enemies) {
        if (e < power) power += e;
        else return false;
    }
    // Remembers the key as a side effect, so asking twice about the same list gives false the
    // second time until a new list run clears the set.
    if (!minNumberSet.insert(GetMinNumberKey(listNumber)).second) return false;
    // Enemies smaller than the largest single player number are easy prey, and limitFeedRoom caps
    // them: 3, 2, -1, -2, -4 has two.
    int smaller = 0;
    for (long long e : enemies)
        if (e < maxOver) ++smaller;
    return smaller <= limitFeedRoom;
}

// Writes the smallest size as "x" whatever its sign, so lists differing just in that value count
// as one: 4, 1, -3 and 4, 2, -3 both read "4x-3". When the smallest size is also the largest
// player number it is written out, so 2, -5 reads "2-5".
std::string ProceduralLevel::GetMinNumberKey(const std::vector<int>& listNumber) {
    long long a = std::numeric_limits<long long>::max();
    long long b = 0;  // no positive value: nothing equals the smallest size, every smallest reads "x"
    for (int v : listNumber) {
        if (v != 0) a = std::min(a, v < 0 ? -static_cast<long long>(v) : v);
        if (v > 0) b = std::max<long long>(b, v);
    }
    std::string key;
    for (int v : listNumber) {
        long long av = v < 0 ? -static_cast<long long>(v) : v;
        if (a != b && av == a) key += 'x';
        else key += std::to_string(v);
    }
    return key;
}

// ---- run-time reading ------------------------------------------------------------------------

const std::vector<ProceduralLevelNumber>& ProceduralLevel::GetListLevelNumber() {
    // A parse that gave records is kept for good, so later changes to listProcedural are not
    // picked up. If no entry was readable, the next call parses and warns again.
    if (!listLevelNumber.empty() || listProcedural.empty()) return listLevelNumber;
    std::vector<ProceduralLevelNumber> parsed;
    for (size_t i = 0; i < listProcedural.size(); ++i) {
        auto rec = ParseProceduralEntry(listProcedural[i]);
        if (!rec) {
            engine::Log::Warning("Skip procedural entry " + std::to_string(i) + " of " + TemplateName() + ": \"" +
                                 listProcedural[i] + "\" is not <numbers>*<integer difficulty>");
            continue;
        }
        parsed.push_back(std::move(*rec));
    }
    // Sorted from easiest to hardest; the stable sort keeps entries of equal difficulty in their
    // stored order.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const ProceduralLevelNumber& l, const ProceduralLevelNumber& r) { return l.difficult < r.difficult; });
    listLevelNumber = std::move(parsed);
    return listLevelNumber;
}

}  // namespace Tarn
