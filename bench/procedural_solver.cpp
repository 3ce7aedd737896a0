// Solver calls per second on an 8-room, 10-passage, 6-pin graph whose pins share passages, at a
// budget of 1,000,000 calls; against a plain search that keys positions by their text built with
// plain string operations and tests every pair of crowds with its own walk. Both must give
// identical counts. Figures in-process and as whole processes (start-up and exit included): the
// whole-process runs use bench_procedural_solver_run, which holds nothing but the two searches.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench/solver/SolverScenarios.h"

namespace {

using namespace solverbench;

void BM_SearchImpl(benchmark::State& state, SolveResult (*Run)(const DataGraph&, const std::vector<int>&), const Scenario* sc) {
    const DataGraph g = Tarn::DataGraphFromJsonText(sc->graph);
    long long calls = 0;
    for (auto _ : state) {
        SolveResult r = Run(g, sc->numbers);
        benchmark::DoNotOptimize(r.countTry);
        calls += r.countTry;
    }
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}

void BM_Solver(benchmark::State& state, const Scenario* sc) { BM_SearchImpl(state, RunSolver, sc); }
void BM_PlainBaseline(benchmark::State& state, const Scenario* sc) { BM_SearchImpl(state, RunPlain, sc); }


// Runs the lean runner (beside this program) on WHICH SCENARIO and returns its wall time in seconds.
double WholeProcess(const char* which, const char* scenario) {
    static const std::string runner =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bench_procedural_solver_run").string();
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl(runner.c_str(), runner.c_str(), which, scenario, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("whole-process run %s %s failed\n", which, scenario);
        return 1e9;
    }
    return t;
}

// Runs both searches on every scenario, stops on any difference in the counts, and prints the
// speed of each (best of several alternating runs, after a warm-up) and their ratio.
bool CheckAndCompare() {
    bool ok = true;
    for (const Scenario* sc : {&kComplete, &kBudget}) {
        const DataGraph g = Tarn::DataGraphFromJsonText(sc->graph);
        auto time = [&](auto run, SolveResult& out) {
            auto t0 = std::chrono::steady_clock::now();
            out = run(g, sc->numbers);
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        };
        SolveResult fast, plain;
        time(RunSolver, fast);
        double tf = 1e9, tp = 1e9;
        // Best of several rounds, the two searches interleaved, so a busy machine slows both alike.
        for (int round = 0; round < 5; ++round) {
            tp = std::min(tp, time(RunPlain, plain));
            for (int k = 0; k < 3; ++k) tf = std::min(tf, time(RunSolver, fast));
        }
        std::printf("%-8s countTry %d countFail %d minSolutionStep %d minSolution %s minDifficult %d minSolutionCount %d\n",
                    sc->name, fast.countTry, fast.countFail, fast.minSolutionStep, fast.minSolution.c_str(),
                    fast.minDifficult, fast.minSolutionCount);
        if (!(fast == plain)) {
            std::printf("%-8s MISMATCH: plain search gives countTry %d countFail %d step %d %s difficult %d count %d\n",
                        sc->name, plain.countTry, plain.countFail, plain.minSolutionStep, plain.minSolution.c_str(),
                        plain.minDifficult, plain.minSolutionCount);
            ok = false;
        }
        std::printf("%-8s solver %.2fM calls/s, plain baseline %.2fM calls/s, ratio %.1f\n", sc->name,
                    fast.countTry / tf / 1e6, plain.countTry / tp / 1e6, tp / tf);
        // Whole processes: this program run once per search, start-up and exit included.
        double pf = 1e9, pp = 1e9;
        for (int round = 0; round < 5; ++round) {
            pf = std::min(pf, WholeProcess("solver", sc->name));
            pp = std::min(pp, WholeProcess("plain", sc->name));
        }
        std::printf("%-8s whole process: solver %.1f ms, plain baseline %.1f ms, ratio %.1f\n", sc->name, pf * 1e3,
                    pp * 1e3, pp / pf);
    }
    std::fflush(stdout);
    return ok;
}

}  // namespace

BENCHMARK_CAPTURE(BM_Solver, complete, &kComplete)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainBaseline, complete, &kComplete)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_Solver, budget, &kBudget)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlainBaseline, budget, &kBudget)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    if (!CheckAndCompare()) return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
