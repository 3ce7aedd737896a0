#pragma once
// The solver benchmark's scenarios and its runs of the solver and the plain search, shared by the benchmark and the
// lean program that runs one search as a whole process.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "procedural/PlainSearch.h"
#include "procedural/Solver.h"

namespace solverbench {

using Tarn::DataGraph;
using Tarn::SolveResult;

// The caller parses graph, which is JSON text; numbers[i] is the signed crowd on node i + 1, and 0
// means an empty node.
struct Scenario {
    const char* name;
    const char* graph;
    std::vector<int> numbers;
};

// Pins share passages: edge 1 (pins 3A, 2B), 6 (pins 1A, 5B twice), 9 (pins 2A, 6A, 6B).
inline const Scenario kComplete{
    "complete",
    R"({"listNode":[9,9,9,9,9,9,9,9],"listEdge":[{"x":4,"y":7},{"x":1,"y":6},{"x":2,"y":4},{"x":1,"y":3},{"x":5,"y":7},)"
    R"({"x":2,"y":3},{"x":5,"y":8},{"x":4,"y":8},{"x":7,"y":8},{"x":3,"y":8}],"listPinA":[{"x":6,"y":0,"z":0},{"x":9,"y":0,"z":0},)"
    R"({"x":1,"y":0,"z":0},{"x":8,"y":0,"z":0},{"x":4,"y":2,"z":0},{"x":5,"y":9,"z":0}],"listPinB":[{"x":1,"y":2,"z":0},)"
    R"({"x":3,"y":1,"z":0},{"x":7,"y":0,"z":0},{"x":8,"y":0,"z":0},{"x":6,"y":6,"z":0},{"x":9,"y":0,"z":0}]})",
    {-4, 4, 1, -1, 3, 2, -3, -1}};
// A search that the budget cuts off: edge 1 (pins 1A, 2A, 3A, 6B), 4 (pins 3A, 5A, 5B, 6A).
inline const Scenario kBudget{
    "budget",
    R"({"listNode":[9,9,9,9,9,9,9,9],"listEdge":[{"x":2,"y":5},{"x":4,"y":5},{"x":3,"y":7},{"x":6,"y":8},{"x":5,"y":7},)"
    R"({"x":1,"y":4},{"x":3,"y":6},{"x":1,"y":6},{"x":2,"y":7},{"x":3,"y":5}],"listPinA":[{"x":1,"y":9,"z":0},{"x":1,"y":3,"z":0},)"
    R"({"x":1,"y":4,"z":0},{"x":5,"y":0,"z":0},{"x":4,"y":0,"z":0},{"x":8,"y":4,"z":0}],"listPinB":[{"x":6,"y":0,"z":0},)"
    R"({"x":7,"y":0,"z":0},{"x":9,"y":5,"z":0},{"x":1,"y":6,"z":0},{"x":4,"y":0,"z":0},{"x":1,"y":0,"z":0}]})",
    {-2, 3, -2, 2, -2, -1, 4, 2}};

inline constexpr int kMaxTry = 1'000'000;
inline constexpr int kMaxStep = 10;

inline SolveResult RunSolver(const DataGraph& g, const std::vector<int>& numbers) {
    return Tarn::Solver(Tarn::SolveLimits{kMaxTry, kMaxStep, false}).Run(g, numbers);
}

inline SolveResult RunPlain(const DataGraph& g, const std::vector<int>& numbers) {
    return Tarn::PlainSearch(g, numbers, kMaxTry, kMaxStep).Run();
}

inline const Scenario* FindScenario(const std::string& name) {
    for (const Scenario* sc : {&kComplete, &kBudget})
        if (name == sc->name) return sc;
    return nullptr;
}

}  // namespace solverbench
