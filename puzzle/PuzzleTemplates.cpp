/*
 * Builds the puzzle's game objects in code and registers each builder under a template name, so
 * level code can create a bar, crowd, figure, key, lock, sensor or effect by name. Registration
 * first fills the asset library with meshes and materials, because the builders look both up by
 * name while they assemble an object. A builder creates its root inactive, adds components and
 * children, wires the pointers between them and activates the root last, so no component goes live
 * half filled; the sensor alone is handed back inactive. The PuzzleAssets helpers give other code
 * the same lookups, with the character theme taken from the game config.
 */
#include "puzzle/PuzzleTemplates.h"

#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavComponents.h"
#include "engine/world/Physics.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Game.h"
#include "level/GameConfig.h"
#include "level/TemplateLibrary.h"
#include "puzzle/CheckHumanAttacked.h"
#include "puzzle/Crowd.h"
#include "puzzle/Human.h"
#include "puzzle/Key.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/PuzzleTypes.h"

using engine::Entity;
using engine::Scene;
using engine::Vector3;

namespace PuzzleAssets {

// An empty name means no material and gives null without asking the library.
engine::MaterialRef Material(const std::string& name) {
    if (name.empty()) return nullptr;
    return engine::AssetLibrary::Instance().FindMaterial(name);
}

// Resolves a colour to a material in two steps: the config maps colour and theme to a name, then
// the library maps the name to the material. Without a running game the standard theme is used.
// The result is null when there is no config or it has no entry for the colour, so callers must
// check it.
engine::MaterialRef HumanMaterial(ColorHuman color) {
    auto* config = Tarn::_BaseBehaviour::Config();
    if (!config) return nullptr;
    auto* game = Tarn::_BaseBehaviour::Game();
    auto name = config->characterConfig.GetMat(color, game && game->isAltModelTheme);
    return name ? Material(*name) : nullptr;
}

// Yields a template name for Instantiate. The fallback without a config, "Human", must stay equal
// to a name registered at the end of this file.
std::string HumanTemplate() {
    auto* config = Tarn::_BaseBehaviour::Config();
    auto* game = Tarn::_BaseBehaviour::Game();
    if (!config) return "Human";
    return config->characterConfig.GetModel(game && game->isAltModelTheme);
}

// An empty template name gives null, so a caller can pass an unset name but must check the result.
Entity* Instantiate(const std::string& name, Entity* parent) {
    if (name.empty()) return nullptr;
    return Tarn::TemplateLibrary::Instance().Instantiate(name, parent);
}

}  // namespace PuzzleAssets

namespace {

engine::MeshRef Mesh(const char* name) { return engine::AssetLibrary::Instance().FindMesh(name); }

// A child with a mesh and a renderer; returns the renderer.
engine::MeshDraw* AddMeshChild(Scene& scene, Entity* parent, const char* name, const char* mesh,
                                   const char* material, Vector3 localPos, Vector3 scale) {
    // The new child goes under the given parent, so position and scale are relative to it. The
    // door keeps the returned renderer to recolour its parts later; the key and the lock ignore
    // it.
    Entity* go = scene.CreateObject(name, parent);
    go->transform().SetPos(localPos);
    go->transform().SetScale(scale);
    go->Add<engine::MeshSource>()->mesh = Mesh(mesh);
    auto* r = go->Add<engine::MeshDraw>();
    r->SetMaterial(PuzzleAssets::Material(material));
    return r;
}


// The bar lies along local x, one unit long and centred on the root. All pointers of PlugDoor that
// are set here refer to children of the same root, so they live as long as the bar does.
Entity* MakePlugDoor(Scene& scene, Entity* parent) {
    Entity* root = scene.CreateInactive("PlugDoor", parent);
    root->layer = PuzzleLayers::kPlug;
    auto* box = root->Add<engine::BoxShape>();
    box->isTrigger = true;
    box->center = {0, 0.5f, 0};
    // The trigger is much deeper than the visible bar, 1.89 against 0.32 in z, which leaves room
    // for a finger beside it.
    box->size = {1, 1, 1.89f};
    root->Add<engine::PhysicsBody>()->movedByCode = true;
    // Blocks the passage the bar stands in; slightly shorter than the cell so an open bar leaves
    // the whole doorway free.
    auto* obstacle = root->Add<engine::CarveObstacle>();
    obstacle->center = {0, 0.5f, 0};
    // At 0.9 wide, the obstacle ends 0.05 short of the bar at each end.
    obstacle->size = {0.9f, 1, 0.4f};
    obstacle->carving = true;
    auto* door = root->Add<PlugDoor>();

    // The five children the level data syncs onto, in this order.
    Entity* pin = scene.CreateObject("Pin", root);
    // Keep the order Pin, PointMax01, PointMax02, BeginCylinder, EndCylinder: anything inserted
    // between or before them would shift the level data onto the wrong child.
    pin->transform().SetPos({0, 0.636f, 0});
    Entity* max01 = scene.CreateObject("PointMax01", root);
    max01->transform().SetPos({1, 0, 0});
    Entity* max02 = scene.CreateObject("PointMax02", root);
    Entity* begin = scene.CreateObject("BeginCylinder", root);
    begin->transform().SetPos({-0.5f, 0.636f, 0});
    Entity* end = scene.CreateObject("EndCylinder", root);
    end->transform().SetPos({0.5f, 0.636f, 0});

    // The list fills in the order bar, begin cap, end cap. The caps hang under the two cylinder
    // children, not under the pin, so they follow those transforms when the bar's length changes.
    door->meshPin.push_back(AddMeshChild(scene, pin, "Bar", "box", "PinYellow", {0, 0, 0}, {1, 0.32f, 0.32f}));
    door->meshPin.push_back(
        AddMeshChild(scene, begin, "Cap", "cylinder", "PinYellow", {0, 0, 0}, {0.3f, 0.15f, 0.3f}));
    door->meshPin.push_back(AddMeshChild(scene, end, "Cap", "cylinder", "PinYellow", {0, 0, 0}, {0.3f, 0.15f, 0.3f}));

    // Extra children after the synced five.
    Entity* icon = scene.CreateInactive("IconDirection", root);
    icon->transform().SetPos({0, 0.8f, 0});
    // The icon's own renderer stays hidden; the two arrows below it are what the player sees, once
    // the icon object is activated.
    icon->Add<engine::SpriteRenderer>()->visible = false;
    for (const char* n : {"Arrow0", "Arrow1"}) {
        Entity* a = scene.CreateObject(n, icon);
        // The sixth character of the name is its digit: Arrow0 sits at x 0 and Arrow1 at x -0.35,
        // just clear of the 0.3 wide first arrow.
        a->transform().SetPos({n[5] == '0' ? 0.0f : -0.35f, 0, 0});
        auto* sr = a->Add<engine::SpriteRenderer>();
        sr->sprite = "ArrowClose";
        sr->size = {0.3f, 0.3f};
    }
    door->iconDirection = icon->Get<engine::SpriteRenderer>();
    door->spriteDirection = {"ArrowClose", "ArrowOpen"};
    // The band is parented to the root rather than to the pin, and goes into its own list so that
    // it can be coloured apart from the bar.
    door->meshWall.push_back(
        AddMeshChild(scene, root, "WallBand", "box", "Wall", {0, 0.636f, 0}, {0.1f, 0.34f, 0.34f}));

    door->pointMax01 = &max01->transform();
    door->pointMax02 = &max02->transform();
    door->beginCylinder = &begin->transform();
    door->endCylinder = &end->transform();
    root->SetActive(true);
    return root;
}

// Each ring holds as many slots as fit its circumference at the spacing: ring 1 has floor(6.28) =
// 6, ring 2 has 12, ring 3 has 18. With the centre that makes 37, so ring 4, with room for 25,
// receives the last 23 and stays open by two places.
Entity* MakeCrowd(Scene& scene, Entity* parent) {
    Entity* root = scene.CreateInactive("Crowd", parent);
    auto* crowd = root->Add<Crowd>();
    Entity* slots = scene.CreateObject("Slots", root);
    // A compact formation: rings of slots 0.3 apart around the centre, nearest first.
    constexpr int kSlots = 60;
    constexpr float kSpacing = 0.3f;
    int made = 0;
    for (int ring = 0; made < kSlots; ++ring) {
        if (ring == 0) {
            // The centre needs its own case: a radius of zero would give a count of zero and place
            // nothing.
            scene.CreateObject("Slot0", slots);
            ++made;
            continue;
        }
        const float r = ring * kSpacing;
        const int count = static_cast<int>(std::floor(2.0f * engine::kPi * r / kSpacing));
        // The angle step comes from the full count even when the slot limit ends the loop early,
        // so a partly filled ring keeps its even spacing.
        for (int k = 0; k < count && made < kSlots; ++k, ++made) {
            const float a = 2.0f * engine::kPi * k / count;
            Entity* s = scene.CreateObject("Slot" + std::to_string(made), slots);
            s->transform().SetPos({r * std::cos(a), 0, r * std::sin(a)});
        }
    }
    crowd->parentPositionHuman = &slots->transform();
    root->SetActive(true);
    return root;
}

// Both figure templates share this builder and differ only in the root's name.
Entity* MakeHuman(Scene& scene, Entity* parent, const char* name) {
    Entity* root = scene.CreateInactive(name, parent);
    root->layer = PuzzleLayers::kHuman;
    auto* capsule = root->Add<engine::CapsuleShape>();
    capsule->radius = 0.17f;
    capsule->height = 1.0f;
    // Half the height, so the capsule stands on the root's origin and the root can be placed at
    // floor level.
    capsule->center = {0, 0.5f, 0};
    root->Add<engine::PhysicsBody>()->movedByCode = true;
    auto* agent = root->Add<engine::PathAgent>();
    // Same radius as the capsule; change both together, or path finding and collision will
    // disagree about the figure's width.
    agent->set_radius(0.17f);
    agent->set_speed(5.0f);
    agent->set_acceleration(12.0f);
    auto* animator = root->Add<engine::Animator>();
    animator->states = {"Idle", "Run", "Dance0", "Dance1", "Dance2", "Dance3"};
    animator->SetBool("isRunning", false);
    animator->SetInteger("IdleId", 0);
    animator->Play("Idle");
    auto* human = root->Add<Human>();

    // The figure model: the front end poses it from the animator.
    Entity* outline = scene.CreateObject("Outline", root);
    // Outline and Material draw the same mesh, and neither gets a material here. The Human
    // component is given the outline's transform.
    outline->Add<engine::SkinnedMeshDraw>()->mesh = Mesh("Figure");
    Entity* material = scene.CreateObject("Material", root);
    material->Add<engine::SkinnedMeshDraw>()->mesh = Mesh("Figure");
    human->humanTrans = &outline->transform();
    root->SetActive(true);
    return root;
}

Entity* MakeKey(Scene& scene, Entity* parent) {
    Entity* root = scene.CreateInactive("Key", parent);
    root->layer = PuzzleLayers::kKey;
    auto* box = root->Add<engine::BoxShape>();
    box->isTrigger = true;
    box->center = {0, 0.5f, 0};
    box->size = {0.6f, 1, 0.6f};
    root->Add<engine::PhysicsBody>()->movedByCode = true;
    root->Add<Key>();
    // A gold key lying flat over the crowd's heads, its length up the screen, so the camera above
    // sees all of its shape, large enough to read on a phone: a ring, a shaft and two teeth.
    AddMeshChild(scene, root, "KeyMesh", "box", "KeyGold", {0, 1.4f, 0.1f}, {0.12f, 0.07f, 0.62f});
    AddMeshChild(scene, root, "KeyBow", "cylinder", "KeyGold", {0, 1.4f, -0.34f}, {0.42f, 0.035f, 0.42f});
    AddMeshChild(scene, root, "KeyTooth1", "box", "KeyGold", {0.11f, 1.4f, 0.34f}, {0.16f, 0.07f, 0.09f});
    AddMeshChild(scene, root, "KeyTooth2", "box", "KeyGold", {0.1f, 1.4f, 0.18f}, {0.12f, 0.07f, 0.09f});
    // Gold sparks around the key while it flies to its lock.
    Entity* sparks = scene.CreateObject("KeySparkle", root);
    sparks->transform().SetPos({0, 0.9f, 0});
    auto* ps = sparks->Add<engine::ParticleSystem>();
    // Keeps the sparks quiet when the root is activated below; they have to be started explicitly.
    ps->playOnAwake = false;
    ps->startColor = {1, 0.9f, 0.4f, 1};
    ps->duration = 0.6f;
    ps->count = 22;
    ps->startSpeed = 1.4f;
    ps->startSize = 0.1f;
    root->SetActive(true);
    return root;
}

Entity* MakeLock(Scene& scene, Entity* parent) {
    Entity* root = scene.CreateInactive("Lock", parent);
    root->Add<engine::PhysicsBody>()->hasGravity = false;
    // A padlock: a dark body with a keyhole and a steel shackle over it, tipped back towards the
    // camera above and enlarged so it reads on a phone.
    Entity* padlock = scene.CreateObject("Padlock", root);
    padlock->transform().SetAngles({45, 0, 0});
    padlock->transform().SetScale({1.8f, 1.8f, 1.8f});
    AddMeshChild(scene, padlock, "LockMesh", "box", "LockBody", {0, 0, 0}, {0.42f, 0.36f, 0.2f});
    // The body is 0.2 deep, so its front face lies at z -0.1. Centring the thin keyhole at -0.101
    // lets it stand out slightly instead of flickering in the same plane.
    AddMeshChild(scene, padlock, "LockHole", "box", "LockHole", {0, -0.02f, -0.101f}, {0.07f, 0.14f, 0.01f});
    AddMeshChild(scene, padlock, "LockShackleL", "box", "LockSteel", {-0.14f, 0.27f, 0}, {0.07f, 0.22f, 0.07f});
    AddMeshChild(scene, padlock, "LockShackleR", "box", "LockSteel", {0.14f, 0.27f, 0}, {0.07f, 0.22f, 0.07f});
    // The width 0.35 is the 0.28 between the posts' centres plus one post thickness of 0.07, so
    // the top ends flush with their outer sides.
    AddMeshChild(scene, padlock, "LockShackleTop", "box", "LockSteel", {0, 0.38f, 0}, {0.35f, 0.07f, 0.07f});
    root->SetActive(true);
    return root;
}

Entity* MakeSensor(Scene& scene, Entity* parent) {
    Entity* root = scene.CreateInactive("CheckHumanAttacked", parent);
    root->layer = PuzzleLayers::kSensor;
    auto* box = root->Add<engine::BoxShape>();
    box->isTrigger = true;
    box->center = {0, 0.5f, 0};
    box->size = {0.1f, 1, 0.1f};
    root->Add<engine::PhysicsBody>()->movedByCode = true;
    root->Add<CheckHumanAttacked>();
    return root;  // starts inactive: a sensor is active only while it waits
}

// The defaults give the small, fast burst shared by the merge, spawn and kill effects; only the
// attack effect overrides them.
Entity* MakeEffect(Scene& scene, Entity* parent, const char* name, engine::Color color, int count = 18,
                   float speed = 2.5f, float size = 0.12f) {
    Entity* root = scene.CreateInactive(name, parent);
    auto* ps = root->Add<engine::ParticleSystem>();
    ps->startColor = color;
    ps->duration = 0.5f;
    ps->count = count;
    ps->startSpeed = speed;
    ps->startSize = size;
    root->Add<engine::ParticleSystemRenderer>();
    root->SetActive(true);
    return root;
}

// Mesh and material names here must match the strings used by the builders exactly, since the
// lookup is by name alone.
void RegisterAssets() {
    auto& lib = engine::AssetLibrary::Instance();
    for (const char* m : {"box", "capsule", "cylinder", "plane", "quad", "sphere"}) lib.AddMesh({m});
    lib.AddMesh({"Floor", {{0, 0, 0}, {0.5f, 0.0f, 0.5f}}});
    lib.AddMesh({"Cube"});
    lib.AddMesh({"Figure", {{0, 0.5f, 0}, {0.25f, 0.5f, 0.2f}}});
    struct M {
        const char* name;
        engine::Color color;
    };
    const M materials[] = {
        {"HumanGreen", {0.35f, 1.0f, 0.45f, 1}}, {"HumanRed", {0.78f, 0.12f, 0.12f, 1}},
        {"HumanGrey", {0.55f, 0.55f, 0.55f, 1}}, {"HumanAltGreen", {0.45f, 1.0f, 0.6f, 1}},
        {"HumanAltRed", {0.82f, 0.2f, 0.18f, 1}}, {"HumanAltGrey", {0.65f, 0.65f, 0.65f, 1}},
        {"PinYellow", {1, 0.8f, 0.1f, 1}},       {"PinGray", {0.5f, 0.5f, 0.5f, 1}},
        {"Wall", {0.85f, 0.85f, 0.9f, 1}},       {"WallGray", {0.45f, 0.45f, 0.5f, 1}},
        {"Floor", {0.75f, 0.78f, 0.82f, 1}},
        // The key a warmer gold than the bars and the padlock's body a deep orange, so neither
        // reads as a bar.
        {"KeyGold", {1, 0.7f, 0.05f, 1}},        {"LockBody", {0.8f, 0.42f, 0.1f, 1}},
        {"LockSteel", {0.75f, 0.78f, 0.82f, 1}}, {"LockHole", {0.1f, 0.08f, 0.06f, 1}},
    };
    for (const M& m : materials) lib.AddMaterial({m.name, m.color});
}

}  // namespace

// Assets come first so that they exist before any builder can run. The lambdas supply the extra
// arguments, such as name and colour, that the plain two-argument builder signature has no place
// for.
void RegisterPuzzleTemplates() {
    RegisterAssets();
    auto& t = Tarn::TemplateLibrary::Instance();
    t.Register("PlugDoor", MakePlugDoor);
    t.Register("Crowd", MakeCrowd);
    t.Register("Human", [](Scene& s, Entity* p) { return MakeHuman(s, p, "Human"); });
    t.Register("HumanAlt", [](Scene& s, Entity* p) { return MakeHuman(s, p, "HumanAlt"); });
    t.Register("Key", MakeKey);
    t.Register("Lock", MakeLock);
    t.Register("CheckHumanAttacked", MakeSensor);
    t.Register("FxMerge", [](Scene& s, Entity* p) { return MakeEffect(s, p, "FxMerge", engine::Color::White()); });
    t.Register("FxAllySpawn",
               [](Scene& s, Entity* p) { return MakeEffect(s, p, "FxAllySpawn", {0.2f, 0.9f, 0.3f, 1}); });
    t.Register("FxKillEnemy",
               [](Scene& s, Entity* p) { return MakeEffect(s, p, "FxKillEnemy", {0.9f, 0.2f, 0.2f, 1}); });
    // Grey annihilation: a bigger, slower puff of grey.
    t.Register("FxAttack",
               [](Scene& s, Entity* p) { return MakeEffect(s, p, "FxAttack", {0.6f, 0.6f, 0.62f, 0.9f}, 26, 1.8f, 0.2f); });
}
