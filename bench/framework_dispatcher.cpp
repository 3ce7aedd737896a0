// Per-frame forwarding of the dispatcher (Update, FixedUpdate, LateUpdate) to 20 controllers:
// time per frame and heap allocations per frame (which must be zero).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/EventController.h"

namespace {
// Raised by operator new below and never reset, so a reader must compare two readings.
std::atomic<long long> g_Allocs{0};
}

// Counting replacement of the global allocation functions; they pair malloc with free by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    // Relaxed order is enough: only the total matters, and no other data is published through it.
    g_Allocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for exhausted memory, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Goes through the single-object form, so an array allocation is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class Counter : public Tarn::_BaseBehaviour,
                public Tarn::IController,
                public Tarn::IEventAwake,
                public Tarn::IEventStart,
                public Tarn::IEventUpdate,
                public Tarn::IEventFixedUpdate,
                public Tarn::IEventLateUpdate {
public:
    // Gives each forwarded call a small effect: one round of the three calls adds three time
    // steps.
    float sum = 0;
    void LocateController() override {}
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourAwake() override {}
    void BehaviourStart() override {}
    void BehaviourUpdate(float dt) override { sum += dt; }
    void BehaviourFixedUpdate(float dt) override { sum += dt; }
    void BehaviourLateUpdate(float dt) override { sum += dt; }
};

void BM_DispatcherForwarding(benchmark::State& state) {
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    // Created inactive so the dispatcher and its 20 children are all in place before
    // SetActive(true).
    engine::Entity* root = rt.scene().CreateInactive("Events");
    auto* ec = root->Add<Tarn::EventController>();
    for (int i = 0; i < 20; ++i) rt.scene().CreateObject("C" + std::to_string(i), root)->Add<Counter>();
    root->SetActive(true);
    for (int i = 0; i < 3; ++i) rt.Step(1.0 / 60.0);  // past Start

    long long allocs = 0;
    for (auto _ : state) {
        // Read anew in each iteration, so setup and the benchmark library's own allocations
        // between iterations stay out of the sum.
        long long before = g_Allocs.load(std::memory_order_relaxed);
        // Called directly rather than through rt.Step, which keeps the runtime's other frame work
        // out of the timing.
        ec->FixedUpdate();
        ec->Update();
        ec->LateUpdate();
        allocs += g_Allocs.load(std::memory_order_relaxed) - before;
        // Makes the compiler treat memory as observed, so the writes to sum cannot be dropped.
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    // Tests the total, not the average: one allocation in a million frames would show as 0.000001
    // yet still fails the run.
    if (allocs != 0) state.SkipWithError("dispatcher forwarding allocated");
    engine::Log::SetSink(nullptr);
}
BENCHMARK(BM_DispatcherForwarding)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
