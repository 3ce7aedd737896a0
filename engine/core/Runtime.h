#pragma once
// The engine instance: the scene, time, the frame loop and the subsystems that plug into it.
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

// Points in a frame where subsystems run, in frame order. Between Update and Tasks the frame
// drains the main-thread queue (MainThreadDispatcher::Main()): answers from worker threads run
// there, so they see this frame's update and their tasks resume in the same frame.
enum class FramePhase {
    Input,       // read input sources
    FixedStep,   // once per fixed step, after components' FixedUpdate (physics, triggers)
    Update,      // after components' Update
    Tasks,       // coroutine tasks resume (after the main-thread queue)
    Tweens,      // tweens advance
    LateUpdate,  // after components' LateUpdate
    EndOfFrame,  // after destroys
    Render,
    Count
};

class Runtime {
public:
    explicit Runtime(std::unique_ptr<Clock> clock = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime the static accessors (Time, subsystems) refer to: the most recent one alive.
    static Runtime* Current();
    static Runtime& Get();

    Scene& scene() { return *m_Scene; }
    Clock& clock() { return *m_Clock; }
    double realSeconds() const { return m_Clock->Now() - m_StartNow; }
    // Only valid when the runtime was made with a ManualClock (tests, headless).

    // Runs one frame reading the clock.
    void Frame();
    // Moves a manual clock by dt real seconds and runs one frame.
    void Step(double realDelta);
    // Runs frames until `until` returns true or maxSeconds of real (clock) time passed; with a
    // manual clock every frame advances by 1/frameRateCap (60 when unset).
    void RunUntil(const std::function<bool()>& until, double maxSeconds);

    float timeScale = 1.0f;  // within [0, kMaxTimeScale]
    static constexpr float kMaxTimeScale = 100.0f;
    float fixedStepSeconds = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int frameRateCap = -1;  // -1: as fast as possible

    // Frame timing as Time exposes it.
    float deltaTime = 0, rawDeltaTime = 0;
    double time = 0, unscaledTime = 0;
    int frameCount = 0;

    int AddHook(FramePhase phase, std::function<void(float dt)> fn);
    void RemoveHook(int id);

    // One instance per type, made on first use with (Runtime&) and destroyed with the runtime.
    template <class T>
    T& Service() {
        auto it = m_Services.find(typeid(T));
        if (it != m_Services.end()) return *static_cast<T*>(it->second.get());
        auto p = std::make_shared<T>(*this);
        T& ref = *p;
        m_Services.emplace(typeid(T), std::static_pointer_cast<void>(p));
        m_ServiceOrder.push_back(p);
        return ref;
    }

private:
    friend class Component;
    void Register(Component* c);
    void Unregister(Component* c);
    void RunHooks(FramePhase phase, float dt);
    template <class F>
    void ForEachBehaviour(F&& f);

    std::unique_ptr<Clock> m_Clock;
    ManualClock* m_Manual = nullptr;
    std::unique_ptr<Scene> m_Scene;
    Runtime* m_Previous;
    double m_LastNow = 0;
    double m_StartNow = 0;
    bool m_FirstFrame = true;
    double m_FixedAccumulator = 0;

    std::vector<Component*> m_Behaviours;  // null slots are removed between frames
    bool m_BehavioursDirty = false;
    std::vector<Ref<Component>> m_PendingStart;

    struct Hook {
        int id;
        std::function<void(float)> fn;
        bool alive = true;
    };
    // A deque, so a hook may add hooks while it runs; removed hooks are dropped between frames.
    std::deque<Hook> m_Hooks[static_cast<int>(FramePhase::Count)];
    bool m_HooksRemoved = false;
    int m_NextHook = 1;

    std::unordered_map<std::type_index, std::shared_ptr<void>> m_Services;
    std::vector<std::shared_ptr<void>> m_ServiceOrder;
};

}  // namespace engine
