#pragma once
// The exhaustive search for the shortest win of a level graph. Single-threaded and deterministic:
// the same graph, numbers and limits always give the same counts.
#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "procedural/DataGraph.h"
#include "procedural/StateGraph.h"

namespace Tarn {

struct SolveLimits {
    int maxTryCount = 10000;
    int maxStepCount = 10;
    bool isLogSolve = false;
};

struct SolveResult {
    int countTry = 0;
    int countFail = 0;
    int minSolutionStep = INT_MAX;
    std::string minSolution = "NO SOLUTION";
    int minDifficult = INT_MAX;
    int minSolutionCount = 0;
    std::vector<int> minSolutionPins;  // the recorded shortest win, empty when none
    double seconds = 0;                // elapsed, rounded to 3 decimals

    // minSolutionStep x countFail as a 32-bit product.
    int PredictedDifficulty() const;
    bool operator==(const SolveResult& o) const {
        return countTry == o.countTry && countFail == o.countFail && minSolutionStep == o.minSolutionStep &&
               minSolution == o.minSolution && minDifficult == o.minDifficult && minSolutionCount == o.minSolutionCount;
    }
};

int WrapMultiply(int a, int b);
// Seconds rounded to 3 decimals, written in the shortest form that reads back ("0.012", "1.5", "0").
std::string FormatSeconds(double seconds);
double RoundSeconds(double seconds);

// Expects a graph and node numbers that passed ValidateDataGraph / ValidateNodeNumbers.
class Solver {
public:
    using LogSink = std::function<void(const std::string&)>;

    // `sink` receives the per-move trace lines (only with isLogSolve); null writes to the log.
    // `stop`, when set and raised, makes every further call return at once.
    explicit Solver(SolveLimits limits, LogSink sink = nullptr, const std::atomic<bool>* stop = nullptr);

    SolveResult Run(const DataGraph& graph, const std::vector<int>& levelNumberInRoom);

    // One search step from the state's current position (pinSteps = the path so far).
    void TryPin(StateGraph& state, std::vector<int>& pinSteps, int difficult);

    const SolveResult& result() const { return m_Result; }

private:
    void RecordWin(int c, int d, const std::vector<int>& pinSteps);
    void Emit(const std::string& line);

    SolveLimits m_Limits;
    LogSink m_Sink;
    const std::atomic<bool>* m_Stop;
    SolveResult m_Result;
};

// Decimal texts of the first two pin numbers, concatenated: [3,1,4] -> "31", [1,12] -> "112".
std::string GetSolutionKey(const std::vector<int>& solution);

}  // namespace Tarn
