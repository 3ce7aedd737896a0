#pragma once
// Where the game asks for ads: the banner and its white strip once the ad service is ready, the
// ad-loading loop, and after a level ends a paced full-screen ad before the next level starts.
#include <string>

#include "engine/tween/Task.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"

namespace engine {
class UiRect;
class CanvasScaler;
}  // namespace engine

namespace Tarn {

class AdsController : public _BaseBehaviour,
                      public IController,
                      public IEventListener,
                      public IEventAwake,
                      public IEventStart {
public:
    // Scene settings: the strip under the banner and the interface's scaler (the UI group's).
    engine::UiRect* bottomAds = nullptr;
    engine::CanvasScaler* canvasScaler = nullptr;

    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourAwake() override {}
    void BehaviourStart() override;
    // "GamePlay.END_LEVEL_ADS": a full-screen ad when Game.timeDelayFullAds has passed since the
    // last one, then "GamePlay.NEW_GAME" (also when no ad was due or it failed).
    // "Service.INIT_AD_DONE": the banner, the loading loop and the strip's size.
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;
    // Sizes the white strip from the banner height and the screen, 100 to 200 reference pixels.
    void UpdateWhiteBannerSize();
    // The strip's height for a banner of bannerPx pixels over a safe-area inset of insetPx on a
    // screen screenPx high, for an interface of reference height refHeight.
    static float WhiteStripHeight(float bannerPx, float insetPx, float screenPx, float refHeight);

private:
    static engine::Task IE_LoadAd(AdsController* self);
};

}  // namespace Tarn
