// One search of the solver benchmark as a whole process: bench_procedural_solver_run solver|plain
// SCENARIO. Nothing else is linked in, so the process's own start-up is as small as it gets.
#include <string>

#include "bench/solver/SolverScenarios.h"

int main(int argc, char** argv) {
    using namespace solverbench;
    if (argc != 3) return 2;
    const Scenario* sc = FindScenario(argv[2]);
    if (!sc) return 2;
    const DataGraph g = Tarn::DataGraphFromJsonText(sc->graph);
    SolveResult r = std::string(argv[1]) == "plain" ? RunPlain(g, sc->numbers) : RunSolver(g, sc->numbers);
    return r.countTry > 0 ? 0 : 1;
}
