/*
 * Brings ads into the game's flow by answering two events. When the ad service reports ready, the
 * banner is loaded and shown, a loop that keeps requesting full-screen and reward ads starts, and
 * the white strip is resized. When a level ends, a timed ad comes before NEW_GAME is raised.
 */
#include "services/AdsController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "services/ServicesController.h"

namespace Tarn {

void AdsController::LocateController() { Controllers::Add<AdsController>(this); }

// In the editor the strip is sized at once, without waiting for INIT_AD_DONE.
void AdsController::BehaviourStart() {
    if (engine::Application::isEditor()) UpdateWhiteBannerSize();
}

void AdsController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    ServicesController* services = Services();
    if (gameEvent == EventList::Service::INIT_AD_DONE) {
        if (!services || !services->Ads()) return;
        services->Ads()->Load(AdsEnum::BANNER_BOTTOM, nullptr);
        // Through the facade, so the no-ads switch keeps the banner away.
        services->SetActiveBanner(AdsEnum::BANNER_BOTTOM, true);
        engine::StartTask(this, IE_LoadAd(this));
        UpdateWhiteBannerSize();
        return;
    }
    if (gameEvent != EventList::GamePlay::END_LEVEL_ADS) return;
    auto startNext = [] { EventController::RaiseEvent(EventList::GamePlay::NEW_GAME, EventParam()); };
    // Without the facade there is no ad to wait for; the game must still go on.
    if (!services) {
        startNext();
        return;
    }
    services->ShowFullAdsWithTime(Game()->timeDelayFullAds, startNext, nullptr);
}

// Runs without an end of its own and looks the services up again on each pass, so a facade or ad
// service that appears later is picked up at the next pass.
engine::Task AdsController::IE_LoadAd(AdsController* self) {
    for (;;) {
        ServicesController* services = self->Services();
        if (IAdsService* ads = services ? services->Ads() : nullptr) {
            ads->Load(AdsEnum::INTERSTITIAL, nullptr);
            ads->Load(AdsEnum::REWARD, nullptr);
        }
        co_await engine::WaitRealSeconds{3.0f};
    }
}

float AdsController::WhiteStripHeight(float bannerPx, float insetPx, float screenPx, float refHeight) {
    float p = insetPx + bannerPx;
    float s = screenPx > 0 ? p * (refHeight / screenPx) : p;
    engine::Log::Warning("scaleBannerHeight: " + std::to_string(s));
    return std::clamp(s, 100.0f, 200.0f);
}

void AdsController::UpdateWhiteBannerSize() {
    engine::Log::Warning("UpdateWhiteBannerSize");
    if (!bottomAds) return;
    ServicesController* services = Services();
    // No banner, no strip.
    if (services && services->AdsPart().adsData.isNoAds) {
        bottomAds->entity()->SetActive(false);
        return;
    }
    const engine::Device& device = engine::Device::Current();
    float w = bottomAds->sizeOffset.x;
    float inset = static_cast<float>(device.safeArea().bottom);
    // In the editor or without an ad service there is no banner to measure, so 150 stands in for
    // its height.
    float banner = engine::Application::isEditor() || !services || !services->Ads() ? 150.0f
                                                                                   : services->Ads()->GetBannerHeight();
    float refHeight = canvasScaler ? canvasScaler->designSize.y : 1920.0f;
    engine::Log::Warning("bannerHeight: " + std::to_string(inset + banner));
    engine::Log::Warning("screen height: " + std::to_string(device.screenHeight()));
    engine::Log::Warning("canvasScaler ref height: " + std::to_string(refHeight));
    bottomAds->sizeOffset = {w, WhiteStripHeight(banner, inset, static_cast<float>(device.screenHeight()), refHeight)};
}

}  // namespace Tarn
