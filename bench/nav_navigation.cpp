// Navigation costs on the 10 × 14 fixture level (26 walls and pillars, 10 doorways, 8 bars).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "engine/nav/NavWorld.h"
#include "tests/engine/nav/NavFixtureLevel.h"

using engine::NavAgentId;
using engine::NavObstacleId;
using engine::NavWorld;
using engine::Vector3;

namespace {

struct Built {
    navfixture::Level level = navfixture::MakeLevel();
    NavWorld world;
    std::vector<NavObstacleId> bars;
    std::vector<bool> open;
    explicit Built(engine::NavBuildSettings s = {}) : world(s) {
        world.Build(level.geometry);
        for (const auto& b : level.bars) bars.push_back(world.AddObstacle(b.closed));
        open.assign(bars.size(), false);
        world.Flush();
    }
    void Toggle(size_t i) {
        open[i] = !open[i];
        world.SetObstacle(bars[i], open[i] ? level.bars[i].open : level.bars[i].closed);
    }
};

// Walkable area with the level's walls baked in, plus the eight bars carved and flushed.
// Args: build threads (0 = default pool), tile size.
void BM_BuildLevel(benchmark::State& state) {
    navfixture::Level level = navfixture::MakeLevel();
    engine::NavBuildSettings s;
    s.buildThreads = int(state.range(0));
    s.tileSize = int(state.range(1));
    for (auto _ : state) {
        NavWorld world(s);
        world.Build(level.geometry);
        for (const auto& b : level.bars) world.AddObstacle(b.closed);
        world.Flush();
        benchmark::DoNotOptimize(world.polygonCount());
    }
}
BENCHMARK(BM_BuildLevel)->Args({1, 16})->Args({1, 20})->Args({1, 24})->Args({1, 48})->Args({0, 16})->Args({0, 20})->Args({0, 24})->Args({0, 48})->Unit(benchmark::kMillisecond);

void BM_BarMoveFlush(benchmark::State& state) {
    engine::NavBuildSettings s;
    s.tileSize = int(state.range(0));
    Built b(s);
    size_t i = 0;
    for (auto _ : state) {
        b.Toggle(i);
        b.world.Flush();
        i = (i + 1) % b.bars.size();
    }
    state.counters["polys"] = b.world.polygonCount();
}
BENCHMARK(BM_BarMoveFlush)->Arg(16)->Arg(20)->Arg(24)->Arg(48)->Unit(benchmark::kMicrosecond);

void ReportLatency(benchmark::State& state, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[static_cast<size_t>(static_cast<double>(us.size() - 1) * 0.99)];
}

// The bars toggle one by one between closed and open at each tile size, with the median and the
// 99th percentile of a single move (goal: p99 <= 60 us at the game's tile size, 24). Every state
// recurs, so tiles kept from earlier builds are reused.
void BM_BarMoveLatency(benchmark::State& state) {
    engine::NavBuildSettings s;
    s.tileSize = int(state.range(0));
    Built b(s);
    std::vector<double> us;
    size_t i = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        b.Toggle(i);
        b.world.Flush();
        double t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        us.push_back(t);
        state.SetIterationTime(t * 1e-6);
        i = (i + 1) % b.bars.size();
    }
    ReportLatency(state, us);
}
BENCHMARK(BM_BarMoveLatency)->Arg(16)->Arg(20)->Arg(24)->Arg(48)->UseManualTime()->Iterations(4000)->Unit(benchmark::kMicrosecond);

// One frame of a bar sliding as in the game (open or shut over 12 frames, one bar after the
// other): nearly every step carves cells no build had before.
void BM_BarSlideLatency(benchmark::State& state) {
    constexpr int kSteps = 12;
    engine::NavBuildSettings s;
    s.tileSize = int(state.range(0));
    Built b(s);
    std::vector<double> us;
    size_t bar = 0;
    int step = 0;
    for (auto _ : state) {
        const navfixture::Bar& from = b.level.bars[bar];
        const float t = float(b.open[bar] ? kSteps - 1 - step : step + 1) / float(kSteps);
        engine::NavBox box = from.closed;
        box.center = from.closed.center + (from.open.center - from.closed.center) * t;
        auto t0 = std::chrono::steady_clock::now();
        b.world.SetObstacle(b.bars[bar], box);
        b.world.Flush();
        double dt = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        us.push_back(dt);
        state.SetIterationTime(dt * 1e-6);
        if (++step == kSteps) {
            step = 0;
            b.open[bar] = !b.open[bar];
            bar = (bar + 1) % b.bars.size();
        }
    }
    ReportLatency(state, us);
}
BENCHMARK(BM_BarSlideLatency)->Arg(16)->Arg(20)->Arg(24)->Arg(48)->UseManualTime()->Iterations(4800)->Unit(benchmark::kMicrosecond);

// All 120 pairs of 16 crowds, asked right after a bar move (the move itself is not timed).
void BM_Connectivity16Labelled(benchmark::State& state) {
    Built b;
    std::mt19937 rng(3);
    int connected = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Toggle(rng() % b.bars.size());
        b.world.Flush();
        state.ResumeTiming();
        std::vector<int> labels = b.world.ConnectivityLabels(b.level.crowdPoints);
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j) connected += labels[i] != 0 && labels[i] == labels[j];
    }
    benchmark::DoNotOptimize(connected);
}
BENCHMARK(BM_Connectivity16Labelled)->Unit(benchmark::kMicrosecond);

// The same with the labels already made: snapping the 16 points and comparing.
void BM_Connectivity16NoMove(benchmark::State& state) {
    Built b;
    int connected = 0;
    for (auto _ : state) {
        std::vector<int> labels = b.world.ConnectivityLabels(b.level.crowdPoints);
        for (size_t i = 0; i < labels.size(); ++i)
            for (size_t j = i + 1; j < labels.size(); ++j) connected += labels[i] != 0 && labels[i] == labels[j];
    }
    benchmark::DoNotOptimize(connected);
}
BENCHMARK(BM_Connectivity16NoMove)->Unit(benchmark::kMicrosecond);

// Arg: tile size.
void BM_Connectivity16PerPair(benchmark::State& state) {
    engine::NavBuildSettings s;
    s.tileSize = int(state.range(0));
    Built b(s);
    std::mt19937 rng(3);
    int connected = 0;
    const auto& pts = b.level.crowdPoints;
    for (auto _ : state) {
        state.PauseTiming();
        b.Toggle(rng() % b.bars.size());
        b.world.Flush();
        state.ResumeTiming();
        for (size_t i = 0; i < pts.size(); ++i)
            for (size_t j = i + 1; j < pts.size(); ++j) connected += b.world.HasCompletePath(pts[i], pts[j]);
    }
    benchmark::DoNotOptimize(connected);
}
BENCHMARK(BM_Connectivity16PerPair)->Arg(16)->Arg(20)->Arg(24)->Unit(benchmark::kMicrosecond);

// One crowd step with N humans running between rooms (all bars open). Args: humans, tile size.
void AgentStep(benchmark::State& state, bool avoidance) {
    engine::NavBuildSettings s;
    s.tileSize = int(state.range(1));
    Built b(s);
    for (size_t i = 0; i < b.bars.size(); ++i) b.Toggle(i);
    b.world.Flush();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> off(-1.4f, 1.4f);
    const auto& rooms = b.level.roomCenters;
    auto randomPoint = [&] {
        const Vector3& c = rooms[rng() % rooms.size()];
        return c + Vector3{off(rng), 0, off(rng) * 0.8f};
    };
    engine::NavAgentParams p;
    p.avoidance = avoidance;
    std::vector<NavAgentId> ids;
    for (int i = 0; i < state.range(0); ++i) {
        NavAgentId id = b.world.AddAgent(randomPoint(), p);
        b.world.GoTo(id, randomPoint());
        ids.push_back(id);
    }
    for (int i = 0; i < 30; ++i) b.world.Update(1.0f / 60);  // past the first path requests
    int step = 0;
    for (auto _ : state) {
        b.world.Update(1.0f / 60);
        if (++step % 60 == 0)
            for (NavAgentId id : ids)
                if (b.world.distanceToDestination(id) < 0.3f) b.world.GoTo(id, randomPoint());
    }
}
void BM_AgentStep(benchmark::State& state) { AgentStep(state, false); }
void BM_AgentStepAvoidance(benchmark::State& state) { AgentStep(state, true); }
BENCHMARK(BM_AgentStep)->ArgsProduct({{50, 200, 500}, {16, 20, 24}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgentStepAvoidance)->ArgsProduct({{50, 200, 500}, {16, 24}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
