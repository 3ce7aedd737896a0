#include "engine/world/Physics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Runtime.h"

namespace engine {
namespace {

constexpr float kEps = 1e-6f;

// ---- overlap test: GJK on the Minkowski difference of two support functions ----

struct Simplex {
    Vector3 p[4];
    int n = 0;
};

bool DoLine(Simplex& s, Vector3& d) {
    Vector3 a = s.p[0], b = s.p[1];
    Vector3 ab = b - a, ao = -a;
    if (Vector3::Dot(ab, ao) > 0) {
        d = Vector3::Cross(Vector3::Cross(ab, ao), ab);
        if (d.SqrMagnitude() < 1e-12f * std::max(1.0f, ab.SqrMagnitude() * ao.SqrMagnitude())) return true;
    } else {
        s.n = 1;
        d = ao;
    }
    return false;
}

bool DoTriangle(Simplex& s, Vector3& d) {
    Vector3 a = s.p[0], b = s.p[1], c = s.p[2];
    Vector3 ab = b - a, ac = c - a, ao = -a;
    Vector3 abc = Vector3::Cross(ab, ac);
    if (Vector3::Dot(Vector3::Cross(abc, ac), ao) > 0) {
        if (Vector3::Dot(ac, ao) > 0) {
            s.p[1] = c;
            s.n = 2;
            d = Vector3::Cross(Vector3::Cross(ac, ao), ac);
            return d.SqrMagnitude() < 1e-12f;
        }
        s.n = 2;
        return DoLine(s, d);
    }
    if (Vector3::Dot(Vector3::Cross(ab, abc), ao) > 0) {
        s.n = 2;
        return DoLine(s, d);
    }
    float side = Vector3::Dot(abc, ao);
    if (std::fabs(side) <= 1e-7f * abc.Magnitude() * std::max(1.0f, ao.Magnitude())) return true;  // in the triangle
    if (side > 0) {
        d = abc;
    } else {
        s.p[1] = c;
        s.p[2] = b;
        d = -abc;
    }
    return false;
}

bool DoTetrahedron(Simplex& s, Vector3& d) {
    Vector3 a = s.p[0], ao = -a;
    // Faces through the newest point; each normal points away from the vertex not on it.
    const int faces[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}};
    const int opposite[3] = {3, 1, 2};
    for (int f = 0; f < 3; ++f) {
        Vector3 p0 = s.p[faces[f][0]], p1 = s.p[faces[f][1]], p2 = s.p[faces[f][2]];
        Vector3 nrm = Vector3::Cross(p1 - p0, p2 - p0);
        if (Vector3::Dot(nrm, s.p[opposite[f]] - p0) > 0) nrm = -nrm;
        if (Vector3::Dot(nrm, ao) > 0) {
            s.p[0] = p0;
            s.p[1] = p1;
            s.p[2] = p2;
            s.n = 3;
            return DoTriangle(s, d);
        }
    }
    return true;
}

// Unit vector at any length (Vector3::Normalized gives zero below 1e-5, too coarse here).
Vector3 Unit(Vector3 v) {
    float m = v.Magnitude();
    return m > 0 ? v / m : Vector3{};
}

template <class SA, class SB>
bool Gjk(const SA& sa, const SB& sb, Vector3 d) {
    // Search directions can get tiny; shapes see them at unit length.
    auto support = [&](Vector3 dir) {
        dir = Unit(dir);
        return sa(dir) - sb(-dir);
    };
    if (d.SqrMagnitude() < 1e-12f) d = Vector3::Right();
    Simplex s;
    s.p[0] = support(d);
    s.n = 1;
    d = -s.p[0];
    for (int it = 0; it < 64; ++it) {
        if (d.SqrMagnitude() < 1e-14f) return true;  // origin on the simplex
        Vector3 a = support(d);
        if (Vector3::Dot(a, d) < 0) return false;  // the origin lies beyond the support plane
        for (int i = s.n; i > 0; --i) s.p[i] = s.p[i - 1];
        s.p[0] = a;
        ++s.n;
        bool inside = false;
        if (s.n == 2) inside = DoLine(s, d);
        else if (s.n == 3) inside = DoTriangle(s, d);
        else inside = DoTetrahedron(s, d);
        if (inside) return true;
    }
    return true;  // no separating plane found: touching within rounding
}

// Support of an oriented box given by its world matrix and local centre / half size.
Vector3 BoxSupport(const Matrix4x4& m, Vector3 c, Vector3 h, Vector3 dir) {
    Vector3 local;
    for (int i = 0; i < 3; ++i) {
        float v = m.at(0, i) * dir.x + m.at(1, i) * dir.y + m.at(2, i) * dir.z;
        local[i] = c[i] + (v >= 0 ? h[i] : -h[i]);
    }
    return m.MultiplyPoint(local);
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Entry distance of a ray into a sphere; false when it misses or starts inside.
bool RaySphere(const Ray& ray, Vector3 c, float r, float& t) {
    Vector3 oc = ray.origin - c;
    float b = Vector3::Dot(oc, ray.direction);
    float cc = oc.SqrMagnitude() - r * r;
    if (cc < 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return t >= 0;
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    Vector3 ab = b - a;
    float l = ab.SqrMagnitude();
    if (l < 1e-12f) return a;
    float t = std::clamp(Vector3::Dot(p - a, ab) / l, 0.0f, 1.0f);
    return a + ab * t;
}

bool LayerIn(int layerMask, int layer) { return (layerMask & LayerMask::Of(layer)) != 0; }

// Ray against an axis-aligned box [mn, mx]; entry distance (may be negative when inside).
bool RayAabb(Vector3 o, Vector3 d, Vector3 mn, Vector3 mx, float& tEnter, float& tExit, int& axis) {
    tEnter = -kInfinity;
    tExit = kInfinity;
    axis = 0;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < mn[i] || o[i] > mx[i]) return false;
            continue;
        }
        float inv = 1.0f / d[i];
        float t0 = (mn[i] - o[i]) * inv, t1 = (mx[i] - o[i]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > tEnter) {
            tEnter = t0;
            axis = i;
        }
        tExit = std::min(tExit, t1);
        if (tEnter > tExit) return false;
    }
    return true;
}

std::map<int, std::string>& LayerNames() {
    static std::map<int, std::string> names{{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"},
                                            {4, "Water"}, {5, "UI"}};
    return names;
}

}  // namespace

// ---- LayerMask ----

void LayerMask::SetLayerName(int layer, const std::string& name) {
    if (layer < 0 || layer > 31) return;
    if (name.empty()) LayerNames().erase(layer);
    else LayerNames()[layer] = name;
}

std::string LayerMask::LayerToName(int layer) {
    auto it = LayerNames().find(layer);
    return it == LayerNames().end() ? std::string() : it->second;
}

int LayerMask::NameToLayer(const std::string& name) {
    for (auto& [l, n] : LayerNames())
        if (n == name) return l;
    return -1;
}

int LayerMask::GetMask(std::initializer_list<const char*> names) {
    int m = 0;
    for (const char* n : names) m |= Of(NameToLayer(n));
    return m;
}

// ---- RaycastHit ----

Entity* RaycastHit::entity() const { return collider ? collider->entity() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

// ---- Collider ----

void Collider::OnEnable() {
    Runtime* rt = entity()->scene()->runtime();
    if (!rt) return;
    m_World = &rt->Service<PhysicsWorld>();
    m_World->Add(this);
}

void Collider::OnDisable() {
    if (m_World) m_World->Remove(this);
    m_World = nullptr;
}

Rigidbody* Collider::attachedRigidbody() const { return entity()->GetComponentInParent<Rigidbody>(); }

bool Collider::Intersects(const Collider& a, const Collider& b) { return Intersects(a.Shape(), b.Shape()); }

bool Collider::Intersects(const WorldShape& a, const WorldShape& b) {
    return Gjk([&](Vector3 d) { return a.Support(d); }, [&](Vector3 d) { return b.Support(d); }, b.centre - a.centre);
}

Vector3 WorldShape::Support(Vector3 dir) const {
    switch (kind) {
        case Kind::Box: return BoxSupport(m, c, h, dir);
        case Kind::Sphere: return c + Unit(dir) * r;
        case Kind::Capsule: {
            Vector3 core = Vector3::Dot(b - a, dir) > 0 ? b : a;
            return core + Unit(dir) * r;
        }
    }
    return centre;
}

WorldShape BoxCollider::Shape() const {
    WorldShape s;
    s.kind = WorldShape::Kind::Box;
    s.m = transform().localToWorldMatrix();
    s.c = center;
    s.h = Abs(size) * 0.5f;
    s.centre = s.m.MultiplyPoint(center);
    return s;
}

WorldShape SphereCollider::Shape() const {
    WorldShape s;
    s.kind = WorldShape::Kind::Sphere;
    s.c = s.centre = worldCenter();
    s.r = worldRadius();
    return s;
}

WorldShape CapsuleCollider::Shape() const {
    WorldShape s;
    s.kind = WorldShape::Kind::Capsule;
    WorldSegment(s.a, s.b, s.r);
    s.centre = worldCenter();
    return s;
}

// ---- BoxCollider ----

Bounds BoxCollider::bounds() const {
    Matrix4x4 m = transform().localToWorldMatrix();
    Vector3 h = Abs(size) * 0.5f;
    Bounds b;
    b.center = m.MultiplyPoint(center);
    for (int i = 0; i < 3; ++i)
        b.extents[i] = std::fabs(m.at(i, 0)) * h.x + std::fabs(m.at(i, 1)) * h.y + std::fabs(m.at(i, 2)) * h.z;
    return b;
}

Vector3 BoxCollider::Support(Vector3 dir) const {
    return BoxSupport(transform().localToWorldMatrix(), center, Abs(size) * 0.5f, dir);
}

bool BoxCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    // In the box's local space the ray keeps its parameter, so t stays a world distance.
    Matrix4x4 m = transform().localToWorldMatrix();
    Matrix4x4 inv = m.Inverse();
    Vector3 o = inv.MultiplyPoint(ray.origin), d = inv.MultiplyVector(ray.direction);
    Vector3 h = Abs(size) * 0.5f;
    float t0, t1;
    int axis;
    if (!RayAabb(o, d, center - h, center + h, t0, t1, axis)) return false;
    if (t0 < 0 || t0 > maxDistance) return false;  // behind, inside or too far
    Vector3 nLocal;
    nLocal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    // Normals go through the inverse transpose so they stay perpendicular under scale.
    Vector3 n{inv.at(0, 0) * nLocal.x + inv.at(1, 0) * nLocal.y + inv.at(2, 0) * nLocal.z,
              inv.at(0, 1) * nLocal.x + inv.at(1, 1) * nLocal.y + inv.at(2, 1) * nLocal.z,
              inv.at(0, 2) * nLocal.x + inv.at(1, 2) * nLocal.y + inv.at(2, 2) * nLocal.z};
    hit.distance = t0;
    hit.point = ray.GetPoint(t0);
    hit.normal = n.Normalized();
    hit.collider = const_cast<BoxCollider*>(this);
    return true;
}

// ---- SphereCollider ----

float SphereCollider::worldRadius() const {
    Vector3 s = Abs(transform().lossyScale());
    return std::fabs(radius) * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::bounds() const {
    float r = worldRadius();
    return {worldCenter(), {r, r, r}};
}

Vector3 SphereCollider::Support(Vector3 dir) const { return worldCenter() + Unit(dir) * worldRadius(); }

bool SphereCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Vector3 c = worldCenter();
    float t;
    if (!RaySphere(ray, c, worldRadius(), t) || t > maxDistance) return false;
    hit.distance = t;
    hit.point = ray.GetPoint(t);
    hit.normal = (hit.point - c).Normalized();
    hit.collider = const_cast<SphereCollider*>(this);
    return true;
}

// ---- CapsuleCollider ----

void CapsuleCollider::WorldSegment(Vector3& a, Vector3& b, float& r) const {
    int ax = std::clamp(direction, 0, 2);
    Vector3 s = Abs(transform().lossyScale());
    float other = 0;
    for (int i = 0; i < 3; ++i)
        if (i != ax) other = std::max(other, s[i]);
    r = std::fabs(radius) * other;
    float half = std::max(0.0f, std::fabs(height) * s[ax] * 0.5f - r);
    Vector3 axisLocal;
    axisLocal[ax] = 1;
    Vector3 dir = transform().rotation() * axisLocal;
    Vector3 c = worldCenter();
    a = c - dir * half;
    b = c + dir * half;
}

Bounds CapsuleCollider::bounds() const {
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    Vector3 mn{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    Vector3 mx{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return {(mn + mx) * 0.5f, (mx - mn) * 0.5f + Vector3{r, r, r}};
}

Vector3 CapsuleCollider::Support(Vector3 dir) const {
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    Vector3 core = Vector3::Dot(b - a, dir) > 0 ? b : a;
    return core + Unit(dir) * r;
}

bool CapsuleCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Vector3 pa, pb;
    float r;
    WorldSegment(pa, pb, r);
    if ((ray.origin - ClosestOnSegment(pa, pb, ray.origin)).SqrMagnitude() < r * r) return false;  // inside
    // First entry into the union of the body cylinder and the two end spheres.
    float best = kInfinity, t;
    if (RaySphere(ray, pa, r, t)) best = std::min(best, t);
    if (RaySphere(ray, pb, r, t)) best = std::min(best, t);
    Vector3 ba = pb - pa, oa = ray.origin - pa;
    float baba = ba.SqrMagnitude();
    if (baba > 1e-12f) {
        float bard = Vector3::Dot(ba, ray.direction), baoa = Vector3::Dot(ba, oa), rdoa = Vector3::Dot(ray.direction, oa);
        float qa = baba - bard * bard, qb = baba * rdoa - baoa * bard,
              qc = baba * oa.SqrMagnitude() - baoa * baoa - r * r * baba;
        float h = qb * qb - qa * qc;
        if (qa > 1e-9f * baba && h >= 0) {
            t = (-qb - std::sqrt(h)) / qa;
            float y = baoa + t * bard;
            if (t >= 0 && y > 0 && y < baba) best = std::min(best, t);
        }
    }
    if (best > maxDistance) return false;
    hit.distance = best;
    hit.point = ray.GetPoint(best);
    hit.normal = (hit.point - ClosestOnSegment(pa, pb, hit.point)).Normalized();
    hit.collider = const_cast<CapsuleCollider*>(this);
    return true;
}

// ---- FixedJoint ----

void FixedJoint::set_connectedBody(Rigidbody* body) {
    m_Connected = body;
    if (!body) return;
    Rigidbody* own = entity()->GetComponent<Rigidbody>();
    if (!own) own = entity()->AddComponent<Rigidbody>();
    Quaternion q = own->rotation();
    m_RelPosition = q.Inverse() * (body->position() - own->position());
    m_RelRotation = q.Inverse() * body->rotation();
}

void FixedJoint::Apply() {
    Rigidbody* other = m_Connected.get();
    Rigidbody* own = entity()->GetComponent<Rigidbody>();
    if (!other || !own || !isActiveAndEnabled()) return;
    bool connectedFollows = !(other->isKinematic && !own->isKinematic);
    if (connectedFollows) {
        Quaternion q = own->rotation();
        other->MoveRotation(q * m_RelRotation);
        other->MovePosition(own->position() + q * m_RelPosition);
    } else {
        Quaternion q = other->rotation() * m_RelRotation.Inverse();
        own->MoveRotation(q);
        own->MovePosition(other->position() - q * m_RelPosition);
    }
}

void FixedJoint::OnEnable() {
    Runtime* rt = entity()->scene()->runtime();
    if (!rt) return;
    m_World = &rt->Service<PhysicsWorld>();
    m_World->m_Joints.push_back(this);
}

void FixedJoint::OnDisable() {
    if (m_World) std::erase(m_World->m_Joints, this);
    m_World = nullptr;
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(Runtime& rt) : m_Runtime(rt) {
    m_LayerMatrix.fill(0xFFFFFFFFu);
    m_Hook = rt.AddHook(FramePhase::FixedStep, [this](float) { Step(); });
}

PhysicsWorld::~PhysicsWorld() {
    m_Runtime.RemoveHook(m_Hook);
    for (Collider* c : m_Colliders) c->m_World = nullptr;
    for (FixedJoint* j : m_Joints) j->m_World = nullptr;
}

void PhysicsWorld::Add(Collider* c) {
    if (std::find(m_Colliders.begin(), m_Colliders.end(), c) == m_Colliders.end()) m_Colliders.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
    std::erase(m_Colliders, c);
    // End its pairs now so that re-enabling before the next step starts a new overlap.
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        if (it->second.a.get() == c || it->second.b.get() == c) {
            m_PendingExits.push_back(it->second);
            it = m_Pairs.erase(it);
        } else {
            ++it;
        }
    }
}

uint64_t PhysicsWorld::Key(const Collider* a, const Collider* b) {
    uint32_t ia = static_cast<uint32_t>(a->GetInstanceID()), ib = static_cast<uint32_t>(b->GetInstanceID());
    if (ia > ib) std::swap(ia, ib);
    return (uint64_t(ia) << 32) | ib;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) {
        m_LayerMatrix[a] &= ~(1u << b);
        m_LayerMatrix[b] &= ~(1u << a);
    } else {
        m_LayerMatrix[a] |= 1u << b;
        m_LayerMatrix[b] |= 1u << a;
    }
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return (m_LayerMatrix[a] & (1u << b)) == 0;
}

namespace {
// Sends OnTriggerEnter / OnTriggerExit to every component of `receiver`'s object (and of its
// body's object when the body sits on a parent), telling it about `other`. Callbacks may destroy
// or disable anything, so liveness is checked before each call.
void Notify(const Ref<Collider>& receiver, const Ref<Collider>& other, bool enter) {
    if (!receiver || !other) return;
    std::vector<Ref<Component>> comps;
    for (auto& c : receiver->entity()->components()) comps.emplace_back(c.get());
    if (Rigidbody* body = receiver->attachedRigidbody(); body && body->entity() != receiver->entity())
        for (auto& c : body->entity()->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || !other || !receiver) continue;
        if (enter) c->OnTriggerEnter(*other);
        else if (auto* h = dynamic_cast<ITriggerExitHandler*>(c)) h->OnTriggerExit(*other);
    }
}
}  // namespace

void PhysicsWorld::EndPair(const Pair& p, bool notify) {
    if (!notify) return;
    Notify(p.a, p.b, false);
    Notify(p.b, p.a, false);
}

void PhysicsWorld::Step() {
    // Joints first, so triggers see the followers where they will be.
    for (size_t i = 0; i < m_Joints.size(); ++i) m_Joints[i]->Apply();

    // Broad phase: sweep the world boxes along x.
    struct Entry {
        Collider* c;
        Bounds b;
        Rigidbody* body;
        size_t order;
        WorldShape shape;
    };
    std::vector<Entry> entries;
    entries.reserve(m_Colliders.size());
    for (size_t i = 0; i < m_Colliders.size(); ++i) {
        Collider* c = m_Colliders[i];
        entries.push_back({c, c->bounds(), c->attachedRigidbody(), i, c->Shape()});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return x.b.Min().x < y.b.Min().x; });

    std::unordered_map<uint64_t, Pair> now;
    std::vector<std::pair<std::pair<size_t, size_t>, Pair>> entered;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& ei = entries[i];
        float maxX = ei.b.Max().x;
        for (size_t j = i + 1; j < entries.size() && entries[j].b.Min().x <= maxX; ++j) {
            const Entry& ej = entries[j];
            if (!ei.c->isTrigger && !ej.c->isTrigger) continue;
            if (!ei.body && !ej.body) continue;
            if (ei.c->entity() == ej.c->entity() || (ei.body && ei.body == ej.body)) continue;
            if (GetIgnoreLayerCollision(ei.c->entity()->layer, ej.c->entity()->layer)) continue;
            Vector3 amn = ei.b.Min(), amx = ei.b.Max(), bmn = ej.b.Min(), bmx = ej.b.Max();
            if (amn.y > bmx.y || bmn.y > amx.y || amn.z > bmx.z || bmn.z > amx.z) continue;
            if (!Collider::Intersects(ei.shape, ej.shape)) continue;
            // The trigger (or, for two triggers, the earlier registered one) is told first.
            bool iFirst = ei.c->isTrigger && (!ej.c->isTrigger || ei.order < ej.order);
            const Entry& first = iFirst ? ei : ej;
            const Entry& second = iFirst ? ej : ei;
            Pair p{first.c, second.c};
            uint64_t k = Key(ei.c, ej.c);
            now.emplace(k, p);
            if (!m_Pairs.count(k)) entered.push_back({{first.order, second.order}, p});
        }
    }

    std::vector<Pair> exits = std::move(m_PendingExits);
    m_PendingExits.clear();
    std::vector<std::pair<uint64_t, Pair>> ended;
    for (auto& [k, p] : m_Pairs)
        if (!now.count(k)) ended.push_back({k, p});
    std::sort(ended.begin(), ended.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& e : ended) exits.push_back(e.second);
    std::sort(entered.begin(), entered.end(), [](auto& x, auto& y) { return x.first < y.first; });
    m_Pairs = std::move(now);

    for (auto& p : exits) EndPair(p, true);
    for (auto& [order, p] : entered) {
        // An earlier callback may have ended this overlap already (disabled or destroyed).
        if (!m_Pairs.count(Key(p.a.get(), p.b.get()))) continue;
        Notify(p.a, p.b, true);
        Notify(p.b, p.a, true);
    }
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                           QueryTriggerInteraction q) const {
    bool any = false;
    float best = maxDistance;
    bool triggers = HitsTriggers(q);
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerMask, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        Bounds b = c->bounds();
        float t0, t1;
        int axis;
        if (!RayAabb(ray.origin, ray.direction, b.Min(), b.Max(), t0, t1, axis) || t0 > best || t1 < 0) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, best)) {
            if (!any || h.distance < best) {
                hit = h;
                best = h.distance;
                any = true;
            }
        }
    }
    return any;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                                 QueryTriggerInteraction q) const {
    std::vector<RaycastHit> out;
    bool triggers = HitsTriggers(q);
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerMask, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, maxDistance)) out.push_back(h);
    }
    std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask,
                                                   QueryTriggerInteraction q) const {
    std::vector<Collider*> out;
    bool triggers = HitsTriggers(q);
    auto sphere = [&](Vector3 d) { return center + Unit(d) * radius; };
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerMask, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        Bounds b = c->bounds();
        Vector3 mn = b.Min(), mx = b.Max();
        if (center.x + radius < mn.x || center.x - radius > mx.x || center.y + radius < mn.y ||
            center.y - radius > mx.y || center.z + radius < mn.z || center.z - radius > mx.z)
            continue;
        if (Gjk([&](Vector3 d) { return c->Support(d); }, sphere, center - c->worldCenter())) out.push_back(c);
    }
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                                int layerMask, QueryTriggerInteraction q) const {
    std::vector<Collider*> out;
    bool triggers = HitsTriggers(q);
    Matrix4x4 m = Matrix4x4::TRS(center, orientation, Vector3::One());
    Vector3 h = Abs(halfExtents);
    auto box = [&](Vector3 d) { return BoxSupport(m, Vector3::Zero(), h, d); };
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerMask, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        if (Gjk([&](Vector3 d) { return c->Support(d); }, box, center - c->worldCenter())) out.push_back(c);
    }
    return out;
}

PhysicsWorld& Physics::world() { return Runtime::Get().Service<PhysicsWorld>(); }

}  // namespace engine
