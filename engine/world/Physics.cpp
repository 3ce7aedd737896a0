/*
 * Tracks the enabled colliders and weld joints of a runtime, reports trigger overlaps as they
 * begin and end, and answers ray and overlap queries. Components register themselves in OnEnable
 * and leave in OnDisable. Each fixed step moves welded bodies, takes a snapshot of the colliders,
 * finds candidate pairs through a grid of triggers and tests them with distance formulas or GJK.
 * The new pairs are then compared with the previous ones, and callbacks run last because they may
 * change the collider list. Queries walk that list and read live transforms, not the snapshot.
 */
#include "engine/world/Physics.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Runtime.h"

namespace engine {
namespace {

// ---- overlap test: GJK on the Minkowski difference of two support functions ----

struct Simplex {
    // p[0] is the newest point and only the first n are valid. The reduction steps below rely on
    // that order: the search has already passed the older points on its way to the origin, so only
    // regions touching p[0] need a look.
    Vector3 p[4];
    int n = 0;
};

// Reduces a segment to the part nearest the origin and sets the next search direction; true means
// the origin lies on it. The double cross product is perpendicular to ab and points at the origin:
// for a = (1, 1, 0) and b = (-1, 1, 0) it gives (0, -4, 0), straight down.
bool DoLine(Simplex& s, Vector3& d) {
    Vector3 a = s.p[0], b = s.p[1];
    Vector3 ab = b - a, ao = -a;
    if (Vector3::Dot(ab, ao) > 0) {
        d = Vector3::Cross(Vector3::Cross(ab, ao), ab);
        // The perpendicular vanishes when the origin is on the line. The limit grows with the
        // squared lengths, since d does too.
        if (d.SqrMagnitude() < 1e-12f * std::max(1.0f, ab.SqrMagnitude() * ao.SqrMagnitude())) return true;
    } else {
        // The origin lies behind a, so b can't help; keep a alone and head straight for the
        // origin.
        s.n = 1;
        d = ao;
    }
    return false;
}

// Looks for the origin outside edge ac, then outside edge ab, and finally above or below the face.
// Edge bc isn't tested, because a was found by searching from bc towards the origin.
bool DoTriangle(Simplex& s, Vector3& d) {
    Vector3 a = s.p[0], b = s.p[1], c = s.p[2];
    Vector3 ab = b - a, ac = c - a, ao = -a;
    Vector3 abc = Vector3::Cross(ab, ac);
    // Cross(abc, ac) lies in the triangle's plane and points away from b, so a positive product
    // puts the origin beyond edge ac.
    if (Vector3::Dot(Vector3::Cross(abc, ac), ao) > 0) {
        if (Vector3::Dot(ac, ao) > 0) {
            // The edge ac survives, so c takes the slot of the dropped b and a stays first.
            s.p[1] = c;
            s.n = 2;
            d = Vector3::Cross(Vector3::Cross(ac, ao), ac);
            return d.SqrMagnitude() < 1e-12f;
        }
        s.n = 2;
        // With n = 2 the remaining points are a and b, so this handles edge ab or a alone.
        return DoLine(s, d);
    }
    if (Vector3::Dot(Vector3::Cross(ab, abc), ao) > 0) {
        s.n = 2;
        return DoLine(s, d);
    }
    float side = Vector3::Dot(abc, ao);
    // The origin passed both edge tests, so being in the plane means being in the triangle. The
    // limit scales with the normal and the distance, as the product does.
    if (std::fabs(side) <= 1e-7f * abc.Magnitude() * std::max(1.0f, ao.Magnitude())) return true;  // in the triangle
    if (side > 0) {
        d = abc;
    } else {
        // Exchanging b and c reverses the winding, so the triangle's normal still matches the
        // search direction.
        s.p[1] = c;
        s.p[2] = b;
        d = -abc;
    }
    return false;
}

// Checks the three faces that share the newest point. The fourth needs no check, as the search
// left it towards the origin. If the origin is outside a face, that face becomes the new triangle;
// if it is inside all three, the shapes overlap.
bool DoTetrahedron(Simplex& s, Vector3& d) {
    Vector3 a = s.p[0], ao = -a;
    // Faces through the newest point; each normal points away from the vertex not on it.
    const int faces[3][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}};
    const int opposite[3] = {3, 1, 2};
    for (int f = 0; f < 3; ++f) {
        Vector3 p0 = s.p[faces[f][0]], p1 = s.p[faces[f][1]], p2 = s.p[faces[f][2]];
        Vector3 nrm = Vector3::Cross(p1 - p0, p2 - p0);
        // The vertex off the face is on the inner side, so a normal pointing at it is flipped.
        // This makes the test independent of the order of the points.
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

// Two convex shapes overlap when the set of differences between their points contains the origin.
// sa and sb return the farthest point in a direction, and the loop grows a simplex from those
// towards the origin. For unit spheres at x = 0 and x = 3, the first point is (-1, 0, 0);
// searching towards +x finds the same point, the product is -1, and the answer is false.
template <class SA, class SB>
bool Gjk(const SA& sa, const SB& sb, Vector3 d) {
    // Search directions can get tiny; shapes see them at unit length.
    auto support = [&](Vector3 dir) {
        dir = Unit(dir);
        return sa(dir) - sb(-dir);
    };
    // Coinciding centres give no direction to start with, and any non-zero one will do.
    if (d.SqrMagnitude() < 1e-12f) d = Vector3::Right();
    Simplex s;
    s.p[0] = support(d);
    s.n = 1;
    d = -s.p[0];
    for (int it = 0; it < 64; ++it) {
        if (d.SqrMagnitude() < 1e-14f) return true;  // origin on the simplex
        Vector3 a = support(d);
        // Strictly less, so shapes that just touch go on and can count as overlapping.
        if (Vector3::Dot(a, d) < 0) return false;  // the origin lies beyond the support plane
        // Shift the older points up so that the new one lands in p[0], where the reduction steps
        // expect it.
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
Vector3 BoxSupport(const Mat4& m, Vector3 c, Vector3 h, Vector3 dir) {
    Vector3 local;
    for (int i = 0; i < 3; ++i) {
        // dir projected on the matrix's column i; its sign alone picks the half of the box that
        // reaches farther along that axis. This also holds for scaled or skewed matrices.
        float v = m.at(0, i) * dir.x + m.at(1, i) * dir.y + m.at(2, i) * dir.z;
        local[i] = c[i] + (v >= 0 ? h[i] : -h[i]);
    }
    return m.MulPoint(local);
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Entry distance of a ray into a sphere; false when it misses or starts inside.
bool RaySphere(const Ray& ray, Vector3 c, float r, float& t) {
    // Solves the quadratic for a direction of unit length. From (0, 0, -5) along +z to a unit
    // sphere at the origin, b = -5, cc = 24 and disc = 1, so t = 5 - 1 = 4.
    Vector3 oc = ray.origin - c;
    float b = Vector3::Dot(oc, ray.direction);
    float cc = oc.SqrMagnitude() - r * r;
    if (cc < 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    // A negative t means the sphere lies behind the origin of the ray.
    return t >= 0;
}

Vector3 ClosestOnSegment(Vector3 a, Vector3 b, Vector3 p) {
    Vector3 ab = b - a;
    float l = ab.SqrMagnitude();
    // A segment shrunk to a point has no direction to divide by, and either end will do.
    if (l < 1e-12f) return a;
    float t = std::clamp(Vector3::Dot(p - a, ab) / l, 0.0f, 1.0f);
    return a + ab * t;
}

// ---- direct overlap tests ----

float SqDistPointSegment(Vector3 p, Vector3 a, Vector3 b) { return (p - ClosestOnSegment(a, b, p)).SqrMagnitude(); }

// Squared distance between two segments: closest parameters on each, clamped to the segments.
float SqDistSegmentSegment(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2) {
    constexpr float kTiny = 1e-12f;
    Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
    float s = 0, t = 0;
    // Both segments are points, so neither a nor e may be used as a divisor.
    if (a <= kTiny && e <= kTiny) return r.SqrMagnitude();
    if (a <= kTiny) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = Vector3::Dot(d1, r);
        if (e <= kTiny) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = Vector3::Dot(d1, d2), denom = a * e - b * b;
            // The nearest s on the two infinite lines, clamped to the first segment; t then
            // follows from s.
            s = denom > kTiny * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;  // parallel: any s
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                // t had to be clamped to an end of the second segment, so s is solved again for
                // that fixed end.
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).SqrMagnitude();
}

// Point in a square box's frame: offsets from the centre along its unit axes.
Vector3 InBox(const WorldShape& box, Vector3 p) {
    Vector3 d = p - box.centre;
    return {Vector3::Dot(d, box.u[0]), Vector3::Dot(d, box.u[1]), Vector3::Dot(d, box.u[2])};
}

// Only axes on which the point is beyond a face add to the distance: (3, 0, 0) against half
// extents of 1 gives 4, and a point inside gives 0.
float SqDistLocalPointBox(const WorldShape& box, Vector3 q) {
    float s = 0;
    for (int i = 0; i < 3; ++i) {
        float out = std::fabs(q[i]) - box.e[i];
        if (out > 0) s += out * out;
    }
    return s;
}

// Squared distance between a segment and a square box. Along the segment the squared distance
// is convex and quadratic between the parameters where the segment crosses a face plane, so the
// minimum is at one of those pieces' own minima.
float SqDistSegmentBox(const WorldShape& box, Vector3 a, Vector3 b) {
    // Work in the box's frame, where the faces are at plus and minus e and the point at parameter
    // t is p + v * t.
    Vector3 p = InBox(box, a), v = InBox(box, b) - p;
    auto at = [&](float t) { return SqDistLocalPointBox(box, p + v * t); };
    // Room for the two ends and at most two face crossings on each of three axes.
    float ts[8];
    int n = 0;
    ts[n++] = 0;
    ts[n++] = 1;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: there is no crossing and no divisor.
        if (v[i] == 0) continue;
        for (float side : {-box.e[i], box.e[i]}) {
            float t = (side - p[i]) / v[i];
            if (t > 0 && t < 1) ts[n++] = t;
        }
    }
    for (int i = 1; i < n; ++i)  // at most eight: insertion sort
        for (int k = i; k > 0 && ts[k] < ts[k - 1]; --k) std::swap(ts[k], ts[k - 1]);
    float best = std::min(at(0), at(1));
    for (int k = 0; k + 1 < n; ++k) {
        float lo = ts[k], hi = ts[k + 1];
        // Equal parameters, as when the segment crosses an edge, leave a piece with no length.
        if (!(hi > lo)) continue;
        // No face plane is crossed within a piece, so its midpoint shows which side of each face
        // the whole piece is on.
        float mid = 0.5f * (lo + hi), num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            float x = p[i] + v[i] * mid;
            float off;
            if (x > box.e[i]) off = p[i] - box.e[i];
            else if (x < -box.e[i]) off = p[i] + box.e[i];
            else continue;  // within the slab on this whole piece
            num += off * v[i];
            den += v[i] * v[i];
        }
        // The distance is a sum of (off + v * t) squared, smallest at t = -num / den; the clamp
        // keeps t where that formula holds. With den at zero no moving axis is outside, so the
        // distance is constant over the piece and its ends give it.
        if (den > 0) best = std::min(best, at(std::clamp(-num / den, lo, hi)));
    }
    return best;
}

// An upper bound on how far a shape extends from its centre, cheap because it only scales the
// rounding slack.
float Reach(const WorldShape& s) {
    switch (s.kind) {
        case WorldShape::Kind::Box: return s.e.x + s.e.y + s.e.z;
        case WorldShape::Kind::Sphere: return s.r;
        case WorldShape::Kind::Capsule: return s.r + 0.5f * (s.b - s.a).Magnitude();
    }
    return 0;
}

float MaxAbs(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Overlap of two shapes when one of the direct tests applies; `known` false otherwise. Touching
// counts, within the rounding of the shapes' coordinates, as in the general test.
bool DirectIntersects(const WorldShape& x, const WorldShape& y, bool& known) {
    using K = WorldShape::Kind;
    known = true;
    const WorldShape* a = &x;
    const WorldShape* b = &y;
    if (a->kind > b->kind) std::swap(a, b);  // order: box, sphere, capsule
    // A skewed or flattened box has no unit axes to measure along, and two boxes have no direct
    // test here; both cases go to GJK.
    if (a->kind == K::Box && (!a->square || b->kind == K::Box)) {
        known = false;
        return false;
    }
    // Rounding errors grow with the coordinates, so the slack does too. Two spheres of radius 1
    // near x = 500 sum to about 1002, which gives about 0.001.
    float slack = 8 * std::numeric_limits<float>::epsilon() *
                  (MaxAbs(a->centre) + MaxAbs(b->centre) + Reach(*a) + Reach(*b));
    float r = (a->kind == K::Box ? 0 : a->r) + b->r + slack;
    float d;
    if (a->kind == K::Box) d = b->kind == K::Sphere ? SqDistLocalPointBox(*a, InBox(*a, b->c)) : SqDistSegmentBox(*a, b->a, b->b);
    else if (a->kind == K::Sphere) d = b->kind == K::Sphere ? (a->c - b->c).SqrMagnitude() : SqDistPointSegment(a->c, b->a, b->b);
    else d = SqDistSegmentSegment(a->a, a->b, b->a, b->b);
    // The sphere or capsule radius is moved to this side, so the distance is measured to a bare
    // point or segment; comparing squares avoids a root.
    return d <= r * r;
}

bool LayerIn(int layerSet, int layer) { return (layerSet & LayerSet::Of(layer)) != 0; }

// Ray against an axis-aligned box [mn, mx]; entry distance (may be negative when inside).
bool RayAabb(Vector3 o, Vector3 d, Vector3 mn, Vector3 mx, float& tEnter, float& tExit, int& axis) {
    // The ray is inside the box between the last slab it enters and the first it leaves. axis
    // remembers that last entry, which is the face hit. For a box from -1 to 1 and a ray from x =
    // -3 along +x, tEnter is 2, tExit is 4 and axis is 0.
    tEnter = -kInfinity;
    tExit = kInfinity;
    axis = 0;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this slab: the ray is either outside it all the way or not limited by it,
        // and no division is needed.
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

// Built on first use. Layers without a name, such as 3, are left out, and NameToLayer returns -1
// for names it doesn't find.
std::map<int, std::string>& LayerNames() {
    static std::map<int, std::string> names{{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"},
                                            {4, "Water"}, {5, "UI"}};
    return names;
}

}  // namespace

// ---- LayerSet ----

int LayerSet::NameToLayer(const std::string& name) {
    for (auto& [l, n] : LayerNames())
        if (n == name) return l;
    return -1;
}

// ---- RaycastHit ----

Entity* RaycastHit::entity() const { return collider ? collider->entity() : nullptr; }

// ---- Collider ----

void Collider::OnEnable() {
    Runtime* rt = entity()->scene()->runtime();
    // Without a runtime the collider isn't registered, and OnDisable has nothing to undo.
    if (!rt) return;
    m_World = &rt->Service<PhysicsWorld>();
    m_World->Add(this);
}

void Collider::OnDisable() {
    // m_World is also null when the world was destroyed first, because its destructor clears the
    // pointer.
    if (m_World) m_World->Remove(this);
    m_World = nullptr;
}

PhysicsBody* Collider::attachedBody() const { return entity()->FindUpward<PhysicsBody>(); }

bool Collider::Intersects(const Collider& a, const Collider& b) { return Intersects(a.Shape(), b.Shape()); }

// Tries the exact distance formulas first and falls back to GJK only when they don't cover the two
// kinds of shape.
bool Collider::Intersects(const WorldShape& a, const WorldShape& b) {
    bool known;
    bool hit = DirectIntersects(a, b, known);
    return known ? hit : IntersectsBySupport(a, b);
}

bool Collider::IntersectsBySupport(const WorldShape& a, const WorldShape& b) {
    return Gjk([&](Vector3 d) { return a.Support(d); }, [&](Vector3 d) { return b.Support(d); }, b.centre - a.centre);
}

Vector3 WorldShape::Support(Vector3 dir) const {
    switch (kind) {
        case Kind::Box: return BoxSupport(m, c, h, dir);
        case Kind::Sphere: return c + Unit(dir) * r;
        case Kind::Capsule: {
            // The farthest point of a capsule is the farther end of its core segment, pushed out
            // by the radius.
            Vector3 core = Vector3::Dot(b - a, dir) > 0 ? b : a;
            return core + Unit(dir) * r;
        }
    }
    return centre;
}

Bounds WorldShape::bounds() const {
    switch (kind) {
        case Kind::Box: {
            Bounds b;
            b.center = centre;
            // Each world axis adds up the absolute reach of the box's three half axes. A cube with
            // half size 1 turned by 45 degrees about z reaches 0.707 + 0.707 = 1.414 along x and
            // y.
            for (int i = 0; i < 3; ++i)
                b.extents[i] = std::fabs(m.at(i, 0)) * h.x + std::fabs(m.at(i, 1)) * h.y + std::fabs(m.at(i, 2)) * h.z;
            return b;
        }
        case Kind::Sphere: return {c, {r, r, r}};
        case Kind::Capsule: {
            Vector3 mn{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
            Vector3 mx{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
            return {(mn + mx) * 0.5f, (mx - mn) * 0.5f + Vector3{r, r, r}};
        }
    }
    return {centre, {}};
}

WorldShape BoxShape::Shape() const {
    WorldShape s;
    s.kind = WorldShape::Kind::Box;
    s.m = transform().localToWorldMatrix();
    s.c = center;
    // A negative size describes the same box as a positive one.
    s.h = Abs(size) * 0.5f;
    s.centre = s.m.MulPoint(center);
    // Square when the matrix's axes are perpendicular and none is flattened to nothing.
    Vector3 col[3];
    float len[3];
    for (int i = 0; i < 3; ++i) {
        col[i] = {s.m.at(0, i), s.m.at(1, i), s.m.at(2, i)};
        len[i] = col[i].Magnitude();
    }
    // A flattened axis has no usable length to divide by below, so such a box is left to the
    // general test.
    s.square = len[0] > 1e-6f && len[1] > 1e-6f && len[2] > 1e-6f;
    for (int i = 0; i < 3 && s.square; ++i) {
        int j = (i + 1) % 3;
        // Compares the cosine of the angle with 1e-5 without dividing, so scale doesn't affect the
        // result. j pairs the axes as 0-1, 1-2 and 2-0.
        if (std::fabs(Vector3::Dot(col[i], col[j])) > 1e-5f * len[i] * len[j]) s.square = false;
    }
    if (s.square)
        for (int i = 0; i < 3; ++i) {
            s.u[i] = col[i] / len[i];
            // Half extents in world units: a local half size of 1 with an axis length of 3 gives
            // 3.
            s.e[i] = s.h[i] * len[i];
        }
    return s;
}

WorldShape SphereShape::Shape() const {
    WorldShape s;
    s.kind = WorldShape::Kind::Sphere;
    s.c = s.centre = worldCenter();
    s.r = worldRadius();
    return s;
}

WorldShape CapsuleShape::Shape() const {
    WorldShape s;
    s.kind = WorldShape::Kind::Capsule;
    WorldSegment(s.a, s.b, s.r);
    s.centre = worldCenter();
    return s;
}

// ---- BoxShape ----

Bounds BoxShape::bounds() const {
    Mat4 m = transform().localToWorldMatrix();
    Vector3 h = Abs(size) * 0.5f;
    Bounds b;
    b.center = m.MulPoint(center);
    for (int i = 0; i < 3; ++i)
        b.extents[i] = std::fabs(m.at(i, 0)) * h.x + std::fabs(m.at(i, 1)) * h.y + std::fabs(m.at(i, 2)) * h.z;
    return b;
}

Vector3 BoxShape::Support(Vector3 dir) const {
    return BoxSupport(transform().localToWorldMatrix(), center, Abs(size) * 0.5f, dir);
}

bool BoxShape::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    // In the box's local space the ray keeps its parameter, so t stays a world distance.
    Mat4 m = transform().localToWorldMatrix();
    Mat4 inv = m.Inverse();
    Vector3 o = inv.MulPoint(ray.origin), d = inv.MulVector(ray.direction);
    Vector3 h = Abs(size) * 0.5f;
    float t0, t1;
    int axis;
    if (!RayAabb(o, d, center - h, center + h, t0, t1, axis)) return false;
    // t0 is negative both for a box behind the ray and for a ray that starts inside, so neither
    // counts as a hit.
    if (t0 < 0 || t0 > maxDistance) return false;  // behind, inside or too far
    Vector3 nLocal;
    // The face entered looks back against the ray, so its normal has the opposite sign to the
    // direction on that axis.
    nLocal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    // Normals go through the inverse transpose so they stay perpendicular under scale.
    Vector3 n{inv.at(0, 0) * nLocal.x + inv.at(1, 0) * nLocal.y + inv.at(2, 0) * nLocal.z,
              inv.at(0, 1) * nLocal.x + inv.at(1, 1) * nLocal.y + inv.at(2, 1) * nLocal.z,
              inv.at(0, 2) * nLocal.x + inv.at(1, 2) * nLocal.y + inv.at(2, 2) * nLocal.z};
    hit.distance = t0;
    hit.point = ray.GetPoint(t0);
    hit.normal = n.Normalized();
    hit.collider = const_cast<BoxShape*>(this);
    return true;
}

// ---- SphereShape ----

float SphereShape::worldRadius() const {
    Vector3 s = Abs(transform().worldScale());
    // The largest axis scale is used for all directions, so the shape stays a sphere: radius 0.5
    // at scale (1, 2, 3) gives 1.5.
    return std::fabs(radius) * std::max({s.x, s.y, s.z});
}

Bounds SphereShape::bounds() const {
    float r = worldRadius();
    return {worldCenter(), {r, r, r}};
}

Vector3 SphereShape::Support(Vector3 dir) const { return worldCenter() + Unit(dir) * worldRadius(); }

bool SphereShape::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Vector3 c = worldCenter();
    float t;
    if (!RaySphere(ray, c, worldRadius(), t) || t > maxDistance) return false;
    hit.distance = t;
    hit.point = ray.GetPoint(t);
    hit.normal = (hit.point - c).Normalized();
    hit.collider = const_cast<SphereShape*>(this);
    return true;
}

// ---- CapsuleShape ----

void CapsuleShape::WorldSegment(Vector3& a, Vector3& b, float& r) const {
    // direction selects the local axis by index, and values outside 0 to 2 are taken as the
    // nearest valid one.
    int ax = std::clamp(direction, 0, 2);
    Vector3 s = Abs(transform().worldScale());
    float other = 0;
    for (int i = 0; i < 3; ++i)
        if (i != ax) other = std::max(other, s[i]);
    r = std::fabs(radius) * other;
    // The height includes both caps, so the core segment is shorter by a radius at each end:
    // height 2 and radius 0.5 leave half = 0.5. A height below the diameter leaves a plain sphere.
    float half = std::max(0.0f, std::fabs(height) * s[ax] * 0.5f - r);
    Vector3 axisLocal;
    axisLocal[ax] = 1;
    Vector3 dir = transform().rotation() * axisLocal;
    Vector3 c = worldCenter();
    a = c - dir * half;
    b = c + dir * half;
}

Bounds CapsuleShape::bounds() const {
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    Vector3 mn{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    Vector3 mx{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return {(mn + mx) * 0.5f, (mx - mn) * 0.5f + Vector3{r, r, r}};
}

bool CapsuleShape::LooseBounds(Bounds& out) const {
    // Reaches no farther from its centre than half its height or its radius, each scaled by the
    // axes they go with; a hair more covers rounding.
    int ax = std::clamp(direction, 0, 2);
    Vector3 s = Abs(transform().worldScale());
    float other = 0;
    for (int i = 0; i < 3; ++i)
        if (i != ax) other = std::max(other, s[i]);
    Vector3 c = worldCenter();
    // Half the core segment plus the radius equals the larger of these two values. The cube built
    // from it holds the capsule whichever way it points, so the rotation isn't needed.
    float reach = std::max(std::fabs(radius) * other, std::fabs(height) * s[ax] * 0.5f);
    reach += 1e-5f * (reach + MaxAbs(c));
    out = {c, {reach, reach, reach}};
    return true;
}

Vector3 CapsuleShape::Support(Vector3 dir) const {
    Vector3 a, b;
    float r;
    WorldSegment(a, b, r);
    Vector3 core = Vector3::Dot(b - a, dir) > 0 ? b : a;
    return core + Unit(dir) * r;
}

bool CapsuleShape::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    Vector3 pa, pb;
    float r;
    WorldSegment(pa, pb, r);
    if ((ray.origin - ClosestOnSegment(pa, pb, ray.origin)).SqrMagnitude() < r * r) return false;  // inside
    // First entry into the union of the body cylinder and the two end spheres.
    float best = kInfinity, t;
    // The origin is outside the whole capsule, so the smallest entry distance among the parts is
    // the entry into their union.
    if (RaySphere(ray, pa, r, t)) best = std::min(best, t);
    if (RaySphere(ray, pb, r, t)) best = std::min(best, t);
    Vector3 ba = pb - pa, oa = ray.origin - pa;
    float baba = ba.SqrMagnitude();
    if (baba > 1e-12f) {
        float bard = Vector3::Dot(ba, ray.direction), baoa = Vector3::Dot(ba, oa), rdoa = Vector3::Dot(ray.direction, oa);
        // The quadratic for the infinite cylinder around the axis, multiplied through by baba to
        // avoid dividing by the axis length.
        float qa = baba - bard * bard, qb = baba * rdoa - baoa * bard,
              qc = baba * oa.SqrMagnitude() - baoa * baoa - r * r * baba;
        float h = qb * qb - qa * qc;
        // qa nears zero when the ray runs along the axis; it can then enter only through an end
        // sphere.
        if (qa > 1e-9f * baba && h >= 0) {
            t = (-qb - std::sqrt(h)) / qa;
            // y is the hit's position along the axis, scaled so that 0 is at pa and baba at pb.
            // Hits beyond either end belong to the spheres.
            float y = baoa + t * bard;
            if (t >= 0 && y > 0 && y < baba) best = std::min(best, t);
        }
    }
    if (best > maxDistance) return false;
    hit.distance = best;
    hit.point = ray.GetPoint(best);
    hit.normal = (hit.point - ClosestOnSegment(pa, pb, hit.point)).Normalized();
    hit.collider = const_cast<CapsuleShape*>(this);
    return true;
}

// ---- WeldJoint ----

void WeldJoint::SetWeldedTo(PhysicsBody* body) {
    // Stores the other body's current pose in this body's frame, which Apply then maintains. With
    // this body at x = 1 and the other at x = 3, both unrotated, the offset is 2; moving this one
    // to x = 5 sends the other to x = 7. Passing null releases the joint.
    m_Connected = body;
    if (!body) return;
    PhysicsBody* own = entity()->Get<PhysicsBody>();
    if (!own) own = entity()->Add<PhysicsBody>();
    Quaternion q = own->rotation();
    m_RelPosition = q.Inverse() * (body->position() - own->position());
    m_RelRotation = q.Inverse() * body->rotation();
}

void WeldJoint::Apply() {
    PhysicsBody* other = m_Connected.get();
    PhysicsBody* own = entity()->Get<PhysicsBody>();
    if (!other || !own || !isActiveAndEnabled()) return;
    // The connected body follows, except when it alone is moved by code; then this one follows. If
    // both are moved by code, the connected body still follows.
    bool connectedFollows = !(other->movedByCode && !own->movedByCode);
    if (connectedFollows) {
        Quaternion q = own->rotation();
        other->MoveRotation(q * m_RelRotation);
        other->MovePosition(own->position() + q * m_RelPosition);
    } else {
        // Solves the stored relation backwards for this body's pose. The rotation comes first,
        // because the position offset has to be turned by it.
        Quaternion q = other->rotation() * m_RelRotation.Inverse();
        own->MoveRotation(q);
        own->MovePosition(other->position() - q * m_RelPosition);
    }
}

void WeldJoint::OnEnable() {
    Runtime* rt = entity()->scene()->runtime();
    if (!rt) return;
    m_World = &rt->Service<PhysicsWorld>();
    m_World->m_Joints.push_back(this);
}

void WeldJoint::OnDisable() {
    if (m_World) std::erase(m_World->m_Joints, this);
    m_World = nullptr;
}

// ---- PhysicsWorld ----

struct PhysicsWorld::Scratch {
    // One collider's data for a single step. It holds plain pointers, so it must not be used once
    // callbacks have run, as they may destroy what it points to.
    struct Entry {
        Collider* c;
        Entity* entity;
        WorldShape shape;  // taken once `exact`
        Vector3 mn, mx;    // the shape's bounds once `exact`, else a looser box around them
        PhysicsBody* body;
        bool bodyKnown, exact, trigger, finite;
    };
    std::vector<Entry> entries;
    // Lists of indices into entries, kept between steps so their memory is reused. big holds
    // triggers that cover too many cells; bucketStart, items and cursor make up the grid; stamp
    // prevents a pair from being tried twice.
    std::vector<uint32_t> triggers, big, stamp, bucketStart, items, cursor;
    std::vector<float> sizes;
};

PhysicsWorld::PhysicsWorld(Runtime& rt) : m_Runtime(rt) {
    // One word per layer and one bit per other layer; with every bit set, all layers meet until
    // told otherwise.
    m_LayerMatrix.fill(0xFFFFFFFFu);
    m_Hook = rt.AddHook(FramePhase::FixedStep, [this](float) { Step(); });
}

PhysicsWorld::~PhysicsWorld() {
    m_Runtime.RemoveHook(m_Hook);
    // Colliders may outlive the world, and a null pointer keeps their OnDisable from calling into
    // it.
    for (Collider* c : m_Colliders) c->m_World = nullptr;
    for (WeldJoint* j : m_Joints) j->m_World = nullptr;
}

void PhysicsWorld::Add(Collider* c) {
    // Adding twice has no effect. The list keeps registration order, which decides the order of
    // begin callbacks and settles ties in ray queries.
    if (std::find(m_Colliders.begin(), m_Colliders.end(), c) == m_Colliders.end()) m_Colliders.push_back(c);
}

void PhysicsWorld::Remove(Collider* c) {
    std::erase(m_Colliders, c);
    // End its pairs now so that re-enabling before the next step starts a new overlap.
    for (auto it = m_Pairs.begin(); it != m_Pairs.end();) {
        if (it->second.a.get() == c || it->second.b.get() == c) {
            // The end callback isn't sent here but by the next Step, along with the other exits.
            m_PendingExits.push_back(it->second);
            it = m_Pairs.erase(it);
        } else {
            ++it;
        }
    }
}

uint64_t PhysicsWorld::Key(const Collider* a, const Collider* b) {
    uint32_t ia = static_cast<uint32_t>(a->ObjectId()), ib = static_cast<uint32_t>(b->ObjectId());
    // With the smaller id in the high half, both orders give one key: ids 7 and 3 give (3 << 32) |
    // 7 either way round.
    if (ia > ib) std::swap(ia, ib);
    return (uint64_t(ia) << 32) | ib;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) {
        // Both layers' words are changed together, which lets GetIgnoreLayerCollision look at only
        // one of them.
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
// Sends OnOverlapBegin / OnOverlapEnd to every component of `receiver`'s object (and of its
// body's object when the body sits on a parent), telling it about `other`. Callbacks may destroy
// or disable anything, so liveness is checked before each call.
void Notify(const Ref<Collider>& receiver, const Ref<Collider>& other, bool enter) {
    if (!receiver || !other) return;
    // A copy of weak references, because a callback may add or remove components while the loop
    // runs.
    std::vector<Ref<Component>> comps;
    for (auto& c : receiver->entity()->components()) comps.emplace_back(c.get());
    if (PhysicsBody* body = receiver->attachedBody(); body && body->entity() != receiver->entity())
        for (auto& c : body->entity()->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
        Component* c = r.get();
        if (!c || !other || !receiver) continue;
        // A begin goes to each component, while an end reaches only those that implement
        // ITriggerExitHandler.
        if (enter) c->OnOverlapBegin(*other);
        else if (auto* h = dynamic_cast<ITriggerExitHandler*>(c)) h->OnOverlapEnd(*other);
    }
}
}  // namespace

void PhysicsWorld::EndPair(const Pair& p, bool notify) {
    if (!notify) return;
    Notify(p.a, p.b, false);
    Notify(p.b, p.a, false);
}

namespace {
constexpr int64_t kMaxCells = 64;  // a box over more cells tries every trigger instead
constexpr size_t kFewTriggers = 4;  // this few are quicker to try one by one than to look up
// Keeps cell indices well inside the range of int, so the casts in CellRange are defined.
constexpr float kMaxCellIndex = 1e8f;

// The mask works as a remainder because the bucket count is a power of two. Different cells can
// share a bucket, which only adds candidates that the box test then rejects.
uint32_t CellHash(int x, int y, int z, uint32_t mask) {
    return ((uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (uint32_t(z) * 83492791u)) & mask;
}

bool Finite(Vector3 a, Vector3 b) {
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z) && std::isfinite(b.x) && std::isfinite(b.y) &&
           std::isfinite(b.z);
}

// The cells a box covers; false when they are too many or lie too far out.
bool CellRange(Vector3 mn, Vector3 mx, float inv, int lo[3], int hi[3]) {
    int64_t span = 1;
    for (int k = 0; k < 3; ++k) {
        // floor rather than a cast, so -0.5 falls in cell -1 and not in cell 0. With cells of size
        // 2, a box from 1 to 5 covers cells 0 to 2.
        float a = std::floor(mn[k] * inv), b = std::floor(mx[k] * inv);
        if (std::fabs(a) > kMaxCellIndex || std::fabs(b) > kMaxCellIndex) return false;
        lo[k] = int(a);
        hi[k] = int(b);
        span *= int64_t(hi[k]) - lo[k] + 1;
    }
    return span <= kMaxCells;
}

template <class F>
void ForCells(const int lo[3], const int hi[3], F&& f) {
    for (int x = lo[0]; x <= hi[0]; ++x)
        for (int y = lo[1]; y <= hi[1]; ++y)
            for (int z = lo[2]; z <= hi[2]; ++z) f(x, y, z);
}

bool BoxesMeet(Vector3 amn, Vector3 amx, Vector3 bmn, Vector3 bmx) {
    // Boxes that only touch count as meeting, in line with the exact tests.
    return !(amn.x > bmx.x || bmn.x > amx.x || amn.y > bmx.y || bmn.y > amx.y || amn.z > bmx.z || bmn.z > amx.z);
}

bool AncestorOrSelf(const Entity* a, const Entity* of) {
    for (; of; of = of->parent())
        if (of == a) return true;
    return false;
}
}  // namespace

// Builds the set of overlapping pairs afresh and compares it with m_Pairs: keys only in the new
// set begin, keys only in the old one end.
void PhysicsWorld::Step() {
    // Joints first, so triggers see the followers where they will be.
    for (size_t i = 0; i < m_Joints.size(); ++i) m_Joints[i]->Apply();

    if (!m_Scratch) m_Scratch = std::make_unique<Scratch>();
    Scratch& w = *m_Scratch;
    using Entry = Scratch::Entry;
    auto& entries = w.entries;
    entries.clear();
    w.triggers.clear();
    w.big.clear();
    w.sizes.clear();
    auto exact = [](Entry& e) {
        e.shape = e.c->Shape();
        Bounds b = e.shape.bounds();
        e.mn = b.Min();
        e.mx = b.Max();
        e.exact = true;
        e.finite = Finite(e.mn, e.mx);  // a broken transform overlaps nothing
    };
    for (Collider* c : m_Colliders) {
        Entry& e = entries.emplace_back();
        e.c = c;
        e.entity = c->entity();
        e.body = nullptr;
        e.bodyKnown = false;
        e.trigger = c->isTrigger;
        // Only triggers are sure to need their exact shape; the rest start from a cheaper box.
        Bounds loose;
        // The exact shape is then worked out only if the loose box meets a trigger, which spares
        // most of the work for colliders far from any.
        if (!e.trigger && c->LooseBounds(loose) && Finite(loose.Min(), loose.Max())) {
            e.mn = loose.Min();
            e.mx = loose.Max();
            e.exact = false;
            e.finite = true;
        } else {
            exact(e);
        }
        // The entry stays in the list, so indices still follow registration order, but it takes no
        // part in the grid or the pairs.
        if (!e.finite) continue;
        if (e.trigger) w.triggers.push_back(uint32_t(entries.size() - 1));
        w.sizes.push_back(std::max({e.mx.x - e.mn.x, e.mx.y - e.mn.y, e.mx.z - e.mn.z}));
    }

    // Broad phase: the triggers in a hashed uniform grid with cells about as large as the
    // typical collider; every collider looks up the triggers in the cells its box covers (a
    // handful of triggers are tried one by one). Only pairs with a trigger matter.
    std::unordered_map<uint64_t, Pair> now;
    std::vector<std::pair<std::pair<size_t, size_t>, Pair>> entered;
    // Without triggers, now stays empty and every pair from the last step ends.
    if (!w.triggers.empty()) {
        int64_t cells = 0;
        int lo[3], hi[3];
        bool grid = w.triggers.size() > kFewTriggers;
        uint32_t mask = 0;
        float inv = 0;
        if (grid) {
            // The median side length, found without a full sort, so one huge floor doesn't inflate
            // the cells: sides of 1, 1, 2, 2 and 50 give cells of size 2. The lower limit below
            // prevents a division by zero.
            auto mid = w.sizes.begin() + w.sizes.size() / 2;
            std::nth_element(w.sizes.begin(), mid, w.sizes.end());
            inv = 1.0f / std::max(*mid, 1e-3f);
            for (uint32_t t : w.triggers) {
                const Entry& e = entries[t];
                if (CellRange(e.mn, e.mx, inv, lo, hi)) ForCells(lo, hi, [&](int, int, int) { ++cells; });
                else w.big.push_back(t);
            }
            // Grows to a power of two at least twice the number of filled cells, which keeps
            // buckets short: 20 cells give 64 buckets.
            uint32_t buckets = 16;
            while (buckets < 2 * cells) buckets *= 2;
            mask = buckets - 1;
            w.bucketStart.assign(buckets + 1, 0);
            w.items.resize(size_t(cells));
            // A counting sort into one flat array. The first pass counts the entries of each
            // bucket one slot ahead, the sums turn counts into start positions, and the second
            // pass writes the triggers. Counts of 2, 0 and 3 become starts 0, 2, 2 and 5.
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 1) {
                    for (uint32_t b = 0; b < buckets; ++b) w.bucketStart[b + 1] += w.bucketStart[b];
                    // The write positions are a copy, because the lookup below still needs the
                    // starts unchanged.
                    w.cursor.assign(w.bucketStart.begin(), w.bucketStart.end() - 1);
                }
                for (uint32_t t : w.triggers) {
                    const Entry& e = entries[t];
                    // Must skip exactly the triggers that went into big above, since items has
                    // room only for the cells counted there.
                    if (!CellRange(e.mn, e.mx, inv, lo, hi)) continue;
                    ForCells(lo, hi, [&](int x, int y, int z) {
                        uint32_t b = CellHash(x, y, z, mask);
                        if (pass == 0) ++w.bucketStart[b + 1];
                        else w.items[w.cursor[b]++] = t;
                    });
                }
            }
        }
        w.stamp.assign(entries.size(), 0);

        auto body = [](Entry& e) {
            // The search up the parents runs at most once per collider and step, and only for
            // those that get this far.
            if (!e.bodyKnown) {
                e.body = e.c->attachedBody();
                e.bodyKnown = true;
            }
            return e.body;
        };
        // Trigger t against collider i; two triggers meet once, from the later one.
        auto consider = [&](size_t t, size_t i) {
            Entry& et = entries[t];
            Entry& ei = entries[i];
            // Two triggers find each other from both sides, and dropping t > i keeps one of the
            // two visits.
            if (t == i || (ei.trigger && t > i) || !ei.finite) return;
            if (!BoxesMeet(et.mn, et.mx, ei.mn, ei.mx)) return;
            if (GetIgnoreLayerCollision(et.entity->layer, ei.entity->layer) || et.entity == ei.entity) return;
            if (!ei.exact) {
                // The loose box met the trigger, so now the real shape is taken. It stays in the
                // entry for later triggers, and its tighter bounds may already rule out this one.
                exact(ei);
                if (!ei.finite || !BoxesMeet(et.mn, et.mx, ei.mn, ei.mx)) return;
            }
            // A pair needs a body on either side and not the same one on both; the collider's
            // body can only be the trigger's when it sits at or under the trigger's body.
            PhysicsBody* bt = body(et);
            if (bt ? AncestorOrSelf(bt->entity(), ei.entity) && body(ei) == bt : !body(ei)) return;
            if (!Collider::Intersects(et.shape, ei.shape)) return;
            // The trigger (or, for two triggers, the earlier registered one) is told first.
            Pair p{et.c, ei.c};
            uint64_t k = Key(et.c, ei.c);
            now.emplace(k, p);
            // Pairs that also overlapped in the last step are kept in now but cause no new
            // callback.
            if (!m_Pairs.count(k)) entered.push_back({{t, i}, p});
        };
        for (size_t i = 0; i < entries.size(); ++i) {
            if (!entries[i].finite) continue;
            // A trigger shows up once for each shared cell or colliding bucket. The stamp lets
            // each collider try it once, and marks start at 1 because 0 means not yet visited.
            uint32_t mark = uint32_t(i) + 1;
            auto visit = [&](uint32_t t) {
                if (w.stamp[t] == mark) return;
                w.stamp[t] = mark;
                consider(t, i);
            };
            // Without a grid, or for a box over too many cells, every trigger is tried, including
            // those in big.
            if (!grid || !CellRange(entries[i].mn, entries[i].mx, inv, lo, hi)) {
                for (uint32_t t : w.triggers) visit(t);
                continue;
            }
            ForCells(lo, hi, [&](int x, int y, int z) {
                uint32_t b = CellHash(x, y, z, mask);
                for (uint32_t k = w.bucketStart[b]; k < w.bucketStart[b + 1]; ++k) visit(w.items[k]);
            });
            // Large triggers aren't in any bucket, so colliders that use the grid have to try them
            // separately.
            for (uint32_t t : w.big) visit(t);
        }
    }

    // Exits left by Remove since the last step go first. They are moved out so that callbacks
    // below can add new ones for the next step.
    std::vector<Pair> exits = std::move(m_PendingExits);
    m_PendingExits.clear();
    std::vector<std::pair<uint64_t, Pair>> ended;
    for (auto& [k, p] : m_Pairs)
        if (!now.count(k)) ended.push_back({k, p});
    // The map has no defined order, so sorting by key gives the callbacks one that depends only on
    // the object ids.
    std::sort(ended.begin(), ended.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& e : ended) exits.push_back(e.second);
    // Begins follow the trigger's place in the registration order, then the collider's.
    std::sort(entered.begin(), entered.end(), [](auto& x, auto& y) { return x.first < y.first; });
    // Stored before any callback runs, so a Remove made by a callback finds the new pairs and ends
    // them properly.
    m_Pairs = std::move(now);

    for (auto& p : exits) EndPair(p, true);
    for (auto& [order, p] : entered) {
        // An earlier callback may have ended this overlap already (disabled or destroyed).
        if (!m_Pairs.count(Key(p.a.get(), p.b.get()))) continue;
        Notify(p.a, p.b, true);
        Notify(p.b, p.a, true);
    }
}

std::vector<std::pair<Collider*, Collider*>> PhysicsWorld::overlappingPairs() const {
    std::vector<std::pair<Collider*, Collider*>> out;
    // The order of the result is that of the hash map, so callers shouldn't rely on it.
    for (auto& [k, p] : m_Pairs) out.emplace_back(p.a.get(), p.b.get());
    return out;
}

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerSet,
                           QueryTriggerInteraction q) const {
    bool any = false;
    float best = maxDistance;
    bool triggers = HitsTriggers(q);
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerSet, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        Bounds b = c->bounds();
        float t0, t1;
        int axis;
        // A cheap test of the bounding box first. t0 may be negative when the ray starts within
        // the bounds but outside the shape, so only t1 decides whether the box is behind.
        if (!RayAabb(ray.origin, ray.direction, b.Min(), b.Max(), t0, t1, axis) || t0 > best || t1 < 0) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, best)) {
            // any lets a first hit at exactly maxDistance count. After that only a strictly nearer
            // hit wins, so of equal ones the collider registered first is kept, and hit stays
            // untouched when nothing is found.
            if (!any || h.distance < best) {
                hit = h;
                best = h.distance;
                any = true;
            }
        }
    }
    return any;
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Ray& ray, float maxDistance, int layerSet,
                                                 QueryTriggerInteraction q) const {
    std::vector<RaycastHit> out;
    bool triggers = HitsTriggers(q);
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerSet, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, maxDistance)) out.push_back(h);
    }
    // Each collider gives at most one hit, and hits at equal distances stay in registration order.
    std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerSet,
                                                   QueryTriggerInteraction q) const {
    std::vector<Collider*> out;
    bool triggers = HitsTriggers(q);
    auto sphere = [&](Vector3 d) { return center + Unit(d) * radius; };
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerSet, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        Bounds b = c->bounds();
        Vector3 mn = b.Min(), mx = b.Max();
        // Skips the costlier GJK test when the sphere's box and the collider's bounds are apart; a
        // mere touch still goes on to it.
        if (center.x + radius < mn.x || center.x - radius > mx.x || center.y + radius < mn.y ||
            center.y - radius > mx.y || center.z + radius < mn.z || center.z - radius > mx.z)
            continue;
        if (Gjk([&](Vector3 d) { return c->Support(d); }, sphere, center - c->worldCenter())) out.push_back(c);
    }
    return out;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion orientation,
                                                int layerSet, QueryTriggerInteraction q) const {
    std::vector<Collider*> out;
    bool triggers = HitsTriggers(q);
    // The matrix holds only position and rotation; the size goes in as h, so BoxSupport works in
    // unscaled local units.
    Mat4 m = Mat4::TRS(center, orientation, Vector3::One());
    Vector3 h = Abs(halfExtents);
    auto box = [&](Vector3 d) { return BoxSupport(m, Vector3::Zero(), h, d); };
    for (Collider* c : m_Colliders) {
        if (!LayerIn(layerSet, c->entity()->layer) || (c->isTrigger && !triggers)) continue;
        if (Gjk([&](Vector3 d) { return c->Support(d); }, box, center - c->worldCenter())) out.push_back(c);
    }
    return out;
}

PhysicsWorld& Physics::world() { return Runtime::Get().Service<PhysicsWorld>(); }

}  // namespace engine
