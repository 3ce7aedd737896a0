// Game-logic time per frame in the real game scene while 200 humans run into their arrival
// sensors: the first level with its two crowds made 120 and 80 strong, its bar tapped, and every
// frame of the encounter timed (headless: no drawing) until the level takes input again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <vector>

#include "app/game/BarTap.h"
#include "app/game/GameScene.h"
#include "app/game/LevelSim.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "puzzle/Crowd.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"

namespace fs = std::filesystem;

namespace {

// Each encounter loads the level, enlarges its crowds in memory, builds a fresh scene around it
// and steps that scene at a fixed 1/60 s on a manual clock, so game time does not depend on how
// fast the machine is. Set-up and the wait for the board go untimed; after the tap, the wall time
// of each step is recorded. The benchmark pools the frames of its encounters for the mean, 99th
// percentile and maximum. The pool, the controllers and the preferences store are process-wide, so
// they are reset around each encounter.
constexpr double kFrame = 1.0 / 60.0;

// Walks the object tree depth first; `seen` is shared by the whole walk, so only the first crowd
// met gets 120. The sign of the old number is kept: a first crowd of -5 becomes -120.
void SetCrowds(Tarn::LevelObject& o, int& seen) {
    if (o.crowdData.isCrowd) {
        int n = seen++ == 0 ? 120 : 80;
        o.crowdData.numberHuman = o.crowdData.numberHuman < 0 ? -n : n;
    }
    if (o.childs)
        for (auto& c : *o.childs) SetCrowds(c, seen);
}

struct Frames {
    std::vector<double> us;
    int humans = 0;
};

// One encounter; the frame times in microseconds.
Frames Encounter() {
    std::string error;
    auto level = Tarn::LoadSimLevel(fs::path(TARN_BINARY_DIR) / "assets" / "levels" / "L01_FirstBar.json", error);
    if (!level) {
        std::printf("%s\n", error.c_str());
        std::exit(1);
    }
    int seen = 0;
    SetCrowds(level->rootLevelObj, seen);

    Tarn::AssetLoader loader({fs::path(TARN_BINARY_DIR) / "assets"});
    loader.LoadAll();
    auto config = std::make_shared<Tarn::GameConfig>(loader.Get<Tarn::GameConfig>("GameConfig"));
    Tarn::ListLevelDataConfig list;
    Tarn::LevelDataRef ref;
    ref.name = level->rootLevelObj.name;
    // The asset is a copy, so the crowd sizes must be changed before this point.
    ref.asset = std::make_shared<Tarn::LevelDataAsset>(*level);
    list.dataLevels.push_back(ref);
    config->listDataLevels = list;
    for (auto& ver : config->listLevelVer) ver.listData = list;

    const fs::path prefs = fs::temp_directory_path() / ("tarn-bench-frame-" + std::to_string(getpid()) + ".sqlite");
    engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefs));
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    Frames out;
    {
        engine::Runtime rt{std::make_unique<engine::ManualClock>()};
        Tarn::GameSceneOptions options;
        options.config = config;
        options.gameSwitches.emplace_back("isDebugReset", "true");
        options.playerLevel = 1;
        Tarn::GameScene scene = Tarn::BuildGameScene(rt, options);
        auto* gamePlay = scene.gamePlay;
        Tarn::BarTapper tapper(scene);
        auto idle = [&] {
            LevelControl* lc = gamePlay->levelCurrent;
            return lc && (lc->IsEndGame() || tapper.BoardWaits());
        };
        // Waits at most 600 frames (10 s of game time) for the board; a level not yet spawned
        // counts as not idle.
        for (int i = 0; i < 600 && !idle(); ++i) rt.Step(kFrame);
        LevelControl* lc = gamePlay->levelCurrent;
        for (Crowd* c : lc->crowds)
            if (c) out.humans += static_cast<int>(c->listHuman.size());
        tapper.Tap(1);
        for (int i = 0; i < 1200; ++i) {
            auto t0 = std::chrono::steady_clock::now();
            rt.Step(kFrame);
            out.us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
            // The first eleven frames cannot end the loop, so at least 12 are recorded even if the
            // board still reads as waiting just after the tap.
            if (i > 10 && idle()) break;
        }
    }
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    engine::Prefs::Use(nullptr);
    fs::remove(prefs);
    return out;
}

void BM_EncounterFrame200(benchmark::State& state) {
    std::vector<double> all;
    int humans = 0;
    for (auto _ : state) {
        Frames f = Encounter();
        humans = f.humans;
        all.insert(all.end(), f.us.begin(), f.us.end());
        // Reports the encounter's mean frame in seconds, so the benchmark's time is per frame, not
        // per encounter.
        state.SetIterationTime(std::accumulate(f.us.begin(), f.us.end(), 0.0) * 1e-6 / static_cast<double>(f.us.size()));
    }
    std::sort(all.begin(), all.end());
    const double mean = std::accumulate(all.begin(), all.end(), 0.0) / static_cast<double>(all.size());
    state.counters["humans"] = humans;
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["mean_us"] = mean;
    // The index is rounded down: with 1000 frames, 999 * 0.99 = 989.01 picks element 989 of the
    // sorted times.
    state.counters["p99_us"] = all[static_cast<size_t>(static_cast<double>(all.size() - 1) * 0.99)];
    state.counters["max_us"] = all.back();
}
BENCHMARK(BM_EncounterFrame200)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
