#pragma once
// Turns the three game-flow events into state: starts every level on "GamePlay.NEW_GAME" and
// closes it on "GamePlay.LEVEL_WIN" / "GamePlay.LEVEL_LOSE"; keeps the level clock, advances the
// player's level on a win and reports the play-level and game-over analytics. Raises the very
// first "GamePlay.NEW_GAME" of the run before the first frame.
#include <string>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"

namespace Tarn {

class GameController : public _BaseBehaviour,
                       public IController,
                       public IEventListener,
                       public IEventAwake,
                       public IEventStart {
public:
    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourAwake() override {}
    void BehaviourStart() override;
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;

    void OnNewGame();
    void OnGameOver();
    void PushPlayLevelEvent();

    // Whether starting level n sends the milestone event "play_level_<n>": 1-9, 10, 20 ... 90,
    // 100, 200 ... 900, 1000 ...
    static bool IsMilestoneLevel(int n);
};

}  // namespace Tarn
