#pragma once
// The facade's ads: binding the ad service, the banner, paced full-screen ads, rewarded ads and the
// analytics of every shown ad. With no ad service bound (the scene's isAdsEnabled off, the default)
// ads count as switched off: no full-screen ad is ever due and every reward is granted without
// one, inside the call. Otherwise callbacks run later, on the main thread, once the ad has closed
// or failed.
#include <functional>
#include <memory>
#include <string>

#include "engine/tween/Task.h"
#include "services/ads/AdsTypes.h"

namespace engine {
class CanvasScaler;
}

namespace Tarn {

class ServicesController;

class ServiceAds {
public:
    explicit ServiceAds(ServicesController& host) : m_Host(host) {}

    bool configIsNoAds = false;      // configuration switch: no full-screen ads, rewards without ads
    AdsServiceData adsData;          // saved switches (no-ads, rewards without ads, fallback)
    double lastFullAdsTime = -1;     // real seconds of the last full-screen ad or interval reset
    bool rewardLoadedInEditor = false;

    IAdsService* Service() const { return m_Ads.get(); }
    void SetService(std::shared_ptr<IAdsService> ads) { m_Ads = std::move(ads); }

    // Reads the saved switches, then binds the ad service when the scene enables ads: the mock in
    // the editor, else the mediation over the runtime's ad network.
    void Bind();
    // The editor's mock is ready at once.
    void Start();
    // "Service.INIT_AD_DONE": the banner and the loading loop, unless no-ads is on.
    void OnEvent(const std::string& gameEvent);
    // Loads the interstitial and the rewarded ad every three seconds of real time.
    static engine::Task LoadLoop(ServiceAds& ads);

    bool IsCanShowFullAds() const;
    bool IsCanShowFullAdsWithTime(float timeCondition) const;
    void ShowFullAds(std::function<void()> close, std::function<void()> canShow, std::function<void()> cantShow);
    bool ShowFullAdsWithTime(float timeCondition, std::function<void()> close, std::function<void()> canShow);
    void ResetTimeShowFullAds();
    void ShowRewardAds(std::function<void()> close, std::function<void()> skip, bool isResetInterCD);
    bool IsRewardLoaded() const;
    // A rewarded press now would find nothing to show: ads are on, no rewarded ad is loaded and
    // no full-screen ad stands in (the first seconds, no fill, offline).
    bool IsRewardWaiting() const;
    void ActiveNoAds(bool isActive);
    void SetActiveBanner(bool isActive);
    float GetBannerHeight(engine::CanvasScaler* canvasScaler) const;
    void ShowWhiteBanner() const;

private:
    // After a shown ad: its analytics event, and the milestone event at the given count.
    void CountShown(const char* eventName, int milestone, const char* milestoneEvent);

    ServicesController& m_Host;
    std::shared_ptr<IAdsService> m_Ads;
};

}  // namespace Tarn
