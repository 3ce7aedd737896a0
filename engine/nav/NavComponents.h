#pragma once
// Scene glue over NavWorld: a walkable surface, path agents and carving obstacles as components.
// One NavSystem per runtime holds the surface in use; agents and obstacles find it there.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/nav/NavWorld.h"

namespace engine {

class Runtime;
class PathAgent;
class CarveObstacle;
class WalkSurface;

class NavSystem {
public:
    explicit NavSystem(Runtime& rt);
    ~NavSystem();

    NavWorld* world() const { return m_World; }
    // The surface whose data is in the navigation system (null while removed).
    WalkSurface* activeSurface() const { return m_Surface; }

    // Pushes moved obstacles to the surface and brings it up to date; every query calls this,
    // so a bar that has just stopped is already carved into the answer.
    void SyncObstacles();
    // Steps agents by dt and writes their positions back to their objects.
    void Step(float dt);

private:
    friend class PathAgent;
    friend class CarveObstacle;
    friend class WalkSurface;
    void SetSurface(WalkSurface* surface, NavWorld* world);
    void Attach(PathAgent* a);
    void Detach(PathAgent* a);
    void Attach(CarveObstacle* o);
    void Detach(CarveObstacle* o);

    Runtime& m_Runtime;
    int m_Hook = 0;
    NavWorld* m_World = nullptr;
    WalkSurface* m_Surface = nullptr;
    std::vector<PathAgent*> m_Agents;
    std::vector<CarveObstacle*> m_Obstacles;
    std::uint64_t m_SyncedChangeCount = ~std::uint64_t{0};  // transform change count at the last sync
};

// The walkable area of the play field: a floor rectangle (centre and size in x/z, in this object's
// space) built into a navigation surface. Walls and bars carve it as obstacles.
class WalkSurface : public Component {
public:
    Vector3 center;
    Vector2 size{12, 16};
    float agentRadius = 0.25f;
    // When on, the surface is built with overrideRadius instead of agentRadius.
    bool overrideRadius = false;
    float radiusOverride = 0.2f;
    NavBuildSettings settings;

    // Builds (or rebuilds) the surface now and puts its data into the navigation system.
    bool BuildNavMesh();
    // Takes the data out of the navigation system: agents stop and queries fail until AddData.
    void RemoveData();
    void AddData();
    bool hasData() const;
    NavWorld* world() const { return m_World.get(); }

    void OnDestroy() override;

private:
    std::unique_ptr<NavWorld> m_World;
};

// A path-following agent on the object's position.
class PathAgent : public Component {
public:
    float radius() const { return m_Params.radius; }
    void set_radius(float r);
    float speed() const { return m_Params.speed; }
    void set_speed(float s);
    float acceleration() const { return m_Params.acceleration; }
    void set_acceleration(float a);
    const NavAgentParams& params() const { return m_Params; }
    void SetParams(const NavAgentParams& p);
    bool updateRotation = true;  // face the direction of travel

    bool GoTo(Vector3 target);
    bool halted() const { return m_Stopped; }
    void SetHalted(bool stopped);
    bool isOnNavMesh() const;
    bool Warp(Vector3 position);
    // Complete-path test from the agent's position, answered at once.
    bool CalculatePath(Vector3 target, NavPath& path) const;
    // The same answer as CalculatePath(...).complete() without building the path: both points on
    // one connected part of the surface (labelled once per mesh change).
    bool HasCompletePath(Vector3 target) const;

    void OnEnable() override;
    void OnDisable() override;

    NavAgentId id() const { return m_Id; }

private:
    friend class NavSystem;
    void Spawn(NavWorld& w);
    NavAgentParams m_Params;
    NavAgentId m_Id = 0;
    bool m_Stopped = false;
    bool m_HasTarget = false;
    Vector3 m_Target;
};

// A carving box (centre and size in the object's space) that follows its object.
class CarveObstacle : public Component {
public:
    Vector3 center;
    Vector3 size{1, 1, 1};
    bool carving = true;

    void OnEnable() override;
    void OnDisable() override;
    NavBox WorldBox() const;

private:
    friend class NavSystem;
    void Spawn(NavWorld& w);
    NavObstacleId m_Id = 0;
    NavBox m_Pushed;
};

}  // namespace engine
