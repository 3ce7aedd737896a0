#include "services/AdsController.h"

#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "services/ServicesController.h"

namespace Tarn {

void AdsController::LocateController() { Controllers::Add<AdsController>(this); }

// The banner and the ad-loading loop start on "Service.INIT_AD_DONE" once an ad service is bound.
void AdsController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent != EventList::GamePlay::END_LEVEL_ADS) return;
    auto startNext = [] { EventController::RaiseEvent(EventList::GamePlay::NEW_GAME, EventParam()); };
    ServicesController* services = Services();
    // Without the facade there is no ad to wait for; the game must still go on.
    if (!services) {
        startNext();
        return;
    }
    services->ShowFullAdsWithTime(Game()->timeDelayFullAds, startNext, nullptr);
}

}  // namespace Tarn
