#pragma once
// The model shapes new controllers, groups, configuration assets and enums are written from.
#include <string>

#include "engine/core/Entity.h"
#include "engine/platform/Json.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"

namespace Tarn {

class _EmptyController : public _BaseBehaviour,
                         public IController,
                         public IEventListener,
                         public IEventAwake,
                         public IEventStart {
public:
    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;
    void BehaviourAwake() override {}
    void BehaviourStart() override {}
};

class _EmptyGroup : public _BaseBehaviour, public IGroup {
public:
    engine::Entity* emptyObject = nullptr;
    engine::Transform* emptyTransform = nullptr;
    void LocateGroup() override;
};

// Configuration asset shape; GameConfig.emptyConfig points to one.
struct _EmptyConfig {
    int configData = 0;
};
TARN_JSON_FIELDS(_EmptyConfig, configData)

enum class _EmptyEnum { ENUM_1 = 0, ENUM_2 = 1 };

}  // namespace Tarn
