// The level analyzer on the largest shipped levels (L40 reaches about 114,000 positions and
// 807,000 taps, L38 about 26,000 and 175,000): the whole state graph and every figure, as
// `tarn-level analyze`, `solve` and `validate` work them out.
#include <benchmark/benchmark.h>

#include <string>

#include "level/source/LevelAnalysis.h"
#include "level/source/LevelSource.h"

namespace {

using namespace Tarn::LevelSource;

void BM_Analyze(benchmark::State& state, const char* file) {
    const Level level = LoadLevel(std::string(TARN_SOURCE_DIR) + "/assets/levels/" + file, false);
    size_t states = 0;
    for (auto _ : state) {
        Analysis a = Analyze(level);
        states = a.states;
        benchmark::DoNotOptimize(a.pSafe);
    }
    state.counters["positions"] = static_cast<double>(states);
}

BENCHMARK_CAPTURE(BM_Analyze, L38, "L38_LongRoad.tarn")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Analyze, L40, "L40_GrandTour.tarn")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
