#pragma once
// The designers' generator component: a level graph with node numbers, the solver run that finds
// the shortest win and rates it, and the list run that invents crowd-number lists for the graph.
// Runs started from the authoring buttons go on a background thread and never block the caller.
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "procedural/DataGraph.h"
#include "procedural/Solver.h"
#include "procedural/StateGraph.h"

namespace Tarn {

// A parsed procedural entry "<node list>*<difficulty>".
struct ProceduralLevelNumber {
    std::string numbers;
    int difficult = 0;
};

// Splits an entry at its first "*"; nothing when there is no "*" or the difficulty is not an integer.
std::optional<ProceduralLevelNumber> ParseProceduralEntry(const std::string& entry);

// String-keyed map that lists its values in the order their keys were first added.
template <class V>
class InsertionOrderedMap {
public:
    V* Find(const std::string& key) {
        auto it = m_Index.find(key);
        return it == m_Index.end() ? nullptr : &m_Items[it->second].second;
    }
    void Set(const std::string& key, V value) {
        if (V* v = Find(key)) *v = std::move(value);
        else {
            m_Index.emplace(key, m_Items.size());
            m_Items.emplace_back(key, std::move(value));
        }
    }
    void Clear() {
        m_Items.clear();
        m_Index.clear();
    }
    size_t size() const { return m_Items.size(); }
    const std::vector<std::pair<std::string, V>>& items() const { return m_Items; }

private:
    std::vector<std::pair<std::string, V>> m_Items;
    std::unordered_map<std::string, size_t> m_Index;
};

class ProceduralLevel : public engine::Component {
public:
    static constexpr int SOLUTION_FIRST_STEPS = 2;

    ProceduralLevel() = default;
    ~ProceduralLevel() override;  // stops a run in progress and waits for its thread

    // The graph.
    std::string jsonGraph;
    DataGraph dataGraph;
    // Node numbers and search limits.
    float manualLevelHard = 0;
    std::string jsonNumberInRoom;
    std::vector<int> levelNumberInRoom;
    int maxTryCount = 10000;
    int maxStepCount = 10;
    // Search results.
    int countTry = 0;
    int countFail = 0;
    int minSolutionStep = 0;
    std::string minSolution;
    int minDifficult = 0;
    int minSolutionCount = 0;
    bool isLogSolve = false;
    // List generation.
    std::vector<int> listRoom;
    int countTry2 = 0;
    int limitTotal = 12;
    Vector2Int limitUnder;
    Vector2Int limitOver;
    int numberOverRoom = 2;
    int limitFeedRoom = 2;
    int countListNumber = 0;
    bool isListAndSolve = false;
    std::unordered_set<std::string> minNumberSet;  // in memory only
    engine::Vector2 limitDifficult;
    // Entries.
    std::vector<std::string> listProcedural;
    std::vector<std::string> listProceduralTemp;
    InsertionOrderedMap<float> solutionSet;          // in memory only
    InsertionOrderedMap<std::string> proceduralSet;  // in memory only

    // Tool hooks (not stored): every accepted list in acceptance order, and a progress text of a
    // list run (called on the run's thread).
    std::function<void(const std::vector<int>&)> onListAccepted;
    std::function<void(const std::string&)> onListProgress;

    // Authoring actions.
    void DataGraphToJson();
    bool JsonToDataGraph();
    void ListNumberToJson();
    bool JsonToListNumber();
    void TestIsNodeConnect();
    // Start a run on a background thread and return at once; false (with an error logged) when
    // the graph is not sound or a run is already going.
    bool FindSolution();
    bool FindListNumber();
    void AddTempProceduralLevel();

    // One run on the calling thread; false with an authoring error logged when the graph, the
    // node numbers or the slots are not sound. `threads` > 1 solves accepted lists in parallel
    // and folds them in acceptance order, with the same results as one thread.
    bool StartFindSolution();
    bool StartFindListNumber(int threads = 1);

    void TryMakeListNumber(StateGraph& stateGraph, std::vector<int>& listNumber, int limitTotal, int nodeNumber);
    bool IsCanSolveListNumber(const std::vector<int>& listNumber);
    static std::string GetMinNumberKey(const std::vector<int>& listNumber);
    static std::string GetSolutionKey(const std::vector<int>& solution) { return Tarn::GetSolutionKey(solution); }
    const std::vector<ProceduralLevelNumber>& GetListLevelNumber();

    std::optional<std::string> ValidateForSolve() const;
    std::optional<std::string> ValidateForList() const;
    // The template's object name: its object's name, or the component's own name when loose.
    std::string TemplateName() const;

    bool IsRunning() const { return m_Running.load(); }
    void WaitForRun();
    bool IsListAndSolving() const { return isListAndSolving; }
    // Result of the last solver run, as the fields hold it.
    SolveResult LastSolveResult() const;

private:
    struct PendingSolve {
        std::vector<int> numbers;  // levelNumberInRoom for the list
        int countListNumber = 0;   // count at acceptance
    };

    SolveLimits Limits() const;
    // Writes a finished solver run into the fields, collects its entry during a list run and logs.
    void FinishSolution(const SolveResult& r, int countListNumberNow);
    void SolveDeferred(int threads);
    bool StartThread(std::function<void()> body);

    bool isListAndSolving = false;
    std::vector<ProceduralLevelNumber> listLevelNumber;

    bool m_DeferSolve = false;
    std::vector<PendingSolve> m_Pending;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Stop{false};
};

}  // namespace Tarn
