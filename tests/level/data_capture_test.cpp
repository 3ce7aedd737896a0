// Capturing an object tree into level data, and writing slot structures back.
#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "level/LevelDataAsset.h"

using namespace Tarn;
using engine::Vector3;

namespace {

// Stand-ins for the components that live above the level layer.
struct FakePlug : engine::Component {
    // Whatever isPlugDoor says here, capture sets it in the record because the hook returned data.
    PlugDoorData data;
};
struct FakeCrowd : engine::Component {
    CrowdData data;
    // Not owned; it points at a transform in the scene. While it is null, the slots are taken from
    // the crowd's first child.
    engine::Transform* parentPositionHuman = nullptr;
};
struct FakeMesh : engine::Component {
    std::string mesh;
    std::vector<std::string> materials;
};

// Each hook looks for one component and returns nullopt when the object has none, which leaves
// that part of the record unset. This way capture can run without knowing the component types.
CaptureHooks Hooks() {
    CaptureHooks h;
    h.mesh = [](const engine::Entity& g) -> std::optional<std::string> {
        if (auto* m = g.Get<FakeMesh>()) return m->mesh;
        return std::nullopt;
    };
    h.materials = [](const engine::Entity& g) -> std::optional<std::vector<std::string>> {
        if (auto* m = g.Get<FakeMesh>()) return m->materials;
        return std::nullopt;
    };
    h.plugDoor = [](const engine::Entity& g) -> std::optional<PlugDoorData> {
        if (auto* p = g.Get<FakePlug>()) return p->data;
        return std::nullopt;
    };
    h.crowd = [](const engine::Entity& g) -> std::optional<CaptureHooks::Crowd> {
        if (auto* c = g.Get<FakeCrowd>()) return CaptureHooks::Crowd{c->data, c->parentPositionHuman};
        return std::nullopt;
    };
    return h;
}

// Every test gets its own runtime and scene. rt must stay declared before scene, because members
// are initialised in that order and the reference is taken from rt.
struct CaptureTest : ::testing::Test {
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    engine::Scene& scene = rt.scene();
};

}  // namespace

TEST_F(CaptureTest, TransformDataReadsAndWritesLocalValues) {
    auto* parent = scene.CreateObject("p");
    // Moves the parent away from the origin so that local and world values differ: the node is at
    // local x 1 but at world x 6.
    parent->transform().SetPos({5, 0, 0});
    auto* node = scene.CreateObject("n", parent);
    TransformData t{{1, 2, 3}, {0, 90, 0}, {2, 1, -1}};
    t.SetTo(node->transform());
    EXPECT_EQ(node->transform().pos(), (Vector3{1, 2, 3}));
    TransformData back = TransformData::Get(node->transform());
    EXPECT_EQ(back.position, t.position);
    // The angle is compared with a tolerance, while position and scale have to come back exactly,
    // including the negative scale.
    EXPECT_NEAR(back.rotation.y, 90, 1e-3);
    EXPECT_EQ(back.scale, t.scale);
}

TEST_F(CaptureTest, SkipsInactiveAndLockChildrenAndRecordsComponents) {
    auto* root = scene.CreateObject("Level");
    auto* house = scene.CreateObject("House", root);
    auto* wall = scene.CreateObject("wall_1", house);
    auto* m = wall->Add<FakeMesh>();
    m->mesh = "Cube";
    m->materials = {"Wall"};
    // Inactive under an active parent, so it must be missing even when House itself is recorded.
    scene.CreateObject("Hidden", house)->SetActive(false);
    auto* pins = scene.CreateObject("Pins", root);
    auto* plug = scene.CreateObject("PlugDoor", pins);
    // isPlugDoor is false on purpose: the record below must have it true merely because the
    // component is there.
    plug->Add<FakePlug>()->data = {false, {1, 1, 1.89f}, {0, 0.5f, 0}, true};
    scene.CreateObject("Pin", plug);
    // Left out of the record, while its neighbours Pin and PointMax01 are kept in their order.
    scene.CreateObject("LockPlug(Clone)", plug);
    scene.CreateObject("PointMax01", plug);
    // The own active flag decides: an inactive House is left out with everything under it.
    house->SetActive(false);

    auto data = LevelDataAsset::CreateDataObject(root, Hooks());
    ASSERT_TRUE(data);
    // No root gives no data rather than an empty record.
    EXPECT_FALSE(LevelDataAsset::CreateDataObject(nullptr, Hooks()));
    ASSERT_EQ(data->childs->size(), 1u);  // House is inactive in itself
    house->SetActive(true);
    data = LevelDataAsset::CreateDataObject(root, Hooks());
    ASSERT_EQ(data->childs->size(), 2u);
    const LevelObject& h = (*data->childs)[0];
    ASSERT_EQ(h.childs->size(), 1u);
    EXPECT_EQ((*h.childs)[0].mesh, "Cube");
    EXPECT_EQ((*h.childs)[0].materials, std::vector<std::string>{"Wall"});
    // With House active again, Pins has moved from index 0 to index 1, and the plug door is its
    // first child.
    const LevelObject& p = (*(*data->childs)[1].childs)[0];
    EXPECT_TRUE(p.plugDoorData.isPlugDoor);
    EXPECT_TRUE(p.plugDoorData.isLock);
    EXPECT_FALSE(p.crowdData.isCrowd);
    ASSERT_EQ(p.childs->size(), 2u);
    EXPECT_EQ((*p.childs)[0].name, "Pin");
    EXPECT_EQ((*p.childs)[1].name, "PointMax01");
    // The root has no mesh component, so its mesh stays unset instead of becoming an empty string.
    EXPECT_FALSE((*data).mesh);
}

TEST_F(CaptureTest, CrowdRecordsSlotTransformsNotChildren) {
    auto* crowdObj = scene.CreateObject("Crowd");
    auto* slots = scene.CreateObject("Slots", crowdObj);
    // Slot i stands at x = i, so structure[2] having x 2 shows that the slots are recorded in
    // child order.
    for (int i = 0; i < 3; ++i) scene.CreateObject("slot", slots)->transform().SetPos({float(i), 0, 0});
    // A second child that is not a slot holder; it must turn up neither among the slots nor as a
    // child record.
    scene.CreateObject("Human", crowdObj);
    auto* c = crowdObj->Add<FakeCrowd>();
    c->data.colorHumanGroup = ColorHuman::Green;
    c->data.numberHuman = 3;
    c->data.nodeID = 2;
    c->data.isKey = true;
    c->data.positionKey = {0.2f, 0, 0};

    auto data = LevelDataAsset::CreateDataObject(crowdObj, Hooks());
    ASSERT_TRUE(data);
    // A crowd's children are left out entirely: the optional is unset, not an empty list.
    EXPECT_FALSE(data->childs);
    EXPECT_TRUE(data->crowdData.isCrowd);
    EXPECT_EQ(data->crowdData.nodeID, 2);
    ASSERT_EQ(data->crowdData.structure.size(), 3u);
    EXPECT_EQ(data->crowdData.structure[2].position, (Vector3{2, 0, 0}));

    // With parentPositionHuman set, the slots come from there instead of the first child.
    auto* other = scene.CreateObject("Other", crowdObj);
    scene.CreateObject("s", other)->transform().SetPos({9, 0, 9});
    // Takes the place of the first child and is not added to it: the record then has the one slot
    // of Other, not four.
    c->parentPositionHuman = &other->transform();
    data = LevelDataAsset::CreateDataObject(crowdObj, Hooks());
    ASSERT_EQ(data->crowdData.structure.size(), 1u);
    EXPECT_EQ(data->crowdData.structure[0].position, (Vector3{9, 0, 9}));
}

TEST_F(CaptureTest, ApplyStructureSetsOnlyExistingSlots) {
    auto* crowdObj = scene.CreateObject("Crowd");
    auto* slots = scene.CreateObject("Slots", crowdObj);
    scene.CreateObject("a", slots);
    scene.CreateObject("b", slots);
    CrowdData d;
    // Entry i stands at x = i + 1. Only two slots exist, so they get x 1 and 2, and the entries
    // for 3 and 4 have nowhere to go.
    for (int i = 0; i < 4; ++i) d.structure.push_back(TransformData{{float(i + 1), 0, 0}, {}, {1, 1, 1}});
    d.ApplyStructure(*crowdObj);
    EXPECT_EQ(slots->transform().GetChild(0)->pos(), (Vector3{1, 0, 0}));
    EXPECT_EQ(slots->transform().GetChild(1)->pos(), (Vector3{2, 0, 0}));

    // Fewer entries than slots: the rest stay where they are.
    CrowdData one;
    // Only slot a moves, to x 7; slot b keeps the x 2 it got from the first call.
    one.structure = {TransformData{{7, 0, 0}, {}, {1, 1, 1}}};
    one.ApplyStructure(*crowdObj);
    EXPECT_EQ(slots->transform().GetChild(0)->pos(), (Vector3{7, 0, 0}));
    EXPECT_EQ(slots->transform().GetChild(1)->pos(), (Vector3{2, 0, 0}));

    // Has no children at all, so there is not even a first child to look for slots in.
    auto* empty = scene.CreateObject("NoSlots");
    d.ApplyStructure(*empty);  // nothing to write, nothing breaks
}
