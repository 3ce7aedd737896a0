#include "framework/EventController.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"

namespace Tarn {

EventController::~EventController() = default;

// ---- creation ----

void EventController::Awake() {
    m_Runtime = entity()->scene()->runtime();
    CheckInstance();
    if (s_Instance.get() != this) return;

    engine::Log::Info("EventController Awake");
    engine::Scene& scene = *entity()->scene();
    if (m_IsDontDestroy) scene.KeepAcrossLoads(entity());
    m_TaskHook = m_Runtime->AddHook(engine::FramePhase::Tasks, [this](float) { RunDelayed(); });

    SetupStaticContainer();
    LocateControllers();
    LocateGroups();

    // Nothing reaches a controller before consent is settled: the dispatcher stays inactive, so the
    // engine sends it no frames, until the consent screen reports.
    if (auto* gate = scene.FindFirst<IConsentGate>()) {
        entity()->SetActive(false);
        engine::Ref<EventController> self(this);
        gate->StartGetConsent([self] {
            EventController* ec = self.get();
            if (!ec || ec->m_Built) return;
            ec->entity()->SetActive(true);
            ec->BuildAndAwake();
        });
        return;
    }
    BuildAndAwake();
}

void EventController::CheckInstance() {
    if (s_IsCheckInstance) return;
    s_IsCheckInstance = true;
    engine::Scene& scene = *entity()->scene();
    // Inactive ones count too: a scene is built inactive and switched on, so its other
    // dispatchers may not be active yet.
    std::vector<EventController*> all = scene.FindAll<EventController>(true);
    EventController* current = s_Instance.get();
    int count = 0;
    EventController* found = nullptr;
    for (EventController* ec : all) {
        if (!ec || ec == current || ec->entity()->isDestroyPending()) continue;
        ++count;
        if (!found) found = ec;
    }
    if (count > 1) throw std::runtime_error("More than 1 EventController on Scene");
    if (!found) return;
    if (current) scene.Destroy(current->entity());
    s_Instance = found;
}

void EventController::SetupStaticContainer() {
    engine::Scene& scene = *entity()->scene();
    if (!s_StaticObjects) {
        if (auto* c = scene.FindFirst<StaticObjectsContainer>()) {
            s_StaticObjects = c;
            scene.KeepAcrossLoads(c->entity());
        }
        return;
    }
    for (StaticObjectsContainer* c : scene.FindAll<StaticObjectsContainer>(true))
        if (c != s_StaticObjects.get()) scene.Destroy(c->entity());
}

template <class F>
void EventController::Walk(F&& visit) const {
    auto walkNode = [&](const engine::Transform& node) {
        for (int i = 0; i < node.childCount(); ++i) {
            const engine::Transform* child = node.GetChild(i);
            visit(child->entity());
            for (int j = 0; j < child->childCount(); ++j) visit(child->GetChild(j)->entity());
        }
    };
    if (auto* container = s_StaticObjects.get(); container && container->staticControllersParent)
        walkNode(*container->staticControllersParent);
    walkNode(entity()->transform());
}

void EventController::LocateControllers() {
    Controllers::Add<EventController>(this);
    Walk([](engine::Entity* go) {
        if (!go->ownActive()) return;
        if (auto* c = go->Get<IController>()) c->LocateController();
    });
}

void EventController::LocateGroups() {
    for (IGroup* g : entity()->scene()->FindAll<IGroup>()) g->LocateGroup();
}

template <class I>
void EventController::Build(Array<I>& out) const {
    out.clear();
    Walk([&](engine::Entity* go) {
        for (const auto& c : go->components()) {
            if (auto* i = dynamic_cast<I*>(c.get())) {
                if (i->IsActive()) out.push_back({i, c->LifeCell().get()});
                return;  // only the first component implementing I
            }
        }
    });
}

void EventController::BuildAndAwake() {
    // Keep every receiver's life cell alive for the entries.
    m_Cells.clear();
    Walk([&](engine::Entity* go) {
        for (const auto& c : go->components()) m_Cells.push_back(c->LifeCell());
    });
    Build(m_Listeners);
    Build(m_AwakeEvents);
    Build(m_StartEvents);
    Build(m_UpdateEvents);
    Build(m_FixedUpdateEvents);
    Build(m_PauseAppEvents);
    Build(m_QuitAppEvents);
    Build(m_LateUpdateEvents);
    m_Built = true;

    engine::Log::SetShowAll(engine::Application::isEditor());
    CameraHelper::FindMainCam();
    m_Runtime->frameRateCap = 60;

    Forward(m_AwakeEvents, [](IEventAwake* e) { e->BehaviourAwake(); });
}

// ---- frames ----

void EventController::Start() {
    engine::Log::Info("EventController Start");
    s_IsCheckInstance = false;
    if (!m_Built) return;
    Forward(m_StartEvents, [](IEventStart* e) { e->BehaviourStart(); });
}

void EventController::Update() {
    if (!m_Built) return;
    const float dt = m_Runtime->deltaTime;
    Forward(m_UpdateEvents, [dt](IEventUpdate* e) { e->BehaviourUpdate(dt); });
}

void EventController::FixedUpdate() {
    if (!m_Built) return;
    const float dt = m_Runtime->fixedStepSeconds;
    Forward(m_FixedUpdateEvents, [dt](IEventFixedUpdate* e) { e->BehaviourFixedUpdate(dt); });
}

void EventController::LateUpdate() {
    if (!m_Built) return;
    const float dt = m_Runtime->deltaTime;
    Forward(m_LateUpdateEvents, [dt](IEventLateUpdate* e) { e->BehaviourLateUpdate(dt); });
}

void EventController::OnApplicationPause(bool isPause) {
    if (!m_Built || !isActiveAndEnabled()) return;
    Forward(m_PauseAppEvents, [isPause](IEventPauseApp* e) { e->BehaviourPauseApp(isPause); });
}

void EventController::OnApplicationQuit() {
    if (!m_Built || !isActiveAndEnabled()) return;
    Forward(m_QuitAppEvents, [](IEventQuitApp* e) { e->BehaviourQuitApp(); });
}

void EventController::SendApplicationPause(engine::Scene& scene, bool isPause) {
    for (EventController* ec : scene.FindAll<EventController>()) ec->OnApplicationPause(isPause);
}

void EventController::SendApplicationQuit(engine::Scene& scene) {
    for (EventController* ec : scene.FindAll<EventController>()) ec->OnApplicationQuit();
}

void EventController::OnDestroy() {
    if (m_TaskHook && m_Runtime) m_Runtime->RemoveHook(m_TaskHook);
    m_TaskHook = 0;
    m_Delayed.clear();
    // With no dispatcher left in charge, no scene load is checking any more (this also covers a
    // dispatcher in charge destroyed before its first frame, and a scene whose check threw).
    if (s_Instance.get() == this) s_Instance.reset();
    if (!s_Instance) s_IsCheckInstance = false;
}

// ---- events ----

void EventController::RaiseEvent(const std::string& gameEvent, const EventParam& param) {
    if (EventController* ec = s_Instance.get()) ec->RaiseEventLocal(gameEvent, param);
}

void EventController::RaiseEventLocal(const std::string& gameEvent, const EventParam& param) {
    // Handlers may raise further events; each is delivered completely before this loop goes on.
    // The arrays never change after they are built, so iterating them here is safe.
    Forward(m_Listeners, [&](IEventListener* l) { l->OnEventRaise(gameEvent, param); });
}

void EventController::RaiseEventDelay(float timeDelay, const std::string& gameEvent, const EventParam& param) {
    EventController* ec = s_Instance.get();
    if (!ec || !ec->m_Runtime) return;
    ec->m_Delayed.push_back({ec->m_Runtime->time + timeDelay, ec->m_Runtime->frameCount, gameEvent, param});
}

void EventController::RunDelayed() {
    // A timed task resumes only while its object is active, and never in the frame it started.
    if (m_Delayed.empty() || !isActiveAndEnabled()) return;
    const double now = m_Runtime->time;
    const int frame = m_Runtime->frameCount;
    for (size_t i = 0; i < m_Delayed.size();) {
        if (m_Delayed[i].startFrame < frame && now >= m_Delayed[i].dueTime) {
            Delayed d = std::move(m_Delayed[i]);
            m_Delayed.erase(m_Delayed.begin() + static_cast<std::ptrdiff_t>(i));
            RaiseEvent(d.gameEvent, d.param);  // may add to m_Delayed or destroy nothing yet
            if (m_Delayed.empty()) return;
        } else {
            ++i;
        }
    }
}

}  // namespace Tarn
