#pragma once
// The one object through which the game reaches outside services. It binds one implementation per
// service interface on first use ("binding"); every accessor runs the binding first. Programs
// that run on a device (the game binary) call UseDeviceBinding(true) before the scene starts;
// everything else (the editor, tests, tools) binds the mocks.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Http.h"
#include "engine/tween/Task.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/DataController.h"
#include "framework/DataService.h"
#include "framework/Events.h"
#include "services/ABTest.h"
#include "services/AccountMocks.h"
#include "services/Analytics.h"
#include "services/ServicesConfig.h"
#include "services/SetUpSdk.h"
#include "services/Support.h"
#include "services/TimeServer.h"
#include "services/TrackingEvents.h"
#include "services/UserLocation.h"
#include "services/ads/AdsTypes.h"

namespace engine {
class CanvasScaler;
class Entity;
}  // namespace engine

namespace Tarn {

class ServicesController : public _BaseBehaviour,
                           public IController,
                           public IEventListener,
                           public IEventAwake,
                           public IEventStart,
                           public IEventUpdate,
                           public IEventPauseApp,
                           public IEventQuitApp,
                           public IServicesData {
public:
    static constexpr const char* SERVICE_DATA_KEY = "ServiceData";
    static constexpr const char* SERVICE_FIRST_TIME = "ServiceFirstTime";
    static constexpr const char* SERVER_URL_KEY = "ServerUrl";
    static constexpr const char* USER_IDFA = "UserIDFA";
    static constexpr const char* EVENT_COUNT_PREFIX = "EventCount.";

    // Device builds bind the SDK modules (over their simulations); others bind the mocks.
    static void UseDeviceBinding(bool device);
    static bool IsDeviceBinding();

    // The services configuration asset, set in the scene; a default one is used when none is.
    ServicesConfig* config = nullptr;
    // Settings in force (addresses, identifiers, SDK readiness); read at binding.
    ServicesSettings settings = ServicesSettings::Current();

    // Service accessors: bind on first use, then hand out the bound object (owned here).
    IJsonService* Json() { return Init(), m_Json.get(); }
    IDataService* DataNormal() { return Init(), m_DataNormal.get(); }
    IDataService* DataSecure() override { return Init(), m_DataSecure.get(); }
    IDataService* DataRemote() { return Init(), m_DataRemote.get(); }
    ITimeService* Time() { return Init(), m_Time.get(); }
    ITimeServer* TimeServer() { return Init(), m_TimeServer.get(); }
    IUserLocation* Location() { return Init(), m_Location.get(); }
    IAnalyticABTestService* ABTest() { return Init(), m_ABTest.get(); }
    ILoginService* Login() { return Init(), m_Login.get(); }
    ILeaderBoardService* LeaderBoard() { return Init(), m_LeaderBoard.get(); }
    IScoreService* Score() { return Init(), m_Score.get(); }
    // Runs the binding if it has not run yet.
    void Init() {
        if (!isInit) InitBindingInjection();
    }
    bool IsBound() const { return isInit; }
    ServiceData& GetServiceData() { return Init(), *m_ServiceData; }
    bool IsNewInstall() const { return m_IsNewInstall; }
    RetentionModule* Retention() { return Init(), m_Retention.get(); }
    EventCountModule* EventCount() { return Init(), m_EventCount.get(); }
    ISetUpSdkService* SetUpSocial() { return m_SetUpSocial.get(); }
    ISetUpSdkService* SetUpPlatform() { return m_SetUpPlatform.get(); }
    PlatformAnalyticModule* PlatformAnalytic() { return m_PlatformAnalytic; }
    PlatformAnalyticsSim* PlatformSim() { return m_PlatformSim.get(); }

    // Analytics: the one road of every analytics event. Adds "count", "Dx" and "Dy", the custom
    // parameters of the event, and hands it to every analytics module in order, all with the
    // same map.
    void PushEvent(const TrackingEvent::AnalyticEvent& evt);
    void PushEvent(const std::string& eventName, float value, AnalyticParams param);
    void PushCachedEvents();
    void SetUserProperty(const std::string& name, const std::string& property);
    // The bound analytics modules, in fan-out order.
    const std::vector<std::shared_ptr<IAnalyticEvent>>& Analytics() { return Init(), m_ListAnalytics; }

    // Start-up: the queue of start-up events (raised from the first frame on, in arrival order).
    void RaiseInitEvent(const std::string& name);
    void InitServices();
    void InitSDKAfterATT(bool isHaveIDFA);
    void InitAdsAfterGDPR(bool isAcceptConsent, bool isAlowAppTracking);
    // The player's consent answer (the settings line changes it): stored, and the ad network and
    // the analytics modules are told. Declined: non-personalised ads, no advertising id.
    void SetConsentChoice(bool accepted);
    void TellConsent();
    void SetUpAbTest(const ABTestConfig& abTest, int versionCode);
    void SetPushCustomEventPlatform();
    void SaveData();
    void RequestTimeServer();
    // Starts the one-second ticker ("Service.COUNT_ONE_SEC" every second of real time).
    engine::TaskHandle IE_CountOneSec();
    // The ad module's start (set by the ad side of the facade); run by InitAdsAfterGDPR.
    std::function<void()> initAds;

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
    // The asset's no-ads switch; logs the switches (never the asset's identifiers or keys).
    bool IsConfigNoAds();

    // Support, rating and diagnostics.
    // The in-app review flow; on any error the store page. callback runs once it is settled.
    void RateUs(std::function<void()> callback = nullptr);
    void RequestInAppReview(std::function<void()> callback) {
        engine::Log::Info("Request in-app review");
        RateUs(std::move(callback));
    }
    void SendEmail();
    std::filesystem::path SaveLogToFile();
    void RequestUserIdfa();
    void SendATTAnalytic(const std::string& eventName);
    const std::string& UserIdfa() const { return m_UserIDFA; }
    // "market://details?id=" + identifier on Android; the store address setting per platform.
    std::string StorePageUrl() const;
    // Opens an address (a store page, a web page) through openUrl; without one, the platform device.
    void OpenUrl(const std::string& url);
    std::function<void(const std::string& url)> openUrl;
    // Opens a written mail file; without one, the platform device opens it as a file.
    std::function<void(const std::filesystem::path& eml)> openMail;
    // Platform pieces; the simulations are bound when these are left empty.
    std::shared_ptr<IReviewService> reviewService;
    std::shared_ptr<IAdvertisingIdSource> advertisingId;

    static int GetIntDeviceVerion(const std::string& version);
    static std::string MyEscapeURL(const std::string& url);
    void OpenAppSetingIos() {}
    // Run the action when it (or the object) is not null.
    static void SafeInvoke(const std::function<void()>& action) {
        if (action) action();
    }
    template <class T>
    static void DoActionIfNotNull(T* object, const std::function<void(T*)>& action) {
        if (object && action) action(object);
    }

    // Lifecycle, called by the dispatcher.
    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourAwake() override;
    void BehaviourStart() override;
    void BehaviourUpdate(float deltaTime) override;
    void BehaviourPauseApp(bool isPaused) override;
    void BehaviourQuitApp() override;
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;

protected:
    std::shared_ptr<IAdsService> m_Ads;  // ads
    // Binds every service once; isInit is set before anything is bound, so an accessor called
    // while binding (a module asking for another service) does not bind again.
    void InitBindingInjection();
    void OnTimeServerAnswer(bool ok);

    bool isInit = false;
    bool isInitAllServices = false;
    bool isInitAwake = false;
    bool m_IsNewInstall = true;
    bool m_IsInitializing = true;
    std::vector<std::string> m_InitEvents;
    std::string m_UserIDFA;

    std::shared_ptr<ServicesConfig> m_OwnConfig;
    std::shared_ptr<IJsonService> m_Json;
    std::shared_ptr<IDataService> m_DataNormal;
    std::shared_ptr<IDataService> m_DataSecure;
    std::shared_ptr<IDataService> m_DataRemote;
    std::shared_ptr<ITimeService> m_Time;
    std::shared_ptr<TimeServerModule> m_TimeServer;
    std::shared_ptr<UserLocationIP> m_Location;
    std::shared_ptr<EventCountModule> m_EventCount;
    std::shared_ptr<RetentionModule> m_Retention;
    std::shared_ptr<ServiceData> m_ServiceData;
    std::shared_ptr<ISetUpSdkService> m_SetUpSocial;
    std::shared_ptr<ISetUpSdkService> m_SetUpPlatform;
    std::shared_ptr<ISdkStarter> m_SocialSdk, m_PlatformSdk;
    std::shared_ptr<SocialSdkSim> m_SocialSim;
    std::shared_ptr<PlatformAnalyticsSim> m_PlatformSim;
    std::unique_ptr<PersistentEventQueue> m_PlatformQueue, m_SocialQueue;
    PlatformAnalyticModule* m_PlatformAnalytic = nullptr;
    std::shared_ptr<AttributionAnalyticModule> m_AttributionAnalytic;
    std::shared_ptr<SecondAttributionModule> m_SecondAttribution;
    std::shared_ptr<IAnalyticABTestService> m_ABTest;
    std::shared_ptr<ILoginService> m_Login;
    std::shared_ptr<ILeaderBoardService> m_LeaderBoard;
    std::shared_ptr<IScoreService> m_Score;
    std::vector<std::shared_ptr<IAnalyticEvent>> m_ListAnalytics;
    std::unique_ptr<engine::HttpClient> m_Http;
};

}  // namespace Tarn
