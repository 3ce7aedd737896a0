#pragma once
// Physics-lite: colliders (box, sphere, capsule) that follow their object's transform, trigger
// enter/exit events checked once per fixed step, kinematic bodies, fixed joints, ray casts and
// overlap queries with layer masks. No dynamics: bodies move only when something moves their
// transform.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace engine {

class Runtime;
class PhysicsWorld;
class PhysicsBody;

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Ray {
    Vector3 origin;
    Vector3 direction{0, 0, 1};  // unit length
    Ray() = default;
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.Normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Ref<Collider> collider;
    Entity* entity() const;
};

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Layers are 0..31; a mask has bit (1 << layer) set for each layer it includes.
struct LayerSet {
    static constexpr int kEverything = ~0;
    static constexpr int kNothing = 0;
    // Named layers; the built-in names are 0 "Default", 1 "TransparentFX", 2 "Ignore Raycast",
    // 4 "Water", 5 "UI". Game code may name the others.
    static int NameToLayer(const std::string& name);  // -1 when unknown
    static constexpr int Of(int layer) { return (layer >= 0 && layer < 32) ? int(1u << layer) : 0; }
};

// A collider's shape in world space, taken once so an overlap test does not walk the transform
// hierarchy on every support call.
struct WorldShape {
    enum class Kind { Box, Sphere, Capsule } kind = Kind::Sphere;
    Mat4 m;         // box: the world matrix
    Vector3 c, h;        // box: local centre and half size; sphere: world centre (c)
    Vector3 a, b;        // capsule: the world segment
    float r = 0;         // sphere, capsule: the world radius
    Vector3 centre;      // a point inside, in world space; box: its world centre
    // Box whose world axes stay square to each other (no shear from a scaled, turned parent):
    // unit axes and half sizes along them, for the direct overlap tests.
    bool square = false;
    Vector3 u[3], e;
    Vector3 Support(Vector3 unitDir) const;
    // World-space axis-aligned box around the shape (the same as the collider's bounds()).
    Bounds bounds() const;
};

// Base of every collider. Position, rotation and lossy scale of the object's transform apply to
// `center` and the shape.
class Collider : public Component {
public:
    bool isTrigger = false;
    Vector3 center;

    // World-space axis-aligned box around the shape.
    virtual Bounds bounds() const = 0;
    // Nearest entry point of the ray within maxDistance; rays that start inside miss.
    virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const = 0;
    // The point of the shape farthest along a direction, in world space (used by overlap tests).
    virtual Vector3 Support(Vector3 direction) const = 0;
    // A point inside the shape, in world space.
    Vector3 worldCenter() const { return transform().ToWorld(center); }
    virtual WorldShape Shape() const = 0;
    // Direct tests for spheres, capsules and square boxes against each other; the general
    // support-function test (IntersectsBySupport) for the rest (two boxes, sheared boxes).
    static bool Intersects(const WorldShape& a, const WorldShape& b);
    static bool IntersectsBySupport(const WorldShape& a, const WorldShape& b);

    // The body the collider moves with: the PhysicsBody on this object or the nearest parent.
    PhysicsBody* attachedBody() const;

    // True when the two shapes overlap or touch.
    static bool Intersects(const Collider& a, const Collider& b);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    // A box around the shape that is cheaper to get than Shape(), possibly looser; false when
    // the shape has none.
    virtual bool LooseBounds(Bounds&) const { return false; }
    PhysicsWorld* m_World = nullptr;
};

class BoxShape : public Collider {
public:
    Vector3 size = Vector3::One();
    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Vector3 Support(Vector3 direction) const override;
    WorldShape Shape() const override;
};

class SphereShape : public Collider {
public:
    float radius = 0.5f;
    // World centre and radius (radius × the largest absolute axis of the lossy scale).
    float worldRadius() const;
    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Vector3 Support(Vector3 direction) const override;
    WorldShape Shape() const override;
};

class CapsuleShape : public Collider {
public:
    enum Direction { XAxis = 0, YAxis = 1, ZAxis = 2 };
    float radius = 0.5f;
    float height = 2.0f;  // end to end, including the caps
    int direction = YAxis;
    // World segment between the cap centres and the world radius: height scales with the scale
    // along `direction`, the radius with the larger of the other two axes.
    void WorldSegment(Vector3& a, Vector3& b, float& r) const;
    Bounds bounds() const override;
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
    Vector3 Support(Vector3 direction) const override;
    WorldShape Shape() const override;

private:
    bool LooseBounds(Bounds& out) const override;
};

// A body for trigger events. Kinematic or not, it is never simulated: position and rotation are
// the transform's. Trigger events need a PhysicsBody on at least one of the two objects.
class PhysicsBody : public Component {
public:
    bool movedByCode = false;
    bool hasGravity = true;  // kept for data round trips; no gravity is simulated
    Vector3 position() const { return transform().position(); }
    Quaternion rotation() const { return transform().rotation(); }
    void MovePosition(Vector3 p) { transform().set_position(p); }
    void MoveRotation(Quaternion q) { transform().set_rotation(q); }
};

// Holds the connected body at the pose it had relative to this object's body when connected;
// applied every fixed step. The connected body follows this one, except when the connected body
// is kinematic and this one is not: then this one follows.
class WeldJoint : public Component {
public:
    // Records the relative pose now. Needs a PhysicsBody on this object (one is added if missing).
    void SetWeldedTo(PhysicsBody* body);
    // Moves the follower to the recorded pose; the physics world calls it every fixed step.
    void Apply();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* m_World = nullptr;
    Ref<PhysicsBody> m_Connected;
    Vector3 m_RelPosition;
    Quaternion m_RelRotation;
};

// Trigger events: when a trigger and another collider (one of them with a PhysicsBody, their layers
// not ignoring each other) start to overlap, every component of each collider's object (and of
// its body's object, when the body sits on a parent) gets OnOverlapBegin(the other collider),
// the trigger's side first. A pair that stops overlapping, or whose collider is disabled or
// destroyed, ends; re-entering starts it again. Pairs are checked once per fixed step.
// Components that want to hear when an overlap ends also derive from this.
class ITriggerExitHandler {
public:
    virtual ~ITriggerExitHandler() = default;
    virtual void OnOverlapEnd(Collider& other) = 0;
};

// The per-runtime collider registry: `rt.Service<PhysicsWorld>()`.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Runtime& rt);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    bool queriesHitTriggers = true;  // QueryTriggerInteraction::UseGlobal means this

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                 int layerSet = LayerSet::kEverything,
                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) const;
    // Every hit, nearest first.
    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                       int layerSet = LayerSet::kEverything,
                                       QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) const;
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerSet = LayerSet::kEverything,
                                         QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) const;
    std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation = {},
                                      int layerSet = LayerSet::kEverything,
                                      QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) const;

    // Layer collision matrix for trigger pairs; every pair collides by default.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // One fixed step: joints, then trigger pairs (enter for new overlaps, exit for ended ones).
    // The runtime calls it in FramePhase::FixedStep; tests may call it directly.
    void Step();

    const std::vector<Collider*>& colliders() const { return m_Colliders; }
    size_t overlappingPairCount() const { return m_Pairs.size(); }
    // The overlapping pairs, each as (told first, told second).
    std::vector<std::pair<Collider*, Collider*>> overlappingPairs() const;

private:
    friend class Collider;
    friend class WeldJoint;
    void Add(Collider* c);
    void Remove(Collider* c);
    bool HitsTriggers(QueryTriggerInteraction q) const {
        return q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    }
    struct Pair {
        Ref<Collider> a, b;  // a is told first
    };
    static uint64_t Key(const Collider* a, const Collider* b);
    void EndPair(const Pair& p, bool notify);

    Runtime& m_Runtime;
    int m_Hook = 0;
    std::vector<Collider*> m_Colliders;
    std::vector<WeldJoint*> m_Joints;
    std::unordered_map<uint64_t, Pair> m_Pairs;
    std::vector<Pair> m_PendingExits;  // pairs ended by a disable, told at the next step
    std::array<uint32_t, 32> m_LayerMatrix;
    struct Scratch;  // per-step work arrays, kept to avoid reallocating every step
    std::unique_ptr<Scratch> m_Scratch;
};

// Static access to the current runtime's physics world.
struct Physics {
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);  // all but "Ignore Raycast"
    static constexpr int kAllLayers = ~0;
    static PhysicsWorld& world();
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                        int layerSet = kDefaultRaycastLayers,
                        QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return world().Raycast(ray, hit, maxDistance, layerSet, q);
    }
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int layerSet = kDefaultRaycastLayers,
                                              QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return world().RaycastAll(ray, maxDistance, layerSet, q);
    }
    static std::vector<Collider*> OverlapSphere(Vector3 c, float r, int layerSet = kAllLayers,
                                                QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return world().OverlapSphere(c, r, layerSet, q);
    }
    static std::vector<Collider*> OverlapBox(Vector3 c, Vector3 halfExtents, Quaternion o = {}, int layerSet = kAllLayers,
                                             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) {
        return world().OverlapBox(c, halfExtents, o, layerSet, q);
    }
    static void IgnoreLayerCollision(int a, int b, bool ignore = true) { world().IgnoreLayerCollision(a, b, ignore); }
};

}  // namespace engine
