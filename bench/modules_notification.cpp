// The desktop reminders' per-frame check with many reminders pending and none due: the cost a
// frame pays (it must not grow with the count).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "modules/Notification.h"

namespace {

void BM_NotificationDeliverNothingDue(benchmark::State& state) {
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    const auto file = std::filesystem::temp_directory_path() /
                      ("tarn-bench-notes-" + std::to_string(getpid())) / "notifications.json";
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(1000));
    _TarnModules::FileNotification notes(file, [](const std::string&, const std::string&) {}, [&] { return now; });
    for (int i = 0; i < state.range(0); ++i) notes.ScheduleNotification("Tarn", "later", std::chrono::hours(1 + i));
    for (auto _ : state) benchmark::DoNotOptimize(notes.Deliver());
    state.counters["pending"] = static_cast<double>(notes.pending());
    std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_NotificationDeliverNothingDue)->Arg(4)->Arg(256);

}  // namespace

BENCHMARK_MAIN();
