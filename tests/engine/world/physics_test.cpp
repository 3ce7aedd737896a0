/*
 * Tests the physics world in fixed steps: trigger enter and exit calls, ray casts, overlap
 * queries, welded bodies and the pair search behind them. In the event tests, Make builds an
 * object with a collider, an optional body and a TriggerLog, Steps runs the simulation, and the
 * shared log shows who was told what and in which order. The geometry tests compare
 * Collider::Intersects with independent answers: closed formulas, separating axes, sampled
 * distances or the general support test. Random cases use fixed seeds, and those too close to
 * touching are skipped, because rounding could settle them either way.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Runtime.h"
#include "engine/world/Physics.h"

using namespace engine;

namespace {

// Records trigger enters and exits as "<own object>+<other object>" / "<own>-<other>".
struct TriggerLog : Component, ITriggerExitHandler {
    // The test's vector, shared by all loggers of a fixture, so one list shows the order of calls
    // across objects.
    std::vector<std::string>* log = nullptr;
    explicit TriggerLog(std::vector<std::string>* l) : log(l) {}
    void OnOverlapBegin(Collider& other) override { log->push_back(entity()->name() + "+" + other.entity()->name()); }
    void OnOverlapEnd(Collider& other) override { log->push_back(entity()->name() + "-" + other.entity()->name()); }
};

struct PhysicsFixture : ::testing::Test {
    Runtime rt{std::make_unique<ManualClock>()};
    Scene& scene = rt.scene();
    std::vector<std::string> log;

    PhysicsFixture() { rt.Step(0); }  // the first frame has no time, hence no fixed step
    // Each frame is given exactly one fixed step of time, so n frames mean n physics steps.
    void Steps(int n = 1) {
        for (int i = 0; i < n; ++i) rt.Step(rt.fixedStepSeconds);
    }
    // Builds the object with its collider, body and logger. With active false it is created
    // inactive, so the collider takes no part until the test calls SetActive. The body is marked
    // movedByCode because the tests place objects through their transforms.
    template <class C>
    C* Make(const std::string& name, Vector3 pos, bool trigger = false, bool body = false, bool active = true) {
        Entity* go = active ? scene.CreateObject(name) : scene.CreateInactive(name);
        go->transform().set_position(pos);
        auto* c = go->Add<C>();
        c->isTrigger = trigger;
        if (body) go->Add<PhysicsBody>()->movedByCode = true;
        go->Add<TriggerLog>(&log);
        return c;
    }
};

TEST_F(PhysicsFixture, TriggerActivatedOnTopOfColliderFiresOnceAndAgainAfterReentry) {
    auto* human = Make<CapsuleShape>("human", {0, 0, 0}, false, true);
    auto* sensor = Make<BoxShape>("sensor", {0.3f, 0, 0}, true, false, /*active*/ false);
    Steps(3);
    EXPECT_TRUE(log.empty());

    sensor->entity()->SetActive(true);
    // Five steps with the overlap unchanged: a world that reported each step anew would log ten
    // entries instead of two.
    Steps(5);
    // Both sides hear it, the trigger's object first, exactly once while the overlap lasts.
    EXPECT_EQ(log, (std::vector<std::string>{"sensor+human", "human+sensor"}));

    log.clear();
    // A jump far away in one go must end the pair just as a gradual exit would, with the trigger's
    // object told first again.
    human->transform().set_position({5, 0, 0});
    Steps(2);
    EXPECT_EQ(log, (std::vector<std::string>{"sensor-human", "human-sensor"}));

    log.clear();
    human->transform().set_position({0.2f, 0.1f, 0});
    Steps(2);
    EXPECT_EQ(log, (std::vector<std::string>{"sensor+human", "human+sensor"}));
}

TEST_F(PhysicsFixture, ColliderActivatedInsideTriggerFires) {
    // The reverse of the case above: here the trigger waits with the body and the plain collider
    // appears inside it without one.
    Make<SphereShape>("sensor", {0, 0, 0}, true, true);
    auto* key = Make<BoxShape>("key", {0, 0, 0}, false, false, false);
    Steps();
    key->entity()->SetActive(true);
    Steps();
    EXPECT_EQ(log, (std::vector<std::string>{"sensor+key", "key+sensor"}));
}

TEST_F(PhysicsFixture, DisableAndEnableBetweenStepsStartsANewOverlap) {
    auto* sensor = Make<SphereShape>("sensor", {0, 0, 0}, true, true);
    Make<SphereShape>("other", {0.5f, 0, 0});
    Steps();
    ASSERT_EQ(log.size(), 2u);
    log.clear();
    // No step runs between these two calls, so comparing overlaps before and after would show no
    // change. The toggle still has to end the old pair and begin a new one, with both exits ahead
    // of both enters.
    sensor->set_enabled(false);
    sensor->set_enabled(true);
    Steps();
    EXPECT_EQ(log, (std::vector<std::string>{"sensor-other", "other-sensor", "sensor+other", "other+sensor"}));
}

TEST_F(PhysicsFixture, DestroyedPartnerEndsThePairWithoutCallingIntoIt) {
    Make<SphereShape>("sensor", {0, 0, 0}, true, true);
    auto* other = Make<SphereShape>("other", {0.5f, 0, 0});
    Steps();
    log.clear();
    scene.Destroy(other->entity());
    Steps(2);
    // The surviving sensor gets no exit call either: the pair is dropped silently, and the count
    // below shows that it is gone.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(rt.Service<PhysicsWorld>().overlappingPairCount(), 0u);
}

TEST_F(PhysicsFixture, TriggerNeedsABodyAndRespectsLayerMatrix) {
    Make<BoxShape>("a", {0, 0, 0}, true);
    Make<BoxShape>("b", {0.5f, 0, 0});
    Steps();
    EXPECT_TRUE(log.empty()) << "no physicsBody on either object";

    // c brings the body that was missing, but sits on a layer that ignores layer 0. Only a is a
    // trigger, so once the layers meet again the pair a and c is reported, while b and c overlap
    // in silence.
    auto* c = Make<BoxShape>("c", {0.4f, 0, 0}, false, true);
    c->entity()->layer = 9;
    Physics::IgnoreLayerCollision(0, 9);
    Steps();
    EXPECT_TRUE(log.empty());
    Physics::IgnoreLayerCollision(0, 9, false);
    Steps();
    EXPECT_EQ(log, (std::vector<std::string>{"a+c", "c+a"}));
}

TEST_F(PhysicsFixture, TwoPlainCollidersNeverTrigger) {
    // Both have bodies and overlap, so the missing trigger flag is the one thing that keeps the
    // log empty.
    Make<BoxShape>("a", {0, 0, 0}, false, true);
    Make<BoxShape>("b", {0.5f, 0, 0}, false, true);
    Steps();
    EXPECT_TRUE(log.empty());
}

TEST_F(PhysicsFixture, CallbackThatDestroysItsOwnObjectIsSafe) {
    struct Killer : Component {
        int hits = 0;
        void OnOverlapBegin(Collider&) override {
            ++hits;
            // The object goes away in the middle of the event round, while the world is still
            // handling its pair.
            entity()->scene()->DestroyImmediate(entity());
        }
    };
    Make<SphereShape>("sensor", {0, 0, 0}, true, true);
    auto* a = Make<SphereShape>("a", {0.2f, 0, 0});
    // Ref turns empty when its target is destroyed. A raw pointer could not be tested after the
    // steps.
    Ref<Killer> k = a->entity()->Add<Killer>();
    Steps(3);
    EXPECT_FALSE(k);
    EXPECT_EQ(rt.Service<PhysicsWorld>().overlappingPairCount(), 0u);
}

// ---- ray casts ----

TEST_F(PhysicsFixture, RaycastReturnsNearestWithinMaskAndDistance) {
    auto* near = Make<BoxShape>("near", {0, 0, 5});
    auto* far = Make<SphereShape>("far", {0, 0, 10});
    far->entity()->layer = 8;
    auto* trig = Make<BoxShape>("trig", {0, 0, 2}, true);

    // Along this ray the trigger's face is at 2 - 0.5 = 1.5, the near box's at 4.5 and the
    // sphere's front at 9.5. Mask and trigger setting decide which of them comes first.
    Ray ray({0, 0, 0}, {0, 0, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, LayerSet::kEverything, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider.get(), near);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

    ASSERT_TRUE(Physics::Raycast(ray, hit, 100));  // triggers hit by default
    EXPECT_EQ(hit.collider.get(), trig);

    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, LayerSet::Of(8)));
    EXPECT_EQ(hit.collider.get(), far);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);

    // The sphere begins at 9.5, so a reach of 9.4 falls just short.
    EXPECT_FALSE(Physics::Raycast(ray, hit, 9.4f, LayerSet::Of(8)));
    EXPECT_FALSE(Physics::Raycast(ray, hit, 100, LayerSet::Of(3)));
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, -1}), hit, 100));

    // The objects were made in the order near, far, trig, so this result shows sorting by distance
    // rather than by creation.
    auto all = Physics::RaycastAll(ray, 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider.get(), trig);
    EXPECT_EQ(all[1].collider.get(), near);
    EXPECT_EQ(all[2].collider.get(), far);

    near->entity()->SetActive(false);
    ASSERT_TRUE(Physics::Raycast(ray, hit, 100, LayerSet::kEverything, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider.get(), far);
}

TEST_F(PhysicsFixture, DefaultRaycastLayersSkipIgnoreRaycast) {
    auto* b = Make<BoxShape>("b", {0, 0, 5});
    b->entity()->layer = LayerSet::NameToLayer("Ignore Raycast");
    RaycastHit hit;
    // Without a mask argument the ray skips this layer; the next call names all layers and finds
    // the same box.
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, kInfinity, Physics::kAllLayers));
}

TEST_F(PhysicsFixture, RotatedScaledAndParentedBoxIsHitOnItsTrueSurface) {
    // A 1×1×1 box scaled 4 along its local x, turned 90° about y: it now spans 4 along world z.
    Entity* parent = scene.CreateObject("parent");
    parent->transform().set_position({10, 0, 0});
    parent->transform().SetScale({2, 2, 2});
    Entity* go = scene.CreateObject("box", parent);
    // Scales multiply down the hierarchy: 2·2 = 4 along x and 2·0.5 = 1 along y and z.
    go->transform().SetScale({2, 0.5f, 0.5f});
    go->transform().SetAngles({0, 90, 0});
    auto* box = go->Add<BoxShape>();
    box->center = {0.25f, 0, 0};  // local x → world −z after the turn, times scale 4: −1
    // World extents: z in [-1-2, -1+2] = [-3, 1], x in [9.5, 10.5], y in [-0.5, 0.5].

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({10, 0, -20}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.point.z, -3, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
    // Looking along x, the box ends at z = 1. A ray at 0.9 still meets its side, and the one at
    // 1.1 below misses.
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0.9f}, {1, 0, 0}), hit));
    EXPECT_NEAR(hit.point.x, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 1.1f}, {1, 0, 0}), hit)) << "beyond the box's end";
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0.6f, 0}, {1, 0, 0}), hit)) << "above the box";

    // After a quarter turn the box still lies along the world axes, so its world bounds fit it
    // exactly and the x extent is half of 1.
    Bounds b = box->bounds();
    EXPECT_NEAR(b.Min().z, -3, 1e-3f);
    EXPECT_NEAR(b.Max().z, 1, 1e-3f);
    EXPECT_NEAR(b.extents.x, 0.5f, 1e-3f);

    // A 45° turn: the corner faces the ray.
    Entity* d = scene.CreateObject("diamond");
    d->transform().set_position({0, 0, 20});
    d->transform().SetWorldAngles({0, 45, 0});
    d->Add<BoxShape>()->size = {2, 2, 2};
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 10}, {0, 0, 1}), hit));
    // Half the diagonal of a 2×2 square is √2, so the corner sits that far in front of the centre.
    EXPECT_NEAR(hit.point.z, 20 - std::sqrt(2.0f), 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 0, 10}, {0, 0, 1}), hit));
    // The face slopes at 45°, so moving the ray 0.5 sideways sets the hit back by the same 0.5.
    EXPECT_NEAR(hit.point.z, 20 - std::sqrt(2.0f) + 0.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(hit.normal.z, -std::sqrt(0.5f), 1e-3f);
}

TEST_F(PhysicsFixture, CapsuleAndSphereRaysHitBodyAndCaps) {
    auto* cap = Make<CapsuleShape>("cap", {0, 0, 0});
    cap->radius = 0.5f;
    cap->height = 3;  // cap centres at y = ±1
    cap->transform().SetScale({2, 1, 1});  // radius follows the largest other axis: 1
    RaycastHit hit;
    // At scale 2 the radius is 1 while the height stays 3, so the cap centres move in to y = ±0.5.
    // This ray meets the side at the very end of the straight part.
    ASSERT_TRUE(Physics::Raycast(Ray({-5, 0.5f, 0}, {1, 0, 0}), hit));
    EXPECT_NEAR(hit.point.x, -1, 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Ray({0, 10, 0}, {0, -1, 0}), hit));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f) << "height 3 along y, caps included";
    // Ray parallel to the axis, off centre, hits the top cap's sphere.
    ASSERT_TRUE(Physics::Raycast(Ray({0.6f, 10, 0}, {0, -1, 0}), hit));
    // The top cap's centre is at 1.5 - 1 = 0.5. At 0.6 off the axis a sphere of radius 1 rises √(1
    // - 0.36) = 0.8 above its centre, which gives 1.3.
    EXPECT_NEAR(hit.point.y, 1.5f - 1 + 0.8f, 1e-3f);
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {1, 0, 0}), hit)) << "starts inside";

    auto* s = Make<SphereShape>("s", {0, 0, 10});
    s->transform().SetScale({1, 3, 1});
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 100, LayerSet::kEverything));
    EXPECT_EQ(hit.collider.get(), s);
    // A sphere stays round under uneven scale and takes the largest factor: 0.5·3 = 1.5, so the
    // hit is at 10 - 1.5.
    EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
}

// ---- overlap: shape tests against analytic distances ----

TEST_F(PhysicsFixture, ShapeOverlapMatchesAnalyticDistances) {
    // The fixed seed makes a failing i repeat with the same shapes on the next run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2, 2), ur(0.2f, 1.0f);
    auto* a = Make<SphereShape>("a", {0, 0, 0});
    auto* box = Make<BoxShape>("box", {0, 0, 0});
    auto* cap = Make<CapsuleShape>("cap", {0, 0, 0});
    cap->direction = CapsuleShape::XAxis;
    int checked = 0;
    for (int i = 0; i < 3000; ++i) {
        Vector3 p{u(rng), u(rng), u(rng)};
        a->transform().set_position(p);
        a->radius = ur(rng);
        // sphere vs axis-aligned box of size (1.5, 1, 0.8)
        box->size = {1.5f, 1, 0.8f};
        Vector3 h = box->size * 0.5f;
        // Clamping each coordinate gives the box point nearest the sphere's centre. A centre
        // inside the box is its own nearest point, so dBox becomes minus the radius and counts as
        // overlap.
        Vector3 q{std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
        float dBox = (p - q).Magnitude() - a->radius;
        if (std::fabs(dBox) > 1e-3f) {
            EXPECT_EQ(Collider::Intersects(*a, *box), dBox < 0) << i;
            ++checked;
        }
        // sphere vs capsule along x, cap centres at ±0.5, radius 0.5
        Vector3 c{std::clamp(p.x, -0.5f, 0.5f), 0, 0};
        float dCap = (p - c).Magnitude() - a->radius - 0.5f;
        if (std::fabs(dCap) > 1e-3f) {
            EXPECT_EQ(Collider::Intersects(*a, *cap), dCap < 0) << i << " " << p.x << "," << p.y << "," << p.z << " r" << a->radius << " d" << dCap;
            EXPECT_EQ(Collider::Intersects(*cap, *a), dCap < 0) << i;
        }
    }
    // Makes sure that skipping near touches has not emptied the test.
    EXPECT_GT(checked, 2000);

    // Box vs box, one turned 45°: separated along x exactly where the corner reaches.
    auto* b2 = Make<BoxShape>("b2", {0, 0, 0});
    box->size = Vector3::One();
    b2->transform().SetWorldAngles({0, 45, 0});
    // The first box reaches 0.5 and the turned one's corner √0.5 = 0.707, so they touch at 1.207.
    // A hundredth to either side must flip the answer.
    b2->transform().set_position({0.5f + std::sqrt(0.5f) + 0.01f, 0, 0});
    EXPECT_FALSE(Collider::Intersects(*box, *b2));
    b2->transform().set_position({0.5f + std::sqrt(0.5f) - 0.01f, 0, 0});
    EXPECT_TRUE(Collider::Intersects(*box, *b2));
    // With equal centres there is no direction from one shape to the other, a special case for a
    // search that starts from it.
    b2->transform().set_position({0, 0, 0});
    EXPECT_TRUE(Collider::Intersects(*box, *b2)) << "same centre";
}

TEST_F(PhysicsFixture, OverlapQueriesFilterByLayerAndTrigger) {
    auto* a = Make<SphereShape>("a", {0, 0, 0});
    auto* b = Make<BoxShape>("b", {3, 0, 0}, true);
    b->entity()->layer = 4;
    // The sphere ends at x = 0.5 and the box begins at 2.5, so both lie 1.0 from the query centre.
    // A radius of 1.2 reaches both and 0.9 reaches neither.
    auto got = Physics::OverlapSphere({1.5f, 0, 0}, 1.2f);
    EXPECT_EQ(got, (std::vector<Collider*>{a, b}));
    got = Physics::OverlapSphere({1.5f, 0, 0}, 0.9f);
    EXPECT_TRUE(got.empty());
    // b is the one collider on layer 4 and it is a trigger, so mask and trigger setting together
    // leave nothing.
    got = Physics::OverlapSphere({1.5f, 0, 0}, 1.2f, LayerSet::Of(4), QueryTriggerInteraction::Ignore);
    EXPECT_TRUE(got.empty());
    // The second argument holds half sizes: 1.5 ± 1.05 spans 0.45 to 2.55 and just enters both
    // shapes, while ±0.9 stays between them.
    got = Physics::OverlapBox({1.5f, 0, 0}, {1.05f, 0.1f, 0.1f});
    EXPECT_EQ(got, (std::vector<Collider*>{a, b}));
    got = Physics::OverlapBox({1.5f, 0, 0}, {0.9f, 0.1f, 0.1f});
    EXPECT_TRUE(got.empty());
}

// ---- bodies and joints ----

TEST_F(PhysicsFixture, WeldJointKeepsTheWeldedBodyAtItsRelativePose) {
    Entity* bar = scene.CreateObject("bar");
    bar->transform().set_position({1, 0, 0});
    Entity* lock = scene.CreateObject("lock");
    lock->transform().set_position({1, 1, -0.3f});
    auto* lockBody = lock->Add<PhysicsBody>();
    auto* joint = bar->Add<WeldJoint>();
    // The relative pose to keep is the one the two have here, before the bar moves: the lock sits
    // at (0, 1, -0.3) from the bar.
    joint->SetWeldedTo(lockBody);
    // The test adds no body to the bar; adding the joint has to bring one.
    ASSERT_NE(bar->Get<PhysicsBody>(), nullptr);
    bar->Get<PhysicsBody>()->movedByCode = true;

    bar->transform().set_position({4, 0, 2});
    Steps();
    Vector3 p = lock->transform().position();
    // The lock is never moved by the test itself. It has to follow to (4, 0, 2) + (0, 1, -0.3)
    // during the step.
    EXPECT_NEAR(p.x, 4, 1e-4f);
    EXPECT_NEAR(p.y, 1, 1e-4f);
    EXPECT_NEAR(p.z, 1.7f, 1e-4f);

    bar->transform().SetWorldAngles({0, 90, 0});
    Steps();
    p = lock->transform().position();  // offset (0, 1, -0.3) turned 90° about y: (-0.3, 1, 0)
    EXPECT_NEAR(p.x, 3.7f, 1e-4f);
    EXPECT_NEAR(p.z, 2, 1e-4f);
    // The lock turns along with the bar, not just around it.
    EXPECT_NEAR(Quaternion::Angle(lock->transform().rotation(), bar->transform().rotation()), 0, 1e-2f);

    scene.DestroyImmediate(lock);
    bar->transform().set_position({0, 0, 0});
    Steps();  // a dead connected body is ignored
}

}  // namespace

namespace {

// Oracles for turned and scaled shapes: separating axes for two boxes, sampled distances for
// capsules. Cases within 0.01 of touching are left out.
struct ShapeOracle : PhysicsFixture {
    std::mt19937 rng{11};
    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    // Gives an object a random place, turn and uneven scale. The object has no parent, so its axes
    // stay perpendicular and a box remains a true box, which both oracles rely on.
    void Place(Component* c) {
        Transform& t = c->transform();
        t.set_position({U(-1.5f, 1.5f), U(-1.5f, 1.5f), U(-1.5f, 1.5f)});
        t.SetWorldAngles({U(0, 360), U(0, 360), U(0, 360)});
        t.SetScale({U(0.5f, 2), U(0.5f, 2), U(0.5f, 2)});
    }
    static std::vector<Vector3> Corners(const BoxShape& b) {
        std::vector<Vector3> out;
        Mat4 m = b.transform().localToWorldMatrix();
        // Bits 0, 1 and 2 of i choose the side along x, y and z. Corners 1, 2 and 4 therefore
        // differ from corner 0 by one edge each, which SatGap uses to get the edge directions.
        for (int i = 0; i < 8; ++i) {
            Vector3 l{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
            out.push_back(m.MulPoint(b.center + Vector3::Scale(l, b.size)));
        }
        return out;
    }
    // Largest gap between the boxes' projections over the 15 candidate axes (< 0: overlap).
    static float SatGap(const BoxShape& a, const BoxShape& b) {
        auto ca = Corners(a), cb = Corners(b);
        std::vector<Vector3> ea = {ca[1] - ca[0], ca[2] - ca[0], ca[4] - ca[0]};
        std::vector<Vector3> eb = {cb[1] - cb[0], cb[2] - cb[0], cb[4] - cb[0]};
        std::vector<Vector3> axes;
        for (int i = 0; i < 3; ++i) {
            // The cross product of two edges is the normal of the face they span. Three normals
            // per box and nine edge pairs make the 15 axes.
            axes.push_back(Vector3::Cross(ea[(i + 1) % 3], ea[(i + 2) % 3]));
            axes.push_back(Vector3::Cross(eb[(i + 1) % 3], eb[(i + 2) % 3]));
            for (int j = 0; j < 3; ++j) axes.push_back(Vector3::Cross(ea[i], eb[j]));
        }
        float gap = -kInfinity;
        for (Vector3 ax : axes) {
            // Parallel edges give a zero cross product, which has no direction; the face normals
            // cover that case.
            if (ax.SqrMagnitude() < 1e-8f) continue;
            // With unit length the gap comes out in world units and can be compared with the 0.01
            // margin.
            ax = ax.Normalized();
            float amin = kInfinity, amax = -kInfinity, bmin = kInfinity, bmax = -kInfinity;
            for (auto& p : ca) amin = std::min(amin, Vector3::Dot(p, ax)), amax = std::max(amax, Vector3::Dot(p, ax));
            for (auto& p : cb) bmin = std::min(bmin, Vector3::Dot(p, ax)), bmax = std::max(bmax, Vector3::Dot(p, ax));
            // One of the two differences is positive when the intervals are apart, whichever box
            // comes first. A single axis with a positive gap is enough to separate the boxes,
            // hence the maximum over all axes.
            gap = std::max(gap, std::max(bmin - amax, amin - bmax));
        }
        return gap;
    }
    static Vector3 Closest(Vector3 a, Vector3 b, Vector3 p) {
        Vector3 ab = b - a;
        float l = ab.SqrMagnitude();
        // A capsule no taller than its width has a core of no length; t is then 0 and the division
        // is avoided.
        float t = l < 1e-12f ? 0 : std::clamp(Vector3::Dot(p - a, ab) / l, 0.0f, 1.0f);
        return a + ab * t;
    }
    // Clamping in the box's own frame finds the nearest point even under uneven scale, because
    // perpendicular axes can be treated one at a time. The distance is taken after going back to
    // world space, as local lengths are stretched.
    static float PointBoxDistance(const BoxShape& b, Vector3 p) {
        // Box without scale along the sampled capsule: use the box's own frame.
        Mat4 m = b.transform().localToWorldMatrix();
        Vector3 l = m.Inverse().MulPoint(p) - b.center;
        Vector3 h = b.size * 0.5f;
        Vector3 q{std::clamp(l.x, -h.x, h.x), std::clamp(l.y, -h.y, h.y), std::clamp(l.z, -h.z, h.z)};
        return (m.MulPoint(q + b.center) - p).Magnitude();
    }
};

TEST_F(ShapeOracle, TurnedScaledBoxesAgreeWithSeparatingAxes) {
    auto* a = Make<BoxShape>("a", {});
    auto* b = Make<BoxShape>("b", {});
    int overlaps = 0, apart = 0;
    for (int i = 0; i < 2000; ++i) {
        Place(a);
        Place(b);
        a->size = {U(0.2f, 1.5f), U(0.2f, 1.5f), U(0.2f, 1.5f)};
        b->size = {U(0.2f, 1.5f), U(0.2f, 1.5f), U(0.2f, 1.5f)};
        float gap = SatGap(*a, *b);
        if (std::fabs(gap) < 0.01f) continue;
        ASSERT_EQ(Collider::Intersects(*a, *b), gap < 0) << i << " gap " << gap;
        (gap < 0 ? overlaps : apart)++;
    }
    // Both outcomes must be common, or a test that gave the same answer each time could pass.
    EXPECT_GT(overlaps, 200);
    EXPECT_GT(apart, 200);
}

TEST_F(ShapeOracle, TurnedCapsulesAgreeWithSampledDistances) {
    auto* c1 = Make<CapsuleShape>("c1", {});
    auto* c2 = Make<CapsuleShape>("c2", {});
    auto* box = Make<BoxShape>("box", {});
    int overlaps = 0, apart = 0;
    for (int i = 0; i < 600; ++i) {
        Place(c1);
        Place(c2);
        Place(box);
        // The two directions run through all nine combinations every nine rounds.
        c1->direction = i % 3;
        c2->direction = (i / 3) % 3;
        c1->radius = U(0.1f, 0.5f);
        c1->height = U(0.2f, 2.5f);
        c2->radius = U(0.1f, 0.5f);
        c2->height = U(0.2f, 2.5f);
        Vector3 a1, b1, a2, b2;
        float r1, r2;
        // Gives the ends of the capsule's core line and its radius in world space, so the oracle
        // needs no scaling of its own.
        c1->WorldSegment(a1, b1, r1);
        c2->WorldSegment(a2, b2, r2);
        float dcc = kInfinity, dcb = kInfinity;
        // A core is at most 2.5·2 = 5 long, so samples are no more than 0.0125 apart. Distance
        // cannot change faster than the point moves, so the best sample is off by at most about
        // 0.006, inside the 0.01 left out below.
        for (int k = 0; k <= 400; ++k) {
            Vector3 p = Vector3::Lerp(a1, b1, k / 400.0f);
            dcc = std::min(dcc, (p - Closest(a2, b2, p)).Magnitude());
            dcb = std::min(dcb, PointBoxDistance(*box, p));
        }
        // Distances so far run from core to core and from core to box; taking off the radii turns
        // them into gaps between surfaces.
        dcc -= r1 + r2;
        dcb -= r1;
        if (std::fabs(dcc) > 0.01f) {
            ASSERT_EQ(Collider::Intersects(*c1, *c2), dcc < 0) << i << " d " << dcc;
            (dcc < 0 ? overlaps : apart)++;
        }
        if (std::fabs(dcb) > 0.01f) {
            // Both argument orders are tried, since the test for a mixed pair may treat its two
            // sides differently.
            ASSERT_EQ(Collider::Intersects(*c1, *box), dcb < 0) << i << " d " << dcb;
            ASSERT_EQ(Collider::Intersects(*box, *c1), dcb < 0) << i << " d " << dcb;
        }
    }
    EXPECT_GT(overlaps, 50);
    EXPECT_GT(apart, 50);
}

}  // namespace

namespace {
TEST_F(PhysicsFixture, ChildColliderAlsoTellsItsBodysObject) {
    Entity* human = scene.CreateObject("human");
    human->Add<PhysicsBody>()->movedByCode = true;
    human->Add<TriggerLog>(&log);
    Entity* model = scene.CreateObject("model", human);
    model->Add<CapsuleShape>();
    model->Add<TriggerLog>(&log);
    Make<BoxShape>("sensor", {0.2f, 0, 0}, true);
    Steps();
    // The collider and the body sit on different objects. The sensor hears once, about the child
    // that holds the collider, and the body's object is told last.
    EXPECT_EQ(log, (std::vector<std::string>{"sensor+model", "model+sensor", "human+sensor"}));
}
}  // namespace

namespace {

// ---- the direct overlap tests and the grid against the general support-function path ----

struct PairTable : PhysicsFixture {
    std::mt19937 rng{23};
    float U(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    // The distribution includes both its ends, so n - 1 gives a number from 0 to n - 1.
    int I(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    Entity* parent = nullptr;  // turned and squashed: a box under it is sheared

    PairTable() {
        parent = scene.CreateObject("sheared");
        // A turned child under a parent with uneven scale no longer has perpendicular axes.
        parent->transform().SetWorldAngles({30, 40, 10});
        parent->transform().SetScale({1, 2.5f, 0.6f});
    }
    // A random shape: kind 0 box, 1 sphere, 2 capsule; turned, scaled, sometimes under the
    // sheared parent; sometimes turned by whole quarter turns so faces line up.
    Collider* Random(int kind, Entity* go) {
        Collider* c;
        if (kind == 0) {
            auto* b = go->Add<BoxShape>();
            b->size = {U(0.1f, 1.5f), U(0.1f, 1.5f), U(0.1f, 1.5f)};
            c = b;
        } else if (kind == 1) {
            auto* s = go->Add<SphereShape>();
            s->radius = U(0.05f, 0.8f);
            c = s;
        } else {
            auto* k = go->Add<CapsuleShape>();
            k->radius = U(0.05f, 0.5f);
            k->height = U(0.1f, 2.5f);
            k->direction = I(3);
            c = k;
        }
        c->center = {U(-0.3f, 0.3f), U(-0.3f, 0.3f), U(-0.3f, 0.3f)};
        Transform& t = go->transform();
        // The parent is set before place and angles, because those are world values and would
        // shift if it came later. Round shapes are left outside.
        if (kind == 0 && I(4) == 0) t.SetParent(&parent->transform(), false);
        t.set_position({U(-1.5f, 1.5f), U(-1.5f, 1.5f), U(-1.5f, 1.5f)});
        // About one shape in three gets quarter turns on each axis, which makes parallel faces and
        // edges far more frequent than free angles would.
        if (I(3) == 0) t.SetWorldAngles({90.0f * I(4), 90.0f * I(4), 90.0f * I(4)});
        else t.SetWorldAngles({U(0, 360), U(0, 360), U(0, 360)});
        t.SetScale({U(0.5f, 2), U(0.5f, 2), U(0.5f, 2)});
        return c;
    }
};

// Every pair the direct tests cover gives the general test's answer, away from a hair's width of
// touching (found by growing and shrinking the round shape's radius), and exact touches count.
TEST_F(PairTable, DirectTestsGiveTheSupportTestsAnswer) {
    int direct = 0, overlaps = 0, apart = 0, sheared = 0;
    for (int i = 0; i < 6000; ++i) {
        Entity* ga = scene.CreateObject("a");
        Entity* gb = scene.CreateObject("b");
        int ka = I(3), kb = 1 + I(2);  // b is round: a sphere or a capsule
        WorldShape a = Random(ka, ga)->Shape(), b = Random(kb, gb)->Shape();
        // A box counts as square while its axes are still perpendicular; the sheared ones are not.
        if (ka == 0 && !a.square) ++sheared;
        bool general = Collider::IntersectsBySupport(a, b);
        WorldShape lo = b, hi = b;
        lo.r -= 2e-4f;
        hi.r += 2e-4f;
        // If the general test answers alike with the radius 0.0002 smaller and larger, the pair is
        // clear of touching and its answer can be trusted as the reference. Otherwise the round is
        // skipped.
        if (Collider::IntersectsBySupport(a, lo) == Collider::IntersectsBySupport(a, hi)) {
            ASSERT_EQ(Collider::Intersects(a, b), general) << i << " kinds " << ka << kb;
            ASSERT_EQ(Collider::Intersects(b, a), general) << i << " kinds " << kb << ka;
            (general ? overlaps : apart)++;
            // Rounds with a sheared box are compared as well but not counted here, as this number
            // stands for the pairs the direct tests cover.
            if (ka != 0 || a.square) ++direct;
        }
        // Removed at once, so the world does not fill up with 12000 objects over the loop.
        scene.DestroyImmediate(ga);
        scene.DestroyImmediate(gb);
    }
    EXPECT_GT(overlaps, 1000);
    EXPECT_GT(apart, 1000);
    EXPECT_GT(direct, 3000);
    EXPECT_GT(sheared, 100);
}

// Touching counts. (The general test leaves about one in ten of the turned touches below to
// rounding either way; the direct tests take them all as touching.)
TEST_F(PairTable, TouchingShapesOverlap) {
    // Axis-aligned with exact numbers, then touching a turned box's face, edge and corner.
    auto* box = Make<BoxShape>("box", {0, 0, 0});
    box->size = {2, 1, 4};
    // The box reaches x = 1 and the sphere of radius 0.5 starts there. Capsule k has its underside
    // at 0.75 - 0.25 = 0.5, the box's top. These numbers are exact in floating point, so the touch
    // is exact too.
    auto* s = Make<SphereShape>("s", {1.5f, 0, 0});
    auto* k = Make<CapsuleShape>("k", {0, 0.5f + 0.25f, 0});
    k->radius = 0.25f;
    k->direction = CapsuleShape::XAxis;
    auto* k2 = Make<CapsuleShape>("k2", {0, 2, 0});  // its lower cap centre at 1.25: 0.5 above k's core
    k2->radius = 0.25f;
    EXPECT_TRUE(Collider::Intersects(*box, *s));
    EXPECT_TRUE(Collider::Intersects(*box, *k));
    EXPECT_TRUE(Collider::Intersects(*k2, *k)) << "capsule on capsule";

    for (int i = 0; i < 300; ++i) {
        box->transform().SetWorldAngles({U(0, 360), U(0, 360), U(0, 360)});
        box->transform().set_position({U(-2, 2), U(-2, 2), U(-2, 2)});
        WorldShape bs = box->Shape();
        ASSERT_TRUE(bs.square);
        // A point on the surface: on a face (one axis at its half size), an edge or a corner.
        Vector3 local{U(-1, 1), U(-1, 1), U(-1, 1)}, out;
        // One pinned axis puts the point on a face, two on an edge and three on a corner.
        int pinned = 1 + I(3);
        for (int a = 0; a < 3; ++a) {
            if (a < pinned) local[a] = local[a] < 0 ? -1.0f : 1.0f;
            // The outward direction is the sum of the pinned faces' normals. At an edge or corner
            // it points between those faces, so the chosen point stays the box's nearest point to
            // the shape's centre.
            out[a] = a < pinned ? local[a] : 0;
        }
        Vector3 surface = bs.centre, normal;
        for (int a = 0; a < 3; ++a) {
            surface = surface + bs.u[a] * (local[a] * bs.e[a]);
            normal = normal + bs.u[a] * out[a];
        }
        normal = normal.Normalized();
        float r = U(0.1f, 0.6f);
        WorldShape sphere;
        sphere.kind = WorldShape::Kind::Sphere;
        // Moving out by exactly the radius makes the sphere touch at this one point.
        sphere.c = sphere.centre = surface + normal * r;
        sphere.r = r;
        WorldShape capsule = sphere;
        capsule.kind = WorldShape::Kind::Capsule;
        Vector3 along = Vector3::Cross(normal, bs.u[I(3)]).Normalized();  // lies along the surface
        capsule.a = sphere.c - along * 0.3f;
        capsule.b = sphere.c + along * 0.3f;
        // If the normal runs along the chosen box axis the cross product can vanish. The capsule
        // then shrinks to a sphere, which still touches.
        if (along.SqrMagnitude() < 0.5f) capsule.a = capsule.b = sphere.c;
        EXPECT_TRUE(Collider::Intersects(bs, sphere)) << i << " pinned " << pinned;
        EXPECT_TRUE(Collider::Intersects(bs, capsule)) << i << " pinned " << pinned;
        // A radius one thousandth smaller leaves a gap of at least 0.0001, which must already
        // count as apart. This limits how generous the touching rule may be.
        sphere.r = capsule.r = r * 0.999f;
        EXPECT_FALSE(Collider::Intersects(bs, sphere)) << i;
        EXPECT_FALSE(Collider::Intersects(bs, capsule)) << i;
    }
}


// The broad phase proposes every pair that trying all pairs finds: a crowd of unit boxes on whole
// coordinates (faces touching on cell borders), turned and sheared shapes, a trigger larger than
// the whole crowd, one far out, bodies shared by child colliders, two layers that ignore each
// other; some of them move every step.
struct GridTable : PairTable, ::testing::WithParamInterface<int> {};

TEST_P(GridTable, FindsWhatTryingEveryPairFinds) {
    // With 1000 the supply never runs out among the 160 objects, so about a third become triggers.
    // With 1 the first trigger drawn is also the last.
    int triggersLeft = GetParam();  // besides the two far out and the huge one
    PhysicsWorld& world = rt.Service<PhysicsWorld>();
    world.IgnoreLayerCollision(2, 3);
    std::vector<Collider*> all;
    std::vector<bool> aligned;
    // Centres lie on halves, for example -3.5 or 0.5, so a unit box has its faces on whole numbers
    // and neighbours touch exactly.
    auto gridPos = [&] { return Vector3{float(I(9) - 4) + 0.5f, float(I(3)) + 0.5f, float(I(9) - 4) + 0.5f}; };
    for (int i = 0; i < 160; ++i) {
        Entity* go = scene.CreateObject("c" + std::to_string(i));
        bool unit = i % 5 < 3;
        Collider* c;
        if (unit) {
            c = go->Add<BoxShape>();
            go->transform().set_position(gridPos());
        } else {
            c = Random(I(3), go);
            // Spreads the random shapes from ±1.5 to ±3.75, about the area that the aligned boxes
            // cover.
            go->transform().set_position(go->transform().position() * 2.5f);
        }
        c->isTrigger = triggersLeft > 0 && I(3) == 0;
        triggersLeft -= c->isTrigger;
        go->layer = I(4);
        if (I(2) == 0) go->Add<PhysicsBody>()->movedByCode = true;
        if (I(6) == 0) {  // a second collider on a child, moving with the same body
            Entity* child = scene.CreateObject("c" + std::to_string(i) + "k", go);
            auto* s = child->Add<SphereShape>();
            s->radius = 0.4f;
            s->isTrigger = I(2) == 0;
            child->transform().SetPos({0.6f, 0, 0});
            all.push_back(s);
            aligned.push_back(false);
        }
        all.push_back(c);
        aligned.push_back(unit);
    }
    auto* huge = Make<BoxShape>("huge", {0, 0, 0}, true, true);
    huge->size = {60, 2, 60};
    // 3e9 is beyond the range of a 32-bit integer, so a cell number kept in one could not hold
    // this position. The second sphere lies 0.5 away, so the two must still be found as a pair.
    Make<SphereShape>("far", {3e9f, 0, 0}, true, true);
    Make<SphereShape>("farToo", {3e9f, 0.5f, 0}, false, true);

    // Tries all pairs with the world's rules written out again: at least one trigger, at least one
    // body, different objects, different bodies, layers that meet, and shapes that overlap.
    auto expected = [&] {
        std::set<std::pair<std::string, std::string>> out;
        const auto& cs = world.colliders();
        for (size_t i = 0; i < cs.size(); ++i)
            for (size_t j = i + 1; j < cs.size(); ++j) {
                Collider* a = cs[i];
                Collider* b = cs[j];
                if (!a->isTrigger && !b->isTrigger) continue;
                PhysicsBody* ba = a->attachedBody();
                PhysicsBody* bb = b->attachedBody();
                if ((!ba && !bb) || a->entity() == b->entity() || (ba && ba == bb)) continue;
                if (world.GetIgnoreLayerCollision(a->entity()->layer, b->entity()->layer)) continue;
                if (!Collider::Intersects(a->Shape(), b->Shape())) continue;
                // Puts each pair in the order in which the world reports it. Between two triggers
                // the one earlier in the list stays first.
                if (!a->isTrigger) std::swap(a, b);  // the trigger, else the earlier one, first
                out.insert({a->entity()->name(), b->entity()->name()});
            }
        return out;
    };
    auto found = [&] {
        std::set<std::pair<std::string, std::string>> out;
        // Names stand for the colliders, which works because each object here has its own name and
        // one collider.
        for (auto [a, b] : world.overlappingPairs()) out.insert({a->entity()->name(), b->entity()->name()});
        return out;
    };
    size_t most = 0;
    for (int step = 0; step < 25; ++step) {
        // The step comes before the comparison and the moves after it, so the world and the full
        // search look at the same positions.
        Steps();
        auto want = expected();
        ASSERT_EQ(found(), want) << "step " << step;
        most = std::max(most, want.size());
        for (size_t i = 0; i < all.size(); ++i) {
            if (I(4) != 0) continue;
            Transform& t = all[i]->transform();
            // Aligned boxes jump to another grid place to keep their exact touches. Child spheres
            // fail both conditions and are left alone, since they move with their parent.
            if (aligned[i]) t.set_position(gridPos());
            else if (t.parent() == nullptr || t.parent()->entity()->name() == "sheared")
                t.set_position({U(-4, 4), U(-1, 3), U(-4, 4)});
        }
    }
    // Guards against a layout so sparse that two nearly empty sets would agree.
    EXPECT_GT(most, 100u);
    EXPECT_TRUE(found().count({"far", "farToo"}));
}
// Many triggers go through the grid; a handful are tried one by one.
INSTANTIATE_TEST_SUITE_P(Triggers, GridTable, ::testing::Values(1000, 1));
}  // namespace
