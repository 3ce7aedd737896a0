/*
 * Turns new presses into OnPointerDown calls. Update, run from the input hook, collects a frame's
 * presses and hands them one by one to PointerDown, which raycasts through a camera and notifies
 * the components of the object hit. A press that hits nothing leaves the last recorded press as it
 * was.
 */
#include "engine/world/PointerEvents.h"

#include <algorithm>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/world/Input.h"

namespace engine {

PointerEventSystem::PointerEventSystem(Runtime& rt) : m_Runtime(rt) {
    rt.Service<InputSystem>();  // its hook first, so presses are read after this frame's input
    m_Hook = rt.AddHook(FramePhase::Input, [this](float) { Update(); });
}

PointerEventSystem::~PointerEventSystem() { m_Runtime.RemoveHook(m_Hook); }

void PointerEventSystem::Update() {
    if (!enabled) return;
    InputSystem& in = m_Runtime.Service<InputSystem>();
    // Copied out first, so handlers run after the walk over the input system's touch list is
    // finished.
    std::vector<std::pair<int, Vector2>> presses;
    for (const Touch& t : in.touches())
        if (t.stage == TouchStage::Began && !t.onInterface) presses.push_back({t.fingerId, t.position});
    // The mouse is read only when there are no touches, so one press is not delivered twice.
    if (in.touches().empty() && in.GetMouseButtonDown(0)) {
        Vector3 m = in.mousePosition();
        if (!in.IsOnInterface({m.x, m.y})) presses.push_back({-1, {m.x, m.y}});
    }
    for (auto& [id, pos] : presses) {
        if (!enabled) break;  // a handler may switch the system off
        PointerDown(id, pos);
    }
}

bool PointerEventSystem::PointerDown(int pointerId, Vector2 pos) {
    Camera* cam = camera ? camera.get() : Camera::main();
    if (!cam || !cam->isActiveAndEnabled()) return false;
    Ray ray = cam->RayThroughScreen({pos.x, pos.y, 0});
    // With no limit set, planes at 0.5 and 100 give a reach of 99.5.
    float dist = std::min(maxDistance, cam->farClipPlane - cam->nearClipPlane);
    RaycastHit hit;
    PhysicsWorld& world = m_Runtime.Service<PhysicsWorld>();
    if (!world.Raycast(ray, hit, dist, eventMask & cam->drawMask, triggers)) return false;

    PointerEventData data;
    data.pointerId = pointerId;
    data.position = data.pressPosition = pos;
    data.hit = hit;
    data.camera = cam;
    m_Last = data;
    // Handlers may destroy or disable anything; hold checked references.
    std::vector<Ref<Component>> comps;
    for (auto& c : hit.entity()->components()) comps.emplace_back(c.get());
    // Checked again just before each call, so a component that an earlier handler destroyed or
    // disabled is skipped.
    for (auto& r : comps)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) c->OnPointerDown(data);
    return true;
}

}  // namespace engine
