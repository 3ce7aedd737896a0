#pragma once
// The one object through which the game reaches outside services. It binds one implementation per
// service interface on first use ("binding"); every accessor runs the binding first. The work
// lives in parts with one owner each: the binding (ServiceBinding), the analytics fan-out
// (ServiceAnalytics), the ads (ServiceAds), support and diagnostics (ServiceSupport) and the
// review prompt (ReviewPrompt); the facade runs the start-up sequence over them. Programs
// that run on a device (the game binary) call UseDeviceBinding(true) before the scene starts;
// everything else (the editor, tests, tools) binds the mocks.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tween/Task.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/DataController.h"
#include "framework/DataService.h"
#include "framework/Events.h"
#include "services/ReviewPrompt.h"
#include "services/ServiceAds.h"
#include "services/ServiceAnalytics.h"
#include "services/ServiceBinding.h"
#include "services/ServiceSupport.h"
#include "services/ServicesConfig.h"
#include "services/VersionText.h"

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
    static constexpr const char* SERVICE_DATA_KEY = ServiceBinding::SERVICE_DATA_KEY;
    static constexpr const char* SERVICE_FIRST_TIME = ServiceBinding::SERVICE_FIRST_TIME;
    static constexpr const char* SERVER_URL_KEY = "ServerUrl";
    static constexpr const char* USER_IDFA = ServiceSupport::USER_IDFA;
    static constexpr const char* EVENT_COUNT_PREFIX = "EventCount.";

    // Device builds bind the SDK modules (over their simulations); others bind the mocks.
    static void UseDeviceBinding(bool device);
    static bool IsDeviceBinding();

    // The services configuration asset, set in the scene; a default one is used when none is.
    ServicesConfig* config = nullptr;
    // Settings in force (addresses, identifiers, SDK readiness); read at binding.
    ServicesSettings settings = ServicesSettings::Current();

    // Service accessors: bind on first use, then hand out the bound object (owned by the binding).
    IJsonService* Json() { return Init(), m_Binding.Json(); }
    IDataService* DataNormal() { return Init(), m_Binding.DataNormal(); }
    IDataService* DataSecure() override { return Init(), m_Binding.DataSecure(); }
    IDataService* DataRemote() { return Init(), m_Binding.DataRemote(); }
    ITimeService* Time() { return Init(), m_Binding.Time(); }
    ITimeServer* TimeServer() { return Init(), m_Binding.TimeServer(); }
    IUserLocation* Location() { return Init(), m_Binding.Location(); }
    IAnalyticABTestService* ABTest() { return Init(), m_Binding.ABTest(); }
    ILoginService* Login() { return Init(), m_Binding.Login(); }
    ILeaderBoardService* LeaderBoard() { return Init(), m_Binding.LeaderBoard(); }
    IScoreService* Score() { return Init(), m_Binding.Score(); }
    IAdsService* Ads() { return Init(), m_AdsPart.Service(); }
    // Runs the binding if it has not run yet.
    void Init() {
        if (!m_Binding.IsBound()) InitBindingInjection();
    }
    bool IsBound() const { return m_Binding.IsBound(); }
    ServiceData& GetServiceData() { return Init(), m_Binding.Data(); }
    bool IsNewInstall() const { return m_IsNewInstall; }
    RetentionModule* Retention() { return Init(), m_Binding.Retention(); }
    EventCountModule* EventCount() { return Init(), m_Binding.EventCount(); }
    // The bound analytics modules, in fan-out order.
    const std::vector<std::shared_ptr<IAnalyticEvent>>& Analytics() { return Init(), m_Analytics.Modules(); }

    // The parts behind the facade, each the one owner of its state.
    ServiceBinding& BindingPart() { return Init(), m_Binding; }
    ServiceAnalytics& AnalyticsPart() { return m_Analytics; }
    ServiceAds& AdsPart() { return m_AdsPart; }
    ServiceSupport& SupportPart() { return m_Support; }
    ReviewPrompt& Review() { return m_Review; }

    // Analytics (ServiceAnalytics): the one road of every analytics event.
    void PushEvent(const TrackingEvent::AnalyticEvent& evt);
    void PushEvent(const std::string& eventName, float value, AnalyticParams param);
    void PushCachedEvents();
    void SetUserProperty(const std::string& name, const std::string& property);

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

    // Ads (ServiceAds). Scene setting, read when the ad service is bound (the identifiers are the
    // configuration's MediationConfig):
    bool isAdsEnabled = false;  // bind the ad service at creation
    // Builds the scene's "CanvasBanner" (a separate banner canvas; unused by the game).
    std::function<engine::Entity*()> canvasBannerTemplate;

    bool IsCanShowFullAds() { return m_AdsPart.IsCanShowFullAds(); }
    bool IsCanShowFullAdsWithTime(float timeCondition) { return m_AdsPart.IsCanShowFullAdsWithTime(timeCondition); }
    void ShowFullAds(std::function<void()> closeCallback, std::function<void()> canShowCallback,
                     std::function<void()> cantShowCallback);
    // Shows a full-screen ad when timeCondition seconds have passed since the last one; true when
    // one was requested. closeCallback runs in every case, after the ad when there is one.
    bool ShowFullAdsWithTime(float timeCondition, std::function<void()> closeCallback,
                             std::function<void()> canShowCallback);
    void ResetTimeShowFullAds() { m_AdsPart.ResetTimeShowFullAds(); }
    // A rewarded ad: closeCallback grants the reward (watched, or no ad needed), skipCallback
    // runs when it was skipped or could not be shown. isResetInterCD: a watched ad restarts the
    // full-screen interval.
    void ShowRewardAds(std::function<void()> closeCallback, std::function<void()> skipCallback,
                       bool isResetInterCD);
    bool IsRewardLoaded() { return Init(), m_AdsPart.IsRewardLoaded(); }
    bool IsRewardWaiting() { return Init(), m_AdsPart.IsRewardWaiting(); }
    void ActiveNoAds(bool isActive) { Init(), m_AdsPart.ActiveNoAds(isActive); }
    void SetActiveBanner(AdsEnum, bool isActive) { Init(), m_AdsPart.SetActiveBanner(isActive); }
    // The banner height for a separate banner canvas of that scaler, and that canvas itself.
    float GetBannerHeight(engine::CanvasScaler* canvasScaler) { return m_AdsPart.GetBannerHeight(canvasScaler); }
    void ShowWhiteBanner() { m_AdsPart.ShowWhiteBanner(); }
    static engine::Task IE_LoadAd(ServicesController* self) { return ServiceAds::LoadLoop(self->m_AdsPart); }
    // The asset's no-ads switch; logs the switches (never the asset's identifiers or keys).
    bool IsConfigNoAds();

    // Support, rating and diagnostics (ServiceSupport, ReviewPrompt).
    // The in-app review flow; on any error the store page. callback runs once it is settled.
    void RateUs(std::function<void()> callback = nullptr);
    void RequestInAppReview(std::function<void()> callback) {
        engine::Log::Info("Request in-app review");
        RateUs(std::move(callback));
    }
    void SendEmail() { Init(), m_Support.SendEmail(settings, *m_Binding.Json()); }
    std::filesystem::path SaveLogToFile() { return Init(), m_Support.SaveLogToFile(*m_Binding.Json()); }
    void RequestUserIdfa() { m_Support.RequestUserIdfa(settings, this); }
    void SendATTAnalytic(const std::string& eventName) { Init(), m_Support.SendATTAnalytic(settings, eventName); }
    void OpenUrl(const std::string& url) { m_Support.OpenUrl(url); }

    static int GetIntDeviceVerion(const std::string& version) { return DeviceVersionCode(version); }
    static std::string MyEscapeURL(const std::string& url) { return EscapeUrl(url); }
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
    // Binds every service once; the binding counts as done before anything is bound, so an
    // accessor called while binding (a module asking for another service) does not bind again.
    void InitBindingInjection();
    void OnTimeServerAnswer(bool ok);

    bool isInitAllServices = false;
    bool isInitAwake = false;
    bool m_IsNewInstall = true;
    bool m_IsInitializing = true;
    std::vector<std::string> m_InitEvents;
    std::shared_ptr<ServicesConfig> m_OwnConfig;

    ServiceBinding m_Binding;
    ServiceAnalytics m_Analytics;
    ServiceAds m_AdsPart{*this};
    ServiceSupport m_Support;
    ReviewPrompt m_Review;
};

}  // namespace Tarn
