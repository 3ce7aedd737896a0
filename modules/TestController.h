#pragma once
// A small development controller: the greeting label bobs up and down, and the space key
// reloads the first scene.
#include <functional>
#include <string>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"

namespace Tarn {

class TestController : public _BaseBehaviour,
                       public IController,
                       public IEventListener,
                       public IEventStart,
                       public IEventUpdate {
public:
    // Loads the first scene of the application's list (the front end sets it; absent: logged only).
    static inline std::function<void()> loadFirstScene;

    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;
    void BehaviourStart() override;
    void BehaviourUpdate(float deltaTime) override;
};

}  // namespace Tarn
