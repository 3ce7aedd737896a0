/*
 * Runs the start-up sequence of the services and forwards the game's calls to the parts that do
 * the work. BehaviourAwake binds the services, starts the SDKs, analytics and A/B tests, requests
 * the server time and binds the ads last. SDK answers that arrive before BehaviourStart are queued
 * by RaiseInitEvent and raised there in order, after which they go out at once. OnEventRaise
 * continues from those events: cached analytics are pushed and the remote configuration is loaded.
 * Methods that need a bound service call Init first, which does nothing once the binding exists.
 */
#include "services/ServicesController.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "services/ads/ConsentController.h"

namespace Tarn {

namespace {
// Shared by the whole process, so it should be set before a controller starts; InitServices passes
// the answer on to the SDKs and analytics.
bool s_DeviceBinding = false;
}

void ServicesController::UseDeviceBinding(bool device) { s_DeviceBinding = device; }
// The editor overrides the flag, so a device program run there still gets the mocks.
bool ServicesController::IsDeviceBinding() { return s_DeviceBinding && !engine::Application::isEditor(); }

void ServicesController::LocateController() { Controllers::Add<ServicesController>(this); }

void ServicesController::InitBindingInjection() {
    if (!config) {
        m_OwnConfig = std::make_shared<ServicesConfig>();
        config = m_OwnConfig.get();
    }
    m_Binding.Bind(settings, this);
}

// ---- start-up ----

void ServicesController::BehaviourAwake() {
    if (isInitAwake) return;
    SaveLog::Install();
    // The runtime drains the main-thread queue every frame; SDK answers arrive there.
    Init();
    InitServices();
    TimeServerModule* time = m_Binding.TimeServer();
    // The address and check type are set before the request so that the first one already uses
    // them.
    time->SetServerURL(m_Binding.DataSecure()->GetString(SERVER_URL_KEY, settings.Get("timeServerUrl")));
    time->SetCheckType(m_Binding.Data().timeCheckType);
    time->RequestTimeAuto(60, [this](bool ok) { OnTimeServerAnswer(ok); });
    m_AdsPart.Bind();
    isInitAwake = true;
}

// Used by both the automatic and the single request. A failed request changes nothing and raises
// no event. Retention is updated before the event so that listeners find the new time there.
void ServicesController::OnTimeServerAnswer(bool ok) {
    if (!ok) return;
    m_Binding.Retention()->UpdateTimeNow();
    EventController::RaiseEvent(EventList::Service::UPDATE_TIME_SERVER, EventParam());
}

void ServicesController::RequestTimeServer() {
    Init();
    m_Binding.TimeServer()->RequestTimeNow([this](bool ok) { OnTimeServerAnswer(ok); });
}

void ServicesController::InitServices() {
    Init();
    if (isInitAllServices) return;
    // Set before the work starts, so a call that comes back here from one of the steps below
    // returns at once.
    isInitAllServices = true;

    // Must come before the A/B tests at the end, which are given m_IsNewInstall.
    m_IsNewInstall = m_Binding.TakeFirstRun();
    // The callbacks go through RaiseInitEvent because an SDK may be ready while start-up is still
    // running, before listeners can expect its event.
    m_Binding.StartSdks(
        settings, IsDeviceBinding(), [this] { RaiseInitEvent(EventList::Service::SOCIAL_LOADED); },
        [this] { RaiseInitEvent(EventList::Service::PLATFORM_LOADED); });
    m_Binding.BindAccounts();
    m_Analytics.Bind(*config, settings, m_Binding, IsDeviceBinding());
    // Adds the attribution module between Bind and InitModules, so it is already in place when the
    // modules are initialised.
    InitSDKAfterATT(true);
    m_Analytics.InitModules();
    // Comes last because a test's callback pushes an event and sets a user property, which need
    // the analytics set up above.
    for (const auto& test : config->abTestConfigs) SetUpAbTest(test, config->bundleVersion);
}

void ServicesController::InitSDKAfterATT(bool) {
    m_Analytics.AddAttribution(*config, IsDeviceBinding());
    InitAdsAfterGDPR(false, false);
}

// The ad service itself is bound in the creation call (ServiceAds::Bind), once the saved switches
// are read.
void ServicesController::InitAdsAfterGDPR(bool, bool) {
    // Neither argument is read, nor is the one of InitSDKAfterATT: the consent state comes from
    // the consent functions.
    TellConsent();
    if (IsDeviceBinding() && !HasDeclinedConsent()) RequestUserIdfa();
}

void ServicesController::SetConsentChoice(bool accepted) {
    Init();
    // The answer is stored first because TellConsent takes no argument and reads the stored state
    // back.
    if (accepted) StoreAcceptConsent();
    else StoreDeclineConsent();
    TellConsent();
    // As after the consent screen: an accepting player's advertising id is asked for.
    if (accepted && IsDeviceBinding()) RequestUserIdfa();
}

void ServicesController::TellConsent() {
    const bool personalised = !HasDeclinedConsent();
    if (!personalised) engine::Log::Warning("Consent: non-personalised ads");
    m_Analytics.SetPersonalised(personalised);
    // During start-up this runs from InitServices, before BehaviourAwake binds the ads, so the
    // service can be null. The ads are told HasStoredConsent, while analytics gets the negation of
    // HasDeclinedConsent; the two are separate questions and not interchangeable.
    if (IAdsService* ads = m_AdsPart.Service()) ads->SetUserConsent(HasStoredConsent());
}

void ServicesController::SetUpAbTest(const ABTestConfig& abTest, int versionCode) {
    Init();
    m_Binding.ABTest()->SetUpTest(abTest, versionCode, m_IsNewInstall,
                                  [this, key = abTest.KeyName](const std::string& s) {
                                      engine::Log::Info("AB Test event:" + s);
                                      AnalyticParams p = NewAnalyticParams();
                                      (*p)["version"] = s;
                                      PushEvent(key, 1, p);
                                      SetUserProperty("AB_Version", s);
                                  });
}

// Holds events back until BehaviourStart clears m_IsInitializing, so listeners that are created in
// the same frame do not miss them.
void ServicesController::RaiseInitEvent(const std::string& name) {
    if (m_IsInitializing) {
        m_InitEvents.push_back(name);
        return;
    }
    EventController::RaiseEvent(name, EventParam(this));
}

void ServicesController::BehaviourStart() {
    // Cleared before the loop, so an event raised by a listener goes out at once instead of into a
    // queue that is no longer read. Moving the names to a local also keeps the loop off a vector
    // that could change under it.
    m_IsInitializing = false;
    auto queued = std::move(m_InitEvents);
    m_InitEvents.clear();
    for (const auto& name : queued) EventController::RaiseEvent(name, EventParam(this));
    m_AdsPart.Start();
}

// Uses the real-time clock and ignores the frame's delta time.
void ServicesController::BehaviourUpdate(float) { m_Analytics.Tick(engine::Time::realSeconds()); }

void ServicesController::BehaviourPauseApp(bool isPaused) {
    // Saved on pausing, not on resuming: a mobile system may end a paused app without a quit call.
    if (isPaused) SaveData();
}

void ServicesController::BehaviourQuitApp() { SaveData(); }

void ServicesController::SaveData() {
    Init();
    m_Binding.Save();
}

void ServicesController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent == EventList::Service::SOCIAL_LOADED) {
        PushCachedEvents();
    } else if (gameEvent == EventList::Service::PLATFORM_LOADED) {
        PushCachedEvents();
        // Runs once the remote data has answered: the event is raised, or queued if start-up is
        // not over, and then the remote switch is applied to analytics.
        m_Binding.DataRemote()->Load([this] {
            RaiseInitEvent(EventList::Service::REMOTE_CONFIG_LOADED);
            SetPushCustomEventPlatform();
        });
    }
    m_AdsPart.OnEvent(gameEvent);  // "Service.INIT_AD_DONE" and the ad loops
}

void ServicesController::SetPushCustomEventPlatform() { m_Analytics.ApplyRemoteSwitch(config, m_Binding.DataRemote()); }

engine::TaskHandle ServicesController::IE_CountOneSec() {
    struct Loop {
        // A static function taking self as a parameter, because coroutine parameters are copied
        // into its frame, whereas a lambda's captures would be lost with the lambda object. The
        // wait comes first, so the first event is a full second after the start.
        static engine::Task Run(ServicesController* self) {
            for (;;) {
                co_await engine::WaitRealSeconds{1.0f};
                EventController::RaiseEvent(EventList::Service::COUNT_ONE_SEC, EventParam(self));
            }
        }
    };
    return engine::StartTask(this, Loop::Run(this));
}

// ---- analytics ----

void ServicesController::PushEvent(const TrackingEvent::AnalyticEvent& evt) {
    PushEvent(evt.Name(), evt.GetValue(), evt.GetParams());
}

// The other overload ends here too. Init runs only the service binding; the analytics modules are
// bound in InitServices.
void ServicesController::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    Init();
    m_Analytics.Push(eventName, value, std::move(param));
}

void ServicesController::PushCachedEvents() {
    Init();
    m_Analytics.PushCached();
}

void ServicesController::SetUserProperty(const std::string& name, const std::string& property) {
    Init();
    m_Analytics.SetUserProperty(name, property);
}

// ---- ads ----

void ServicesController::ShowFullAds(std::function<void()> close, std::function<void()> canShow,
                                     std::function<void()> cantShow) {
    m_AdsPart.ShowFullAds(std::move(close), std::move(canShow), std::move(cantShow));
}

bool ServicesController::ShowFullAdsWithTime(float t, std::function<void()> close, std::function<void()> canShow) {
    return m_AdsPart.ShowFullAdsWithTime(t, std::move(close), std::move(canShow));
}

void ServicesController::ShowRewardAds(std::function<void()> close, std::function<void()> skip, bool isResetInterCD) {
    m_AdsPart.ShowRewardAds(std::move(close), std::move(skip), isResetInterCD);
}

bool ServicesController::IsConfigNoAds() {
    // Needed before config is read, since it may be null until the binding supplies a default.
    Init();
    engine::Log::Info(std::string("config: IsNoAds=") + (config->IsNoAds ? "true" : "false") +
                      ", IsEditorAdsLoaded=" + (config->IsEditorAdsLoaded ? "true" : "false") +
                      ", IsTestNoAnalytic=" + (config->IsTestNoAnalytic ? "true" : "false"));
    return config->IsNoAds;
}

// ---- support ----

void ServicesController::RateUs(std::function<void()> callback) {
    Init();
    // The lambda is the fallback to the store page; its address is built from the settings when it
    // runs, not now.
    m_Review.Run(settings, this, [this] { OpenUrl(ServiceSupport::StorePageUrl(settings)); }, std::move(callback));
}

}  // namespace Tarn
