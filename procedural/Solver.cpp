/*
 * Searches sequences of pin toggles depth first for the shortest win and gathers the counts that
 * rate the level. Run hands the level to BitSearch when it fits and otherwise recurses through
 * TryPin, which changes one shared StateGraph and undoes each toggle before trying the next. The
 * best win so far lives in m_Result, where RecordWin lowers the step limit that prunes the rest of
 * the search.
 */
#include "procedural/Solver.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "engine/core/Log.h"
#include "procedural/BitSearch.h"

namespace Tarn {

namespace {
constexpr int SOLUTION_FIRST_STEPS = 2;
}

// Multiplies in 64 bits and keeps the low 32, since overflow of a plain int product is undefined:
// 50000 * 50000 gives -1794967296.
int WrapMultiply(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(a) * static_cast<int64_t>(b)));
}

int SolveResult::PredictedDifficulty() const { return WrapMultiply(minSolutionStep, countFail); }

double RoundSeconds(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// to_chars writes the shortest digits that read back to the same double and no terminator, so the
// end comes from r.ptr; 1.23456 becomes "1.235".
std::string FormatSeconds(double seconds) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, RoundSeconds(seconds));
    return std::string(buf, r.ptr);
}

std::string GetSolutionKey(const std::vector<int>& solution) {
    std::string key;
    for (size_t i = 0; i < solution.size() && i < static_cast<size_t>(SOLUTION_FIRST_STEPS); ++i)
        key += std::to_string(solution[i]);
    return key;
}

Solver::Solver(SolveLimits limits, LogSink sink, const std::atomic<bool>* stop)
    : m_Limits(limits), m_Sink(std::move(sink)), m_Stop(stop) {}

void Solver::Emit(const std::string& line) {
    if (m_Sink) m_Sink(line);
    else engine::Log::Info(line);
}

SolveResult Solver::Run(const DataGraph& graph, const std::vector<int>& levelNumberInRoom) {
    auto start = std::chrono::steady_clock::now();
    m_Result = SolveResult{};
    if (detail::BitSearch::Fits(graph, levelNumberInRoom)) {
        std::function<void(const std::string&)> emit = [this](const std::string& l) { Emit(l); };
        detail::BitSearch(graph, levelNumberInRoom, m_Limits, m_Result, emit, m_Stop).Run();
    } else {
        std::vector<int> pinSteps;
        pinSteps.reserve(64);
        StateGraph state(graph, levelNumberInRoom);
        state.stateDict.Clear();
        TryPin(state, pinSteps, 0);
    }
    if (!m_Result.minSolutionPins.empty()) m_Result.minSolution = JsonIntArray(m_Result.minSolutionPins);
    m_Result.seconds = RoundSeconds(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return m_Result;
}

void Solver::TryPin(StateGraph& state, std::vector<int>& pinSteps, int difficult) {
    const int n = static_cast<int>(pinSteps.size());
    // A path as long as the best win is still entered: its losses count towards countFail, while
    // its wins are one step longer and RecordWin drops them.
    if (!(n < m_Limits.maxStepCount && n <= m_Result.minSolutionStep && m_Result.countTry < m_Limits.maxTryCount))
        return;
    if (m_Stop && m_Stop->load(std::memory_order_relaxed)) return;
    ++m_Result.countTry;

    const int pinCount = state.dataGraph->GetPinCount();
    if (state.countEmptyMove >= pinCount) return;

    // Memo: cut a position already reached by a strictly shorter path; otherwise remember n.
    bool isNew = false;
    // Paths of equal length are searched again, so that RecordWin can count every shortest win it
    // meets and keep the easiest.
    int& seen = state.stateDict.FindOrInsert(state.CompactKey(), n, isNew);
    if (!isNew) {
        if (seen < n) return;
        seen = n;
    }

    for (int p = 1; p <= pinCount; ++p) {
        const bool s = state.pins[p - 1];
        pinSteps.push_back(p);
        state.SetPin(p, !s);

        int from = 0, to = 0;
        int a = 0, b = 0;
        int cost;
        const bool merged = state.FindMergePair(from, to);
        if (merged) {
            a = state.nodes[from - 1];
            b = state.nodes[to - 1];
            const int absA = a < 0 ? -a : a;
            const int absB = b < 0 ? -b : b;
            // The node with the larger absolute value is passed first. On a tie the lower sign
            // goes first, so for 5 and -5 that is the -5 node.
            if (absA > absB) state.SetMove(from, to);
            else if (absA < absB) state.SetMove(to, from);
            else if ((a > 0) - (a < 0) > (b > 0) - (b < 0)) state.SetMove(to, from);
            else state.SetMove(from, to);
            // Uses the values from before the move: 4 and -6 sum to -2 and cost 2, while 3 and -3
            // cost 1.
            cost = static_cast<int64_t>(a) + b >= 0 ? 1 : 2;
        } else {
            cost = 2;
            ++state.countEmptyMove;
        }
        const int d = difficult + cost;

        bool isWin = false;
        int result = 0;
        if (!state.IsGameOver(isWin, result)) {
            if (m_Limits.isLogSolve) Emit("tempTry: " + state.GetTempTry(pinSteps));
            TryPin(state, pinSteps, d);
        } else if (!isWin) {
            // Losses within the first three steps are not counted, which keeps them out of
            // PredictedDifficulty.
            if (pinSteps.size() > 3) ++m_Result.countFail;
            if (m_Limits.isLogSolve) Emit("loseTry: " + state.GetTempTry(pinSteps));
        } else {
            if (m_Limits.isLogSolve)
                Emit("solution: " + JsonIntArray(pinSteps) + " --- Steps: " + std::to_string(pinSteps.size()) +
                     " --- Result: " + std::to_string(result) + " --- Difficult: " + std::to_string(d));
            RecordWin(static_cast<int>(pinSteps.size()), d, pinSteps);
        }

        // Undo writes back just these two nodes and the pin, so a move that changed more state
        // would need restoring here too.
        if (merged) {
            state.nodes[from - 1] = a;
            state.nodes[to - 1] = b;
        } else {
            --state.countEmptyMove;
        }
        state.SetPin(p, s);
        pinSteps.pop_back();
    }
}

// With a best of 5 steps, wins of 4 steps at difficulties 9, 6 and 6 leave 4 steps, difficulty 6,
// a count of 3 and the second win's pins.
void Solver::RecordWin(int c, int d, const std::vector<int>& pinSteps) {
    if (c < m_Result.minSolutionStep) {
        m_Result.minSolutionStep = c;
        m_Result.minSolutionPins = pinSteps;
        m_Result.minDifficult = d;
        m_Result.minSolutionCount = 1;
    } else if (c == m_Result.minSolutionStep) {
        if (d < m_Result.minDifficult) {
            m_Result.minSolutionPins = pinSteps;
            m_Result.minDifficult = d;
        }
        ++m_Result.minSolutionCount;
    }
}

}  // namespace Tarn
