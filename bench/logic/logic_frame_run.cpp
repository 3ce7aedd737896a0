// The game-logic frame with N humans running (the benchmarks' crowd scene), as one plain program
// built both natively and for the browser, so the two builds can be timed in one run on the same
// machine: `bench_logic_frame_run [HUMANS] [FRAMES]` prints one JSON line of frame times in
// microseconds. The crowd is sent across the field and back every two seconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "bench/RunningHumans.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    const int humans = argc > 1 ? std::atoi(argv[1]) : 200;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 1200;
    if (humans <= 0 || frames <= 0) {
        std::fprintf(stderr, "usage: bench_logic_frame_run [HUMANS] [FRAMES]\n");
        return 2;
    }
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    RunningHumans scene(humans);
    // A first crossing unmeasured: caches, paths and the allocator settle.
    scene.Send();
    for (int i = 0; i < 120; ++i) scene.rt->Step(RunningHumans::kFrame);
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        if (i % 120 == 0) scene.Send();
        auto t0 = std::chrono::steady_clock::now();
        scene.rt->Step(RunningHumans::kFrame);
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]; };
    const double mean = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
    std::printf("{\"humans\": %d, \"frames\": %d, \"median_us\": %.1f, \"mean_us\": %.1f, \"p90_us\": %.1f, \"p99_us\": %.1f}\n",
                humans, frames, at(0.5), mean, at(0.9), at(0.99));
    return 0;
}
