#pragma once
// The one object the engine calls. It finds the controllers placed under it (and under the
// scene-independent container), forwards the engine's lifecycle to them through the IEvent*
// interfaces, and delivers named events to every listener, synchronously and in scene order.
//
// Scene building: components get Awake as soon as they are added to an active object, so build the
// dispatcher's object inactive (Scene::CreateInactive), put the controllers under it, then
// activate it; or add the EventController component last.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Object.h"
#include "engine/core/Runtime.h"
#include "framework/CameraHelper.h"
#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "framework/Events.h"
#include "framework/Pool.h"

namespace Tarn {

// Holds the node under which controllers that must outlive a scene are placed.
class StaticObjectsContainer : public engine::Component {
public:
    engine::Transform* staticControllersParent = nullptr;
};

class EventController : public engine::Component {
public:
    EventController() = default;
    ~EventController() override;

    // Scene setting: keep the dispatcher's object across scene loads.
    bool m_IsDontDestroy = false;

    // The dispatcher in charge (null when none).
    static EventController* Instance() { return s_Instance.get(); }
    static StaticObjectsContainer* StaticObjects() { return s_StaticObjects.get(); }
    static bool IsCheckInstance() { return s_IsCheckInstance; }

    // Delivers through the dispatcher in charge; dropped when there is none.
    static void RaiseEvent(const std::string& gameEvent, const EventParam& param = {});
    // Delivers to this dispatcher's listeners, depth-first (see Deliver below).
    void RaiseEventLocal(const std::string& gameEvent, const EventParam& param = {});
    // After timeDelay seconds of game time, delivers through whichever dispatcher is in charge
    // then. The wait belongs to the dispatcher in charge now (none: dropped) and ends with it.
    static void RaiseEventDelay(float timeDelay, const std::string& gameEvent, const EventParam& param = {});

    // Called by the front end. Ignored while the dispatcher's object is inactive (consent gate).
    void OnApplicationPause(bool isPause);
    void OnApplicationQuit();
    // Sends pause/quit to every active dispatcher of a scene, as the platform would.
    static void SendApplicationPause(engine::Scene& scene, bool isPause);
    static void SendApplicationQuit(engine::Scene& scene);

    // Whether the receiver arrays exist (after the consent gate).
    bool isBuilt() const { return m_Built; }
    int delayedCount() const { return static_cast<int>(m_Delayed.size()); }

    // Engine callbacks.
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    // One receiver: the interface and the life cell of the component behind it, so a controller
    // destroyed after the arrays were built is skipped instead of called through a dangling pointer.
    template <class I>
    struct Entry {
        I* iface;
        engine::Object* const* cell;  // kept alive by m_Cells
        bool alive() const { return *cell != nullptr; }
    };
    template <class I>
    using Array = std::vector<Entry<I>>;

    void CheckInstance();
    void SetupStaticContainer();
    void LocateControllers();
    void LocateGroups();
    void BuildAndAwake();
    // The depth-two walk: every direct child, and right after it that child's direct children.
    template <class F>
    void Walk(F&& visit) const;
    template <class I>
    void Build(Array<I>& out) const;
    template <class I, class F>
    static void Forward(const Array<I>& arr, F&& call) {
        for (const auto& e : arr)
            if (e.alive() && e.iface->IsActive()) call(e.iface);
    }
    void RunDelayed();

    static inline engine::Ref<EventController> s_Instance;
    static inline engine::Ref<StaticObjectsContainer> s_StaticObjects;
    static inline bool s_IsCheckInstance = false;

    bool m_Built = false;
    Array<IEventListener> m_Listeners;
    Array<IEventAwake> m_AwakeEvents;
    Array<IEventStart> m_StartEvents;
    Array<IEventUpdate> m_UpdateEvents;
    Array<IEventFixedUpdate> m_FixedUpdateEvents;
    Array<IEventPauseApp> m_PauseAppEvents;
    Array<IEventQuitApp> m_QuitAppEvents;
    Array<IEventLateUpdate> m_LateUpdateEvents;
    // Owners of the life cells the entries point into.
    std::vector<std::shared_ptr<engine::Object*>> m_Cells;

    struct Delayed {
        double dueTime;  // game time
        int startFrame;
        std::string gameEvent;
        EventParam param;
    };
    std::vector<Delayed> m_Delayed;
    int m_TaskHook = 0;
    engine::Runtime* m_Runtime = nullptr;
};

}  // namespace Tarn
