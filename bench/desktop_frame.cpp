// What one frame costs on the CPU with animated figures on screen: the game's frame (agents,
// physics, tweens) plus building the draw list the GL renderer consumes (figure poses, outlines,
// shadows). One iteration is one frame while N humans run.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/desktop/SceneDraw.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/Task.h"
#include "engine/tween/Tween.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "engine/world/Physics.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "puzzle/Human.h"
#include "puzzle/PuzzleTemplates.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60.0;

void BM_FrameAndDrawListAnimatedHumans(benchmark::State& state) {
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    const int n = static_cast<int>(state.range(0));
    fs::path prefsFile = fs::temp_directory_path() / "tarn-bench-draw-prefs.sqlite";
    engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefsFile));
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    size_t items = 0;
    {
        engine::Runtime rt{std::make_unique<engine::ManualClock>()};
        rt.Service<engine::InputSystem>();
        rt.Service<engine::PhysicsWorld>();
        rt.Service<engine::TweenManager>();
        rt.Service<engine::TaskScheduler>();
        rt.Service<engine::NavSystem>();
        RegisterPuzzleTemplates();
        Tarn::AssetLoader loader({fs::path(TARN_BINARY_DIR) / "assets"});
        loader.LoadAll();
        Tarn::Pool::Set<Tarn::GameConfig>(std::make_shared<Tarn::GameConfig>(loader.LoadGameConfig()));
        engine::Screen::SetResolution(1080, 1920);
        auto* camGo = rt.scene().CreateObject("Camera");
        camGo->Add<engine::Camera>();
        camGo->transform().set_position({0, 14, -10});
        camGo->transform().SetWorldAngles({55, 0, 0});

        auto* field = rt.scene().CreateObject("Field");
        auto* surface = field->Add<engine::WalkSurface>();
        surface->size = {14, 18};
        surface->BuildNavMesh();
        const int cols = 25;
        auto slot = [&](int i, float z0) {
            return engine::Vector3{-6.0f + 0.5f * static_cast<float>(i % cols), 0, z0 + 0.5f * static_cast<float>(i / cols)};
        };
        std::vector<Human*> humans;
        for (int i = 0; i < n; ++i) {
            engine::Entity* go = PuzzleAssets::Instantiate(PuzzleAssets::HumanTemplate(), field);
            go->transform().set_position(slot(i, -8));
            humans.push_back(go->Get<Human>());
        }
        rt.Step(kFrame);
        bool forward = true;
        auto sendAll = [&] {
            for (int i = 0; i < n; ++i) humans[static_cast<size_t>(i)]->SetDesPoint(slot(i, forward ? 3.0f : -8.0f));
            forward = !forward;
        };
        sendAll();
        int framesThisLeg = 0;
        for (auto _ : state) {
            rt.Step(kFrame);
            auto views = Tarn::Desktop::CollectViews(rt.scene());
            items = views.empty() ? 0 : views[0].items.size();
            benchmark::DoNotOptimize(views);
            if (++framesThisLeg == 150) {
                state.PauseTiming();
                sendAll();
                framesThisLeg = 0;
                state.ResumeTiming();
            }
        }
    }
    state.counters["drawItems"] = static_cast<double>(items);
    Tarn::Pool::ClearAll();
    Tarn::Controllers::Clear();
    engine::Prefs::Use(nullptr);
    engine::Log::SetSink(nullptr);
    std::error_code ec;
    fs::remove(prefsFile, ec);
}
BENCHMARK(BM_FrameAndDrawListAnimatedHumans)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
