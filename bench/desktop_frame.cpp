// What one frame costs on the CPU with animated figures on screen: the game's frame (agents,
// physics, tweens) plus building the draw list the GL renderer consumes (figure poses, outlines,
// shadows). One iteration is one frame while N humans run.
#include <benchmark/benchmark.h>

#include <string>

#include "app/desktop/SceneDraw.h"
#include "bench/RunningHumans.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/world/Camera.h"

namespace {

// Game time per step. The runtime gets a manual clock and is stepped by this fixed amount, so the
// simulated movement doesn't depend on how fast the machine is.
constexpr double kFrame = 1.0 / 60.0;

void BM_FrameAndDrawListAnimatedHumans(benchmark::State& state) {
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    engine::Screen::SetResolution(1080, 1920);
    size_t items = 0;
    {
        RunningHumans scene(static_cast<int>(state.range(0)));
        auto* camGo = scene.rt->scene().CreateObject("Camera");
        camGo->Add<engine::Camera>();
        camGo->transform().set_position({0, 14, -10});
        camGo->transform().SetWorldAngles({55, 0, 0});
        scene.Send();
        int framesThisLeg = 0;
        for (auto _ : state) {
            scene.rt->Step(kFrame);
            auto views = Tarn::Desktop::CollectViews(scene.rt->scene());
            items = views.empty() ? 0 : views[0].items.size();
            benchmark::DoNotOptimize(views);
            if (++framesThisLeg == 150) {
                state.PauseTiming();
                scene.Send();
                framesThisLeg = 0;
                state.ResumeTiming();
            }
        }
    }
    state.counters["drawItems"] = static_cast<double>(items);
    engine::Log::SetSink(nullptr);
}
BENCHMARK(BM_FrameAndDrawListAnimatedHumans)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
