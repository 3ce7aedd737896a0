#pragma once
// Where the game asks for ads: after a level ends it shows a paced full-screen ad through the
// services facade and then starts the next level.
#include <string>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"

namespace Tarn {

class AdsController : public _BaseBehaviour,
                      public IController,
                      public IEventListener,
                      public IEventAwake,
                      public IEventStart {
public:
    void LocateController() override;
    bool IsActive() override { return IsActiveSelf(); }
    void BehaviourAwake() override {}
    void BehaviourStart() override {}
    // "GamePlay.END_LEVEL_ADS": a full-screen ad when Game.timeDelayFullAds has passed since the
    // last one, then "GamePlay.NEW_GAME" (also when no ad was due or it failed).
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;
};

}  // namespace Tarn
