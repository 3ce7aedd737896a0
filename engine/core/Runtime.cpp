/*
 * Drives the engine's frame: reads the clock, derives scaled and unscaled time, then runs
 * component callbacks and subsystem hooks in a fixed order. Components enter through Register,
 * wait in a pending list until Start has run, and are then walked by slot. Removal of components
 * and hooks only marks entries, and Frame compacts the lists at points where they are not being
 * walked. The Time accessors forward to the current runtime, so one must exist before they are
 * used.
 */
#include "engine/core/Runtime.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <thread>

#include "engine/core/Checked.h"
#include "engine/core/MainThreadDispatcher.h"

namespace engine {
namespace {
// Each runtime remembers its predecessor in m_Previous, so nested runtimes restore it on
// destruction.
Runtime* g_Current = nullptr;
}

Runtime::Runtime(std::unique_ptr<Clock> clock) : m_Previous(g_Current) {
    if (!clock) clock = std::make_unique<SteadyClock>();
    m_Manual = dynamic_cast<ManualClock*>(clock.get());
    m_Clock = std::move(clock);
    // Set before the scene is built, so code run by its construction can already reach Get().
    g_Current = this;
    m_Scene = std::make_unique<Scene>(this);
    m_StartNow = m_Clock->Now();
}

Runtime::~Runtime() {
    // The scene goes first, while services and g_Current still exist for code run by its teardown.
    // Clearing the map leaves m_ServiceOrder as an owner, and popping it releases the newest
    // service first.
    m_Scene.reset();
    m_Services.clear();
    while (!m_ServiceOrder.empty()) m_ServiceOrder.pop_back();
    if (g_Current == this) g_Current = m_Previous;
}

Runtime* Runtime::Current() { return g_Current; }
Runtime& Runtime::Get() {
    assert(g_Current && "no engine runtime");
    return *g_Current;
}

void Runtime::Register(Component* c) {
    c->m_RuntimeSlot = static_cast<int>(m_Behaviours.size());
    m_Behaviours.push_back(c);
    // A component enabled twice before starting may be queued twice; Frame skips the second entry.
    if (!c->m_Started) m_PendingStart.emplace_back(c);
}

// Nulls the slot instead of erasing it, so indices stay valid for a walk in progress.
void Runtime::Unregister(Component* c) {
    if (c->m_RuntimeSlot >= 0 && c->m_RuntimeSlot < static_cast<int>(m_Behaviours.size()) &&
        m_Behaviours[c->m_RuntimeSlot] == c)
        m_Behaviours[c->m_RuntimeSlot] = nullptr;
    c->m_RuntimeSlot = -1;
    m_BehavioursDirty = true;
}

template <class F>
void Runtime::ForEachBehaviour(F&& f) {
    // Behaviours enabled during this walk join the next frame; disabled ones leave a null slot.
    size_t n = m_Behaviours.size();
    // Indexing survives a reallocation when a callback registers a component.
    for (size_t i = 0; i < n; ++i)
        if (Component* c = m_Behaviours[i]; c && c->m_Started) f(c);
}

int Runtime::AddHook(FramePhase phase, std::function<void(float)> fn) {
    int id = m_NextHook++;
    m_Hooks[static_cast<int>(phase)].push_back({id, std::move(fn), true});
    return id;
}

void Runtime::RemoveHook(int id) {
    for (auto& list : m_Hooks)
        for (auto& h : list)
            if (h.id == id) {
                // Only marked, since the hook may be removing itself while its function runs.
                h.alive = false;
                m_HooksRemoved = true;
            }
}

void Runtime::RunHooks(FramePhase phase, float dt) {
    auto& list = m_Hooks[static_cast<int>(phase)];
    // The size is read again on each pass, so a hook added to this phase by a running hook also
    // runs now.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].alive) list[i].fn(dt);
}

void Runtime::Frame() {
    if (m_HooksRemoved) {
        m_HooksRemoved = false;
        for (auto& list : m_Hooks) std::erase_if(list, [](const Hook& h) { return !h.alive; });
    }
    double now = m_Clock->Now();
    // The first frame has no earlier reading to subtract, so its delta is 0.
    double real = m_FirstFrame ? 0.0 : now - m_LastNow;
    m_FirstFrame = false;
    m_LastNow = now;
    if (real < 0) real = 0;
    // A long stall is cut short: with the default limit, 2 seconds count as a third of a second.
    double clamped = std::min(real, static_cast<double>(maximumDeltaTime));
    rawDeltaTime = static_cast<float>(clamped);
    // The scale is public; one written out of range (or NaN) must not stall the fixed steps below.
    if (!(timeScale >= 0 && timeScale <= kMaxTimeScale))
        timeScale = std::isnan(timeScale) ? 1.0f : std::clamp(timeScale, 0.0f, kMaxTimeScale);
    deltaTime = static_cast<float>(clamped * timeScale);
    unscaledTime += clamped;
    time += deltaTime;
    ++frameCount;

    // Input receives unscaled time, so it keeps advancing when timeScale is 0.
    RunHooks(FramePhase::Input, rawDeltaTime);

    // Fixed steps catch game time up in whole steps.
    m_FixedAccumulator += deltaTime;
    // With a step of 0.02, a delta of 0.05 runs two steps and carries about 0.01 forward. A zero
    // step would never end the loop.
    while (m_FixedAccumulator >= fixedStepSeconds && fixedStepSeconds > 0) {
        m_FixedAccumulator -= fixedStepSeconds;
        ForEachBehaviour([](Component* c) { c->FixedUpdate(); });
        RunHooks(FramePhase::FixedStep, fixedStepSeconds);
    }

    // Start runs before a behaviour's first Update, in the order they were enabled.
    while (!m_PendingStart.empty()) {
        // Taken out first because Start may enable more components; the outer loop starts those in
        // this frame too.
        auto pending = std::move(m_PendingStart);
        m_PendingStart.clear();
        for (auto& r : pending) {
            Component* c = r.get();
            if (!c || c->m_Started || !c->m_Running) continue;
            // Set before the call, so registering again from inside Start does not requeue the
            // component.
            c->m_Started = true;
            c->Start();
        }
    }

    ForEachBehaviour([](Component* c) { c->Update(); });
    RunHooks(FramePhase::Update, deltaTime);
    MainThreadDispatcher::Main().Drain();
    RunHooks(FramePhase::Tasks, deltaTime);
    RunHooks(FramePhase::Tweens, deltaTime);
    ForEachBehaviour([](Component* c) { c->LateUpdate(); });
    RunHooks(FramePhase::LateUpdate, deltaTime);

    // Flushed before the compaction, so slots emptied by destruction go in the same frame.
    m_Scene->FlushDestroyed();
    if (m_BehavioursDirty) {
        m_BehavioursDirty = false;
        std::erase(m_Behaviours, nullptr);
        for (size_t i = 0; i < m_Behaviours.size(); ++i) m_Behaviours[i]->m_RuntimeSlot = static_cast<int>(i);
    }
    RunHooks(FramePhase::EndOfFrame, deltaTime);
    RunHooks(FramePhase::Render, rawDeltaTime);

    // Pace real-clock runs to the target frame rate.
    if (!m_Manual && frameRateCap > 0) {
        double frame = 1.0 / frameRateCap;
        // Counts the work already done: at a cap of 50, 12 ms spent leaves 8 ms to sleep.
        double spent = m_Clock->Now() - now;
        if (spent < frame) std::this_thread::sleep_for(std::chrono::duration<double>(frame - spent));
    }
}

void Runtime::Step(double realDelta) {
    if (m_Manual) m_Manual->Advance(realDelta);
    Frame();
}

void Runtime::RunUntil(const std::function<bool()>& until, double maxSeconds) {
    double start = m_Clock->Now();
    double step = 1.0 / (frameRateCap > 0 ? frameRateCap : 60);
    // The condition is tested before each frame, so one that already holds runs none; a null one
    // runs to the time limit.
    while (!(until && until()) && m_Clock->Now() - start < maxSeconds) {
        if (m_Manual) Step(step);
        else Frame();
    }
}

// ---- Time ----
float Time::deltaTime() { return Runtime::Get().deltaTime; }
float Time::rawDeltaTime() { return Runtime::Get().rawDeltaTime; }
float Time::fixedStepSeconds() { return Runtime::Get().fixedStepSeconds; }
double Time::time() { return Runtime::Get().time; }
double Time::realSeconds() { return Runtime::Get().realSeconds(); }
float Time::timeScale() { return Runtime::Get().timeScale; }
// Frame reads the scale once near its start, so a change made by a component shows in the next
// frame's delta.
void Time::set_timeScale(float s) {
    Runtime& rt = Runtime::Get();
    rt.timeScale = Checked<float>(s, 0.0f, Runtime::kMaxTimeScale, rt.timeScale, "time scale");
}
int Time::frameCount() { return Runtime::Get().frameCount; }

}  // namespace engine
