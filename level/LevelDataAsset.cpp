/*
 * Converts level data between three forms: live object trees, LevelObject records and JSON.
 * CreateDataObject walks a tree and asks the caller's hooks about components this layer does not
 * know, while ApplyStructure puts recorded slot transforms back onto a crowd. The LevelObject JSON
 * functions are written by hand because childs is recursive and may be absent. Field errors met
 * while reading collect in JsonReadProblems for the caller to drain.
 */
#include "level/LevelDataAsset.h"

#include <algorithm>

namespace Tarn {

std::vector<std::string>& JsonReadProblems() {
    // One list per thread, so reads on different threads do not mix their problems; nested records
    // on one thread all append to the same list.
    thread_local std::vector<std::string> problems;
    return problems;
}

TransformData TransformData::Get(const engine::Transform& node) {
    return TransformData{node.pos(), node.angles(), node.scale()};
}

void TransformData::SetTo(engine::Transform& node) const {
    node.SetPos(position);
    node.SetAngles(rotation);
    node.SetScale(scale);
}

engine::Transform* CrowdData::SlotParent(engine::Entity& crowd, engine::Transform* parentPositionHuman) {
    if (parentPositionHuman) return parentPositionHuman;
    return crowd.transform().childCount() > 0 ? crowd.transform().GetChild(0) : nullptr;
}

void CrowdData::ApplyStructure(engine::Entity& crowd, engine::Transform* parentPositionHuman) const {
    engine::Transform* slots = SlotParent(crowd, parentPositionHuman);
    if (!slots) return;
    // With 5 recorded entries and 3 slots only the first 3 are applied; with 3 entries and 5 slots
    // the last 2 slots keep their transforms.
    int n = std::min<int>(static_cast<int>(structure.size()), slots->childCount());
    for (int i = 0; i < n; ++i) structure[i].SetTo(*slots->GetChild(i));
}

std::optional<LevelObject> LevelDataAsset::CreateDataObject(engine::Entity* object, const CaptureHooks& hooks) {
    if (!object) return std::nullopt;
    LevelObject data;
    data.name = object->name();
    data.transData = TransformData::Get(object->transform());
    if (hooks.mesh) data.mesh = hooks.mesh(*object);
    if (hooks.materials)
        if (auto m = hooks.materials(*object)) data.materials = *m;
    if (hooks.plugDoor)
        if (auto p = hooks.plugDoor(*object)) {
            data.plugDoorData = *p;
            // Set after the copy, so the flag holds whatever the hook left in it.
            data.plugDoorData.isPlugDoor = true;
        }
    std::optional<CaptureHooks::Crowd> crowd;
    if (hooks.crowd) crowd = hooks.crowd(*object);
    if (!crowd) {
        std::vector<LevelObject> childs;
        for (auto& child : object->children()) {
            // Tested on children only, so the object passed in is captured even when inactive. The
            // match is case-sensitive and anywhere in the name: "PinLock2" is dropped with its
            // whole subtree, "lock" is kept.
            if (!child->ownActive() || child->name().find("Lock") != std::string::npos) continue;
            if (auto c = CreateDataObject(child.get(), hooks)) childs.push_back(std::move(*c));
        }
        // A leaf gets an empty list rather than none; only a crowd leaves childs absent.
        data.childs = std::move(childs);
    } else {
        data.crowdData = crowd->data;
        data.crowdData.isCrowd = true;
        // Slots are appended below, so entries supplied by the hook would otherwise end up in
        // front of them.
        data.crowdData.structure.clear();
        if (engine::Transform* slots = CrowdData::SlotParent(*object, crowd->parentPositionHuman))
            for (int i = 0; i < slots->childCount(); ++i)
                data.crowdData.structure.push_back(TransformData::Get(*slots->GetChild(i)));
    }
    return data;
}

void to_json(Json& j, const LevelObject& o) {
    j = Json::object();
    j["name"] = o.name;
    j["transData"] = o.transData;
    detail::Put(j["mesh"], o.mesh);
    j["materials"] = o.materials;
    j["plugDoorData"] = o.plugDoorData;
    j["crowdData"] = o.crowdData;
    // An absent list writes no key while an empty one writes [], which keeps the two distinct when
    // read back.
    if (o.childs) {
        Json arr = Json::array();
        for (auto& c : *o.childs) arr.push_back(c);
        j["childs"] = std::move(arr);
    }
}

void from_json(const Json& j, LevelObject& o) {
    auto key = detail::JsonKey;
    // TARN_LVL_FROM expects the names tarn_j, tarn_v and tarn_key in scope.
    const Json& tarn_j = j;
    LevelObject& tarn_v = o;
    auto tarn_key = key;
    if (!j.is_object()) throw std::invalid_argument("LevelObject expects a JSON object");
    TARN_LVL_FROM(name)
    TARN_LVL_FROM(transData)
    TARN_LVL_FROM(mesh)
    TARN_LVL_FROM(materials)
    TARN_LVL_FROM(plugDoorData)
    TARN_LVL_FROM(crowdData)
    if (auto it = j.find("childs"); it != j.end() && !it->is_null()) {
        // Unlike the fields above, a throw from here on is not caught at this level: it passes up
        // through the enclosing childs, and when a LevelDataAsset is being read it is recorded as
        // a rootLevelObj problem.
        if (!it->is_array()) throw std::invalid_argument("childs expects an array");
        std::vector<LevelObject> childs;
        for (auto& c : *it) childs.push_back(c.get<LevelObject>());
        o.childs = std::move(childs);
    } else {
        o.childs.reset();
    }
}

}  // namespace Tarn
