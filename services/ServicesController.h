#pragma once
// The one object through which the game reaches outside services. It binds one implementation per
// service interface on first use ("binding"); every accessor runs the binding first.
//
// Bound so far: the JSON service, the plain, secure and remote stores, and analytics (the logging
// mock while no analytics SDK is linked). The remaining services (time, server time, location,
// ads, A/B tests, SDK set-up, login, leaderboard, score),
// the saved services record and the start-up sequence join InitBindingInjection and the lifecycle
// calls below.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/DataController.h"
#include "framework/DataService.h"
#include "framework/Events.h"
#include "engine/tween/Task.h"
#include "services/TrackingEvents.h"
#include "services/ads/AdsTypes.h"

namespace engine {
class CanvasScaler;
class Entity;
}  // namespace engine

namespace Tarn {

class ServicesConfig;

class ServicesController : public _BaseBehaviour,
                           public IController,
                           public IEventListener,
                           public IEventAwake,
                           public IEventStart,
                           public IServicesData {
public:
    static constexpr const char* SERVICE_DATA_KEY = "ServiceData";
    static constexpr const char* SERVICE_FIRST_TIME = "ServiceFirstTime";
    static constexpr const char* SERVER_URL_KEY = "ServerUrl";
    static constexpr const char* USER_IDFA = "UserIDFA";

    // The services configuration asset, set in the scene.
    ServicesConfig* config = nullptr;

    // Service accessors: bind on first use, then hand out the bound object (owned here).
    IJsonService* Json() {
        Init();
        return m_Json.get();
    }
    IDataService* DataNormal() {
        Init();
        return m_DataNormal.get();
    }
    IDataService* DataSecure() override {
        Init();
        return m_DataSecure.get();
    }
    IDataService* DataRemote() {
        Init();
        return m_DataRemote.get();
    }
    // Runs the binding if it has not run yet.
    void Init() {
        if (!isInit) InitBindingInjection();
    }
    bool IsBound() const { return isInit; }

    // Analytics: the one road of every analytics event. Adds the event's running count as
    // "count" and hands the event to every analytics module in order, all with the same map.
    void PushEvent(const TrackingEvent::AnalyticEvent& evt);
    void PushEvent(const std::string& eventName, float value, AnalyticParams param);
    void PushCachedEvents();
    void SetUserProperty(const std::string& name, const std::string& property);
    // The bound analytics modules, in fan-out order.
    const std::vector<std::shared_ptr<IAnalyticEvent>>& Analytics() {
        Init();
        return m_ListAnalytics;
    }
    static constexpr const char* EVENT_COUNT_PREFIX = "EventCount.";

    // ---- Ads (definitions in ServicesControllerAds.cpp) ----
    // With no ad service bound (isAdsEnabled off, the default) ads count as switched off: no
    // full-screen ad is ever due and every reward is granted without one, inside the call.
    // Otherwise callbacks run later, on the main thread, once the ad has closed or failed.
    bool isAdsEnabled = false;       // scene setting: bind the ad service at creation
    AdsConfig adsConfig;             // the mediation identifiers
    bool configIsNoAds = false;      // configuration switch: no full-screen ads, rewards without ads
    AdsServiceData adsData;          // saved switches (no-ads, rewards without ads, fallback)
    double lastFullAdsTime = -1;     // real seconds of the last full-screen ad or interval reset
    bool m_IsRewardLoaded = false;   // editor answer of IsRewardLoaded
    IAdsService* Ads();
    void SetAds(std::shared_ptr<IAdsService> ads) { m_Ads = std::move(ads); }

    bool IsCanShowFullAds();
    bool IsCanShowFullAdsWithTime(float timeCondition);
    void ShowFullAds(std::function<void()> closeCallback, std::function<void()> canShowCallback,
                     std::function<void()> cantShowCallback);
    // Shows a full-screen ad when timeCondition seconds have passed since the last one; true when
    // one was requested. closeCallback runs in every case, after the ad when there is one.
    bool ShowFullAdsWithTime(float timeCondition, std::function<void()> closeCallback,
                             std::function<void()> canShowCallback);
    void ResetTimeShowFullAds();
    // A rewarded ad: closeCallback grants the reward (watched, or no ad needed), skipCallback
    // runs when it was skipped or could not be shown. isResetInterCD: a watched ad restarts the
    // full-screen interval.
    void ShowRewardAds(std::function<void()> closeCallback, std::function<void()> skipCallback,
                       bool isResetInterCD);
    bool IsRewardLoaded();
    bool IsConfigNoAds();
    void ActiveNoAds(bool isActive);
    void SetActiveBanner(AdsEnum bannerType, bool isActive);
    // The banner height for a separate banner canvas of that scaler, and that canvas itself
    // (built by canvasBannerTemplate, the scene's "CanvasBanner"; unused by the game).
    float GetBannerHeight(engine::CanvasScaler* canvasScaler);
    void ShowWhiteBanner();
    std::function<engine::Entity*()> canvasBannerTemplate;
    // Called from the lifecycle: bind and start the ad service, raise its ready event, react to it.
    void InitAds();
    void StartAds();
    void OnAdsEvent(const std::string& gameEvent);
    static engine::Task IE_LoadAd(ServicesController* self);
    // ---- end of ads ----

    // The platform's in-app review request; callback runs once it is settled. No review service
    // is bound yet: logged, then called back.
    void RequestInAppReview(std::function<void()> callback);
    // Opens an address (a store page, a web page) through openUrl; without one, the platform device.
    void OpenUrl(const std::string& url);
    std::function<void(const std::string& url)> openUrl;

    // Lifecycle, called by the dispatcher.
    void LocateController() override;
    bool IsActive() override { return IsActiveSelf(); }
    void BehaviourAwake() override;
    void BehaviourStart() override;
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;

protected:
    std::shared_ptr<IAdsService> m_Ads;  // ads
    // Binds every service once; isInit is set before anything is bound, so an accessor called
    // while binding (a module asking for another service) does not bind again.
    void InitBindingInjection();

    bool isInit = false;
    bool isInitAwake = false;

    std::shared_ptr<IJsonService> m_Json;
    std::shared_ptr<IDataService> m_DataNormal;
    std::shared_ptr<IDataService> m_DataSecure;
    std::shared_ptr<IDataService> m_DataRemote;
    std::vector<std::shared_ptr<IAnalyticEvent>> m_ListAnalytics;
};

}  // namespace Tarn
