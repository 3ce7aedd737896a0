// Start-up: building the game scene and its first frame with the level lists read at first use
// (the game) against every level read before the first frame (the baseline), in-process; and the
// whole game process from launch to exit after its first frame, headless and (when a display is
// there, e.g. under xvfb-run) in a real window, the runs taken in turn.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "app/game/GameScene.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"

namespace fs = std::filesystem;

namespace {

fs::path Assets() { return fs::path(TARN_BINARY_DIR) / "assets"; }

// One start: a fresh store, the scene built, one frame. `eager` reads every level first.
double StartOnce(bool eager) {
    const fs::path prefs = fs::temp_directory_path() / ("tarn-bench-start-" + std::to_string(getpid()) + ".sqlite");
    engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefs));
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    auto t0 = std::chrono::steady_clock::now();
    {
        engine::Runtime rt{std::make_unique<engine::ManualClock>()};
        Tarn::GameSceneOptions options;
        options.assetsDir = Assets();
        if (eager) {
            Tarn::AssetLoader loader({Assets()});
            loader.LoadAll();
            options.config = std::make_shared<Tarn::GameConfig>(loader.LoadGameConfig());
            for (auto* list : options.config->AllLevelLists())
                for (auto& ref : list->dataLevels) (void)ref.Resolve();
        }
        Tarn::BuildGameScene(rt, options);
        rt.Step(1.0 / 60);
        auto t1 = std::chrono::steady_clock::now();
        engine::Prefs::Use(nullptr);
        fs::remove(prefs);
        return std::chrono::duration<double>(t1 - t0).count();
    }
}

void BM_StartLazy(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(StartOnce(false));
}
void BM_StartEagerBaseline(benchmark::State& state) {
    for (auto _ : state) state.SetIterationTime(StartOnce(true));
}
BENCHMARK(BM_StartLazy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartEagerBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The built game from launch to the end of a run of no game time (its first frame).
double WholeGame(const fs::path& data, bool windowed) {
    const fs::path tarn = fs::path(TARN_BINARY_DIR) / "app" / "tarn";
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        if (windowed)
            execl(tarn.c_str(), tarn.c_str(), "--seconds", "0", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        else
            execl(tarn.c_str(), tarn.c_str(), "--headless", "--seconds", "0", "--data-dir", data.c_str(),
                  static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    const fs::path data = fs::temp_directory_path() / ("tarn-bench-start-data-" + std::to_string(getpid()));
    const char* display = std::getenv("DISPLAY");
    const bool window = display && *display;
    std::vector<double> runs, windowRuns;
    for (int i = 0; i < 15; ++i) {
        runs.push_back(WholeGame(data, false));
        if (window) windowRuns.push_back(WholeGame(data, true));
    }
    fs::remove_all(data);
    auto report = [](std::vector<double>& r, const char* what, const char* goal) {
        std::sort(r.begin(), r.end());
        if (r.front() < 0) std::printf("%s: the game did not run (build app/tarn first)\n", what);
        else
            std::printf("%s, launch to exit after the first frame: median %.1f ms, best %.1f ms%s\n", what,
                        r[r.size() / 2] * 1e3, r.front() * 1e3, goal);
    };
    report(runs, "whole headless game", " (goal <= 50 ms)");
    if (window) report(windowRuns, "whole game in a window", "");
    else std::printf("whole game in a window: not measured (no DISPLAY; run under xvfb-run)\n");
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
