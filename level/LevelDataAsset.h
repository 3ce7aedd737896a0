#pragma once
// Level data: a plain tree of records describing a level's scene objects (name, local transform,
// mesh and materials by name, plug-door and crowd settings). Built from level sources by the
// converter (level/source) or captured from an object tree; spawned by the level generator.
//
// Layout written by the converter (the spawner and templates rely on it):
//   <level name>                 root; its name identifies the level to the random-numbers list
//     House                      child 0: "wall..." boxes (mesh "Cube") and Furniture/Floor
//     Crowds                     child 1: the crowds, in pair-search order
//     Pins                       child 2: the plug doors, in plug-door number order
// A plug-door record's children sync onto the plug-door template's children in this order:
//   0 "Pin" (the bar's visual, along local x), 1 "PointMax01" (the other end, where the first
//   toggle goes), 2 "PointMax02" (the starting end), 3 "BeginCylinder", 4 "EndCylinder".
//   The bar slides along its local x axis; the root's yaw turns local +x towards PointMax01.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "level/ColorHuman.h"
#include "level/JsonFields.h"

namespace Tarn {

struct TransformData {
    engine::Vector3 position;
    engine::Vector3 rotation;  // local Euler angles, degrees
    engine::Vector3 scale = engine::Vector3::One();

    static TransformData Get(const engine::Transform& node);
    void SetTo(engine::Transform& node) const;
    bool operator==(const TransformData&) const = default;
};

struct PlugDoorData {
    bool isPlugDoor = false;
    engine::Vector3 boxSize;
    engine::Vector3 boxCenter;
    bool isLock = false;
    bool operator==(const PlugDoorData&) const = default;
};

struct CrowdData {
    bool isCrowd = false;
    ColorHuman colorHumanGroup = ColorHuman::Red;
    int numberHuman = 0;
    std::vector<TransformData> structure;  // local transforms of the slots, in slot order
    bool isKey = false;
    engine::Vector3 positionKey;  // key position in the crowd's local space
    int nodeID = 0;                // 1-based node of the level graph

    // The crowd's slot parent: parentPositionHuman when given, else the crowd object's first child.
    static engine::Transform* SlotParent(engine::Entity& crowd, engine::Transform* parentPositionHuman = nullptr);
    // structure[i] onto slot i while both exist; extra entries on either side are left alone.
    void ApplyStructure(engine::Entity& crowd, engine::Transform* parentPositionHuman = nullptr) const;
    bool operator==(const CrowdData&) const = default;
};

struct LevelObject {
    std::string name;
    TransformData transData;
    std::optional<std::string> mesh;     // mesh name; null when the object draws nothing
    std::vector<std::string> materials;  // material names
    PlugDoorData plugDoorData;
    CrowdData crowdData;
    std::optional<std::vector<LevelObject>> childs;  // absent for crowds

    bool operator==(const LevelObject&) const = default;
};

// What CreateDataObject needs from components that live above this layer (mesh filter and
// renderer, plug door, crowd). Each hook may be empty; an empty hook means "no such component".
struct CaptureHooks {
    std::function<std::optional<std::string>(const engine::Entity&)> mesh;
    std::function<std::optional<std::vector<std::string>>(const engine::Entity&)> materials;
    std::function<std::optional<PlugDoorData>(const engine::Entity&)> plugDoor;
    // The crowd's settings (structure left empty) and its parentPositionHuman (may be null).
    struct Crowd {
        CrowdData data;
        engine::Transform* parentPositionHuman = nullptr;
    };
    std::function<std::optional<Crowd>(const engine::Entity&)> crowd;
};

struct LevelDataAsset {
    LevelObject rootLevelObj;

    // Captures an object tree into level data: inactive children and children named with "Lock"
    // are left out; a crowd records its slot transforms as structure instead of children.
    static std::optional<LevelObject> CreateDataObject(engine::Entity* object, const CaptureHooks& hooks = {});

    // The asset's file name (not stored in the file).
    std::string assetName;
    bool operator==(const LevelDataAsset& o) const { return rootLevelObj == o.rootLevelObj; }
};

TARN_LEVEL_JSON(TransformData, position, rotation, scale)
TARN_LEVEL_JSON(PlugDoorData, isPlugDoor, boxSize, boxCenter, isLock)
TARN_LEVEL_JSON(CrowdData, isCrowd, colorHumanGroup, numberHuman, structure, isKey, positionKey, nodeID)
TARN_LEVEL_JSON(LevelDataAsset, rootLevelObj)
void to_json(Json& j, const LevelObject& o);
void from_json(const Json& j, LevelObject& o);

}  // namespace Tarn
