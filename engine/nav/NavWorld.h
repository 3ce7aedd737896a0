#pragma once
// Navigation over one walkable surface: stored Recast tile layers carved by box obstacles, a Detour
// query for complete-path and connectivity questions, and a DetourCrowd for path-following agents.
// Value based: positions in and out are plain Vector3 (y up); objects are named by integer ids.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// An axis-aligned box turned about y by yRotation degrees (same sense as Quaternion::Euler).
struct NavBox {
    Vector3 center;
    Vector3 halfExtents;
    float yRotation = 0.0f;
};

// What the walkable surface is built from. Floor triangles and the tops of floor boxes are walkable;
// wall boxes are solid: the floor under them is removed before the agent radius erodes the edges.
struct NavGeometry {
    std::vector<Vector3> floorVertices;
    std::vector<int> floorIndices;  // three per triangle, either winding
    std::vector<NavBox> floorBoxes;
    std::vector<NavBox> wallBoxes;
};

struct NavBuildSettings {
    float agentRadius = 0.17f;
    float agentHeight = 1.0f;
    float agentMaxClimb = 0.1f;
    float agentMaxSlope = 45.0f;
    float cellSize = 0.0f;  // 0: radius / 3, so the erosion is exactly the radius
    float cellHeight = 0.05f;
    // Cells. A bar move rebuilds the tiles whose carved cells change, at a cost that grows with
    // the tile's area; smaller tiles mean more polygons and dearer path queries (and at 16 or 20
    // some shipped levels' humans no longer settle on their points).
    int tileSize = 24;
    int maxAgents = 512;
    float maxAgentRadius = 0.5f;
    Vector3 queryExtents{0.5f, 1.0f, 0.5f};  // half size of the box a point is snapped within
    int buildThreads = 0;                    // 0: hardware concurrency, at most 8
};

struct NavAgentParams {
    float radius = 0.17f;
    float height = 1.0f;
    float speed = 5.0f;
    float acceleration = 12.0f;
    bool separation = true;
    float separationWeight = 2.0f;
    // How far neighbours and walls are looked for (separation acts within it); 0: 5 × radius.
    float collisionQueryRange = 0.0f;
    bool avoidance = false;    // velocity-sampling obstacle avoidance (costly, jams packed formations)
    int avoidanceQuality = 1;  // 0 low … 3 high
    // Near the target switch separation and avoidance off and keep the move target, so the agent
    // comes to rest on the point instead of being pushed around it.
    bool settleAtTarget = true;
    float settleDistance = 0.5f;
};

enum class NavPathStatus { Complete, Partial, Invalid };

struct NavPath {
    NavPathStatus status = NavPathStatus::Invalid;
    std::vector<Vector3> corners;  // from the snapped start to the snapped end (or the nearest reachable point)
    bool complete() const { return status == NavPathStatus::Complete; }
};

using NavObstacleId = std::uint32_t;  // 0 = none
using NavAgentId = std::uint32_t;     // 0 = none

class NavWorld {
public:
    explicit NavWorld(NavBuildSettings settings = {});
    ~NavWorld();
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // --- surface ---
    // Builds the surface from geometry (kept for Rebuild). Obstacles and agents carry over.
    bool Build(const NavGeometry& geometry);
    // Builds again from the last geometry with the current settings and radius override.
    bool Rebuild();
    // When on, the surface is built with this radius instead of the settings' agentRadius. Takes
    // effect at the next Build/Rebuild.
    void SetRadiusOverride(bool on, float radius);
    float buildRadius() const;  // the radius the next build uses
    float builtRadius() const;  // the radius of the current surface (0 before the first build)
    // Disable drops the navigation mesh (the stored layers stay): agents freeze and leave the mesh,
    // queries fail. Enable rebuilds the mesh from the cache and puts the agents back on it.
    void Disable();
    void Enable();
    bool isEnabled() const;
    bool isBuilt() const;
    int polygonCount() const;

    // --- carving obstacles ---
    // Footprints are grown by the built agent radius (carving happens after erosion) unless
    // growByRadius is false. Changes are queued; every query and Update flushes them first.
    NavObstacleId AddObstacle(const NavBox& box, bool growByRadius = true);
    bool SetObstacle(NavObstacleId id, const NavBox& box);
    bool RemoveObstacle(NavObstacleId id);
    int obstacleCount() const;
    // Puts every queued change on the mesh now: the tiles whose carved cells changed are rebuilt.
    bool Flush();
    std::uint32_t meshVersion() const;  // increases whenever the mesh changed; polygon refs change with it

    // --- queries ---
    NavPath CalculatePath(Vector3 from, Vector3 to);
    bool HasCompletePath(Vector3 from, Vector3 to);
    // Nearest point of the surface within the query extents (or within maxDistance in x/z when > 0).
    bool SamplePosition(Vector3 point, Vector3& result, float maxDistance = 0.0f);
    // Label of the connected part of the surface that the point snaps to; 0 when off the surface.
    // Two points are connected exactly when CalculatePath between them is complete.
    int ConnectivityLabel(Vector3 point);
    bool AreConnected(Vector3 a, Vector3 b);
    // Labels of many points at once (one labelling per mesh version).
    std::vector<int> ConnectivityLabels(const std::vector<Vector3>& points);

    // --- agents ---
    NavAgentId AddAgent(Vector3 position, const NavAgentParams& params = {});
    bool RemoveAgent(NavAgentId id);
    bool HasAgent(NavAgentId id) const;
    int agentCount() const;
    bool SetAgentParams(NavAgentId id, const NavAgentParams& params);
    bool GoTo(NavAgentId id, Vector3 target);
    // Stop keeps the destination and brakes the agent; Resume lets it go on.
    void Stop(NavAgentId id);
    void Resume(NavAgentId id);
    bool hasDestination(NavAgentId id) const;
    bool isOnNavMesh(NavAgentId id) const;
    Vector3 position(NavAgentId id) const;
    Vector3 velocity(NavAgentId id) const;
    float distanceToDestination(NavAgentId id) const;  // straight line in x/z; 0 without destination
    bool Warp(NavAgentId id, Vector3 position);
    // Agents whose disc (radius in x/z) overlaps the box.
    std::vector<NavAgentId> AgentsInBox(const NavBox& box) const;
    // Warps every agent overlapping the box to the nearest walkable spot just outside it; returns
    // how many moved. Use before a bar sweeps over agents.
    int MoveAgentsOutOfBox(const NavBox& box);
    // Steps the crowd (flushes obstacle changes first). Does nothing while disabled.
    void Update(float dt);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
