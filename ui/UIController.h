#pragma once
// Binds every button of the screens to its action and keeps the in-game screen in step with the
// game flow: the screen for the game state, the booster and undo buttons the switches allow, the
// undo counter, and the rewarded-ad flows of the boosters. Sits under the dispatcher after
// GameController, so the screens it picks see the state GameController set on the same event.
#include <functional>
#include <string>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"

namespace engine {
class Button;
}  // namespace engine
class LevelControl;

namespace Tarn {

class UIGroup;

class UIController : public _BaseBehaviour,
                     public IController,
                     public IEventListener,
                     public IEventAwake,
                     public IEventStart,
                     public IEventUpdate {
public:
    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourAwake() override {}
    void BehaviourStart() override;
    // The save notice follows the store: shown while it refuses writes.
    void BehaviourUpdate(float deltaTime) override;
    // Shows the no-video message for a few seconds (a rewarded button found no ad ready).
    void ShowNoVideo();
    // The rewarded buttons show whether a press would find an ad: dimmed with a waiting mark
    // while none is ready, as normal once one is (every frame; ads load in the background).
    void UpdateRewardWaiting();
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;

    // Binds all buttons of the group; guards are read when a button is pressed, and a reward
    // that arrives later is applied without reading them again.
    void SetEventUI(UIGroup* ui);
    // Replaces every click listener of the button with action (none when action is empty); an
    // absent button is skipped.
    static void SetEvent(engine::Button* button, std::function<void()> action);
    // The booster and undo buttons the switches allow, then the undo counter.
    void UpdateUI();
    void UpdateUndoUI();
    void OnUndoClick();

    static constexpr int UNDO_REWARD_COUNT = 2;  // undos granted by one rewarded ad

private:
    float m_NoVideoSeconds = 0;
    bool m_RewardWaiting = false;
    void OnVibrationClick();
    void UpdateVibrationImage();
    // The sound setting: saved with the player record, honoured at once.
    void OnSoundClick();
    void UpdateSoundImage();
    // The level being played, or null.
    static LevelControl* Level();
    // A level whose ending already runs: its end event is still to come, so nothing may start
    // another level or change this one.
    static bool LevelEnded();
    // Writes the player record through the data controller.
};

}  // namespace Tarn
