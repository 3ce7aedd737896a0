/*
 * Ties scene objects to one NavWorld: each Update hook pushes moved obstacle boxes, steps the
 * world and copies agent positions back to their transforms. Agents and obstacles register on
 * enable whether or not a world exists; an id of 0 means not spawned, and SetSurface spawns those
 * still waiting. Agents keep their own parameters, target and halted state, so Spawn can replay
 * them into a world that arrives later.
 */
#include "engine/nav/NavComponents.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"

namespace engine {

// ---- NavSystem ----

NavSystem::NavSystem(Runtime& rt) : m_Runtime(rt) {
    m_Hook = rt.AddHook(FramePhase::Update, [this](float dt) { Step(dt); });
}

NavSystem::~NavSystem() { m_Runtime.RemoveHook(m_Hook); }

void NavSystem::SetSurface(WalkSurface* surface, NavWorld* world) {
    m_Surface = surface;
    m_World = world;
    // Without a world the old ids mean nothing; zeroing them lets the next SetSurface spawn
    // everything again.
    if (!m_World) {
        for (auto* a : m_Agents) a->m_Id = 0;
        for (auto* o : m_Obstacles) o->m_Id = 0;
        return;
    }
    // Obstacles go in before agents, so an agent's first path already bends around them. Those
    // that have an id are skipped, so rebuilding the same world adds nothing twice.
    for (auto* o : m_Obstacles)
        if (!o->m_Id) o->Spawn(*m_World);
    for (auto* a : m_Agents)
        if (!a->m_Id) a->Spawn(*m_World);
}

void NavSystem::Attach(PathAgent* a) {
    m_Agents.push_back(a);
    if (m_World) a->Spawn(*m_World);
}

void NavSystem::Detach(PathAgent* a) {
    std::erase(m_Agents, a);
    if (m_World && a->m_Id) m_World->RemoveAgent(a->m_Id);
    a->m_Id = 0;
}

void NavSystem::Attach(CarveObstacle* o) {
    // The largest 64-bit value forces the next SyncObstacles past its early return and into
    // comparing boxes.
    m_SyncedChangeCount = ~std::uint64_t{0};
    m_Obstacles.push_back(o);
    if (m_World) o->Spawn(*m_World);
}

void NavSystem::Detach(CarveObstacle* o) {
    std::erase(m_Obstacles, o);
    if (m_World && o->m_Id) m_World->RemoveObstacle(o->m_Id);
    o->m_Id = 0;
}

void NavSystem::SyncObstacles() {
    if (!m_World) return;
    // Nothing moved since the last sync: the queued changes (if any) are all that is left.
    if (Transform::changeCount() == m_SyncedChangeCount) {
        m_World->Flush();
        return;
    }
    m_SyncedChangeCount = Transform::changeCount();
    for (auto* o : m_Obstacles) {
        if (!o->m_Id) continue;
        NavBox b = o->WorldBox();
        const NavBox& p = o->m_Pushed;
        // Exact comparison is enough, since m_Pushed came from the same WorldBox calculation.
        if (b.center == p.center && b.halfExtents == p.halfExtents && b.yRotation == p.yRotation) continue;
        m_World->SetObstacle(o->m_Id, b);
        o->m_Pushed = b;
    }
    m_World->Flush();
}

void NavSystem::Step(float dt) {
    if (!m_World || !m_World->isEnabled()) return;
    SyncObstacles();
    // Stepped after the sync, so agents move on a surface carved with this frame's boxes.
    m_World->Update(dt);
    for (auto* a : m_Agents) {
        if (!a->m_Id) continue;
        Transform& t = a->transform();
        Vector3 p = m_World->position(a->m_Id);
        t.set_position(p);
        if (a->updateRotation) {
            Vector3 v = m_World->velocity(a->m_Id);
            v.y = 0;
            // The limit is on squared speed: below 0.1 units a second the old facing stays, as a
            // tiny velocity has no useful direction.
            if (v.SqrMagnitude() > 0.01f) t.set_rotation(Quaternion::Facing(v));
        }
    }
}

// ---- WalkSurface ----

bool WalkSurface::BuildNavMesh() {
    NavSystem& sys = Runtime::Get().Service<NavSystem>();
    NavBuildSettings s = settings;
    s.agentRadius = agentRadius;
    // One world is kept across rebuilds, so agents and obstacles in it keep their ids.
    if (!m_World) m_World = std::make_unique<NavWorld>(s);
    m_World->SetRadiusOverride(overrideRadius, radiusOverride);
    NavGeometry g;
    // Only a floor box's top is walkable: put the top at the surface's height.
    Vector3 c = transform().ToWorld(center) - Vector3{0, 0.05f, 0};
    // size.y runs along z: the default 12 by 16 gives half sizes 6 and 8.
    g.floorBoxes.push_back({c, {size.x * 0.5f, 0.05f, size.y * 0.5f}, 0});
    bool ok = m_World->Build(g);  // the area may have changed since the last build
    // Registered only on success; after a failed build the system keeps whatever surface it had.
    if (ok) sys.SetSurface(this, m_World.get());
    return ok;
}

void WalkSurface::RemoveData() {
    if (!m_World) return;
    // The stored layers stay in the world, so AddData brings the mesh back without rasterising
    // again.
    m_World->Disable();
}

void WalkSurface::AddData() {
    if (!m_World) return;
    m_World->Enable();
}

bool WalkSurface::hasData() const { return m_World && m_World->isEnabled(); }

void WalkSurface::OnDestroy() {
    if (auto* rt = Runtime::Current()) {
        NavSystem& sys = rt->Service<NavSystem>();
        // Deregistered before the reset below, or NavSystem would keep a pointer to a freed world.
        if (sys.activeSurface() == this) sys.SetSurface(nullptr, nullptr);
    }
    m_World.reset();
}

// ---- PathAgent ----

void PathAgent::Spawn(NavWorld& w) {
    m_Id = w.AddAgent(transform().position(), m_Params);
    // Replays a target given before there was a world. Stop comes after GoTo, so a halted agent
    // has its route but stands still.
    if (m_Id && m_HasTarget) {
        w.GoTo(m_Id, m_Target);
        if (m_Stopped) w.Stop(m_Id);
    }
}

void PathAgent::OnEnable() { Runtime::Get().Service<NavSystem>().Attach(this); }
void PathAgent::OnDisable() {
    if (auto* rt = Runtime::Current()) rt->Service<NavSystem>().Detach(this);
}

// Null when there is no runtime, no spawned agent or no world; callers then only keep the value
// for Spawn.
static NavWorld* WorldOf(const PathAgent& a) {
    Runtime* rt = Runtime::Current();
    return (rt && a.id()) ? rt->Service<NavSystem>().world() : nullptr;
}

void PathAgent::SetParams(const NavAgentParams& p) {
    m_Params = p;
    if (NavWorld* w = WorldOf(*this)) w->SetAgentParams(m_Id, m_Params);
}
void PathAgent::set_radius(float r) {
    if (m_Params.radius == r) return;
    m_Params.radius = r;
    SetParams(m_Params);
}
void PathAgent::set_speed(float s) {
    if (m_Params.speed == s) return;
    m_Params.speed = s;
    SetParams(m_Params);
}
void PathAgent::set_acceleration(float a) {
    if (m_Params.acceleration == a) return;
    m_Params.acceleration = a;
    SetParams(m_Params);
}

bool PathAgent::GoTo(Vector3 target) {
    // Stored before the world check, so a target set while disabled is taken up by Spawn.
    m_HasTarget = true;
    m_Target = target;
    NavWorld* w = WorldOf(*this);
    if (!w) return false;
    // Bars moved earlier in this frame are carved in before the target is looked up.
    Runtime::Get().Service<NavSystem>().SyncObstacles();
    bool ok = w->GoTo(m_Id, target);
    if (m_Stopped) w->Stop(m_Id);
    return ok;
}

void PathAgent::SetHalted(bool stopped) {
    m_Stopped = stopped;
    NavWorld* w = WorldOf(*this);
    if (!w) return;
    if (stopped) w->Stop(m_Id);
    else w->Resume(m_Id);
}

bool PathAgent::isOnNavMesh() const {
    NavWorld* w = WorldOf(*this);
    return w && w->isEnabled() && w->isOnNavMesh(m_Id);
}

bool PathAgent::Warp(Vector3 position) {
    // The object moves even without a world; Spawn later reads its position from the transform.
    transform().set_position(position);
    NavWorld* w = WorldOf(*this);
    return w && w->Warp(m_Id, position);
}

bool PathAgent::CalculatePath(Vector3 target, NavPath& path) const {
    NavWorld* w = WorldOf(*this);
    if (!w || !w->isEnabled()) {
        path = NavPath{};
        return false;
    }
    Runtime::Get().Service<NavSystem>().SyncObstacles();
    path = w->CalculatePath(transform().position(), target);
    return path.complete();
}

bool PathAgent::HasCompletePath(Vector3 target) const {
    NavWorld* w = WorldOf(*this);
    if (!w || !w->isEnabled()) return false;
    Runtime::Get().Service<NavSystem>().SyncObstacles();
    return w->AreConnected(transform().position(), target);
}

// ---- CarveObstacle ----

NavBox CarveObstacle::WorldBox() const {
    const Transform& t = transform();
    Vector3 s = t.worldScale();
    // A mirrored object has a negative scale, and fabs keeps the half size positive: size 2 at
    // scale -3 gives 3.
    Vector3 half{std::fabs(size.x * s.x) * 0.5f, std::fabs(size.y * s.y) * 0.5f, std::fabs(size.z * s.z) * 0.5f};
    return {t.ToWorld(center), half, t.worldAngles().y};
}

void CarveObstacle::Spawn(NavWorld& w) {
    // The id stays 0, which makes SyncObstacles skip this obstacle.
    if (!carving) return;
    m_Pushed = WorldBox();
    m_Id = w.AddObstacle(m_Pushed);
}

void CarveObstacle::OnEnable() { Runtime::Get().Service<NavSystem>().Attach(this); }
void CarveObstacle::OnDisable() {
    if (auto* rt = Runtime::Current()) rt->Service<NavSystem>().Detach(this);
}

}  // namespace engine
