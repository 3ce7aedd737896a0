#include "services/ServicesController.h"
#include "services/ads/ConsentController.h"

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Prefs.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"

namespace Tarn {

namespace {
bool s_DeviceBinding = false;
}

void ServicesController::UseDeviceBinding(bool device) { s_DeviceBinding = device; }
bool ServicesController::IsDeviceBinding() { return s_DeviceBinding && !engine::Application::isEditor(); }

void ServicesController::LocateController() { Controllers::Add<ServicesController>(this); }

void ServicesController::InitBindingInjection() {
    isInit = true;
    if (!config) {
        m_OwnConfig = std::make_shared<ServicesConfig>();
        config = m_OwnConfig.get();
    }
    const double timeout = settings.HttpTimeoutSeconds();
    engine::Log::Info("Services settings: " + settings.Describe());
    m_Http = std::make_unique<engine::HttpClient>();
    m_Json = std::make_shared<LibraryJsonModule>();
    m_Time = std::make_shared<TimeModule>();

    m_DataNormal = std::make_shared<PrefsStoreModule>(m_Json);
    if (engine::Application::isEditor())
        m_DataSecure = std::make_shared<SecurePrefsStoreUtilModule>(m_Json);
    else
        m_DataSecure = std::make_shared<SecurePrefsStoreModule>(m_Json);

    m_Location = std::make_shared<UserLocationIP>(m_Json.get(), settings.Get("geolocationUrl"), timeout);
    m_TimeServer = std::make_shared<TimeServerModule>(this, m_Json.get(), timeout);

    m_EventCount = std::make_shared<EventCountModule>(m_DataNormal.get());
    m_Retention = std::make_shared<RetentionModule>(m_DataNormal.get(), m_TimeServer.get());

    m_ServiceData = m_DataSecure->GetObject<std::shared_ptr<ServiceData>>(SERVICE_DATA_KEY, std::make_shared<ServiceData>());
    if (!m_ServiceData) m_ServiceData = std::make_shared<ServiceData>();
    Pool::Set<ServiceData>(m_ServiceData);

    // The remote-configuration store is the plain store.
    m_DataRemote = m_DataNormal;
}

void ServicesController::BehaviourAwake() {
    if (isInitAwake) return;
    SaveLog::Install();
    // The runtime drains the main-thread queue every frame; SDK answers arrive there.
    Init();
    InitServices();
    std::string url = m_DataSecure->GetString(SERVER_URL_KEY, settings.Get("timeServerUrl"));
    m_TimeServer->SetServerURL(url);
    m_TimeServer->SetCheckType(m_ServiceData->timeCheckType);
    m_TimeServer->RequestTimeAuto(60, [this](bool ok) { OnTimeServerAnswer(ok); });
    InitAds();
    isInitAwake = true;
}

void ServicesController::OnTimeServerAnswer(bool ok) {
    if (!ok) return;
    m_Retention->UpdateTimeNow();
    EventController::RaiseEvent(EventList::Service::UPDATE_TIME_SERVER, EventParam());
}

void ServicesController::RequestTimeServer() {
    Init();
    m_TimeServer->RequestTimeNow([this](bool ok) { OnTimeServerAnswer(ok); });
}

void ServicesController::InitServices() {
    Init();
    if (isInitAllServices) return;
    isInitAllServices = true;

    m_IsNewInstall = m_DataNormal->GetBool(SERVICE_FIRST_TIME, true);
    if (m_IsNewInstall) m_DataNormal->SetBool(SERVICE_FIRST_TIME, false);

    m_SetUpSocial = std::make_shared<SetUpSdkMock>();
    m_SetUpPlatform = std::make_shared<SetUpSdkMock>();
    const double late = settings.SdkLateSeconds();
    m_SocialSdk = std::make_shared<SimulatedSdk>("Social", ParseReadiness(settings.Get("socialSdkReadiness")), late);
    m_PlatformSdk =
        std::make_shared<SimulatedSdk>("Platform", ParseReadiness(settings.Get("platformSdkReadiness")), late);
    m_SetUpSocial = std::make_shared<SetUpSocialModule>(m_SocialSdk, "", IsDeviceBinding());
    m_SetUpSocial->Init([this](bool) { RaiseInitEvent(EventList::Service::SOCIAL_LOADED); });
    m_SetUpPlatform = std::make_shared<SetUpPlatformModule>(m_PlatformSdk);
    m_SetUpPlatform->Init([this](bool ok) {
        if (ok) RaiseInitEvent(EventList::Service::PLATFORM_LOADED);
    });

    m_Login = std::make_shared<LoginMock>();
    m_LeaderBoard = std::make_shared<LeaderBoardMock>();
    m_Score = std::make_shared<ScoreModule>(m_DataSecure.get(), m_LeaderBoard.get());

    m_ABTest = std::make_shared<AnalyticABTestModule>(m_DataNormal.get());

    m_ListAnalytics.clear();
    if (config->IsTestNoAnalytic || !IsDeviceBinding()) {
        m_ListAnalytics.push_back(std::make_shared<AnalyticEventMock>());
    } else {
        const std::string dir = engine::Application::dataFolder();
        const auto cap = settings.AnalyticsQueueCap();
        m_SocialQueue = std::make_unique<PersistentEventQueue>(std::filesystem::path(dir) / "analytics-social.sqlite", cap);
        m_PlatformQueue =
            std::make_unique<PersistentEventQueue>(std::filesystem::path(dir) / "analytics-platform.sqlite", cap);
        m_SocialSim = std::make_shared<SocialSdkSim>(m_SocialSdk.get());
        m_PlatformSim = std::make_shared<PlatformAnalyticsSim>(
            m_PlatformQueue.get(), settings.Get("analyticsCollectorUrl"),
            settings.AnalyticsBatchSize(),
            settings.HttpTimeoutSeconds());
        m_ListAnalytics.push_back(std::make_shared<SocialAnalyticEvent>(m_SocialSim.get(), m_SocialQueue.get()));
        auto platform =
            std::make_shared<PlatformAnalyticModule>(m_SetUpPlatform.get(), m_PlatformSim.get(), m_PlatformQueue.get());
        m_PlatformAnalytic = platform.get();
        m_ListAnalytics.push_back(platform);
        engine::Log::Warning("Platform Analytic SDK Version: " + config->platformSDKVersion);
    }

    m_DataRemote = m_DataNormal;
    InitSDKAfterATT(true);
    for (auto& m : m_ListAnalytics) m->Init();
    for (const auto& test : config->abTestConfigs) SetUpAbTest(test, config->bundleVersion);
}

void ServicesController::InitSDKAfterATT(bool) {
    if (engine::Application::isEditor()) {
        engine::Log::Warning("Attribution Android ID: " + config->attributionConfig.androidID);
        engine::Log::Warning("Attribution iOS ID: " + config->attributionConfig.iosID);
    }
    m_AttributionAnalytic =
        std::make_shared<AttributionAnalyticModule>(config->attributionConfig.androidID, config->attributionConfig.iosID,
                                                    IsDeviceBinding());
    m_SecondAttribution = std::make_shared<SecondAttributionModule>(config->secondAttributionConfig.androidID,
                                                                    config->secondAttributionConfig.iosID, IsDeviceBinding());
    m_ListAnalytics.push_back(m_AttributionAnalytic);
    m_ListAnalytics.push_back(m_SecondAttribution);
    InitAdsAfterGDPR(false, false);
}

void ServicesController::InitAdsAfterGDPR(bool, bool) {
    if (initAds) initAds();
    TellConsent();
    if (IsDeviceBinding() && !HasDeclinedConsent()) RequestUserIdfa();
}

void ServicesController::SetConsentChoice(bool accepted) {
    Init();
    if (accepted) StoreAcceptConsent();
    else StoreDeclineConsent();
    TellConsent();
}

void ServicesController::TellConsent() {
    const bool personalised = !HasDeclinedConsent();
    if (!personalised) engine::Log::Warning("Consent: non-personalised ads");
    for (auto& m : m_ListAnalytics) m->SetPersonalised(personalised);
    if (m_Ads) m_Ads->SetUserConsent(HasStoredConsent());
}

void ServicesController::SetUpAbTest(const ABTestConfig& abTest, int versionCode) {
    Init();
    m_ABTest->SetUpTest(abTest, versionCode, m_IsNewInstall, [this, key = abTest.KeyName](const std::string& s) {
        engine::Log::Info("AB Test event:" + s);
        AnalyticParams p = NewAnalyticParams();
        (*p)["version"] = s;
        PushEvent(key, 1, p);
        SetUserProperty("AB_Version", s);
    });
}

void ServicesController::RaiseInitEvent(const std::string& name) {
    if (m_IsInitializing) {
        m_InitEvents.push_back(name);
        return;
    }
    EventController::RaiseEvent(name, EventParam(this));
}

void ServicesController::BehaviourStart() {
    m_IsInitializing = false;
    auto queued = std::move(m_InitEvents);
    m_InitEvents.clear();
    for (const auto& name : queued) EventController::RaiseEvent(name, EventParam(this));
    StartAds();
}

void ServicesController::BehaviourUpdate(float) {
    if (m_PlatformSim) m_PlatformSim->Tick(engine::Time::realSeconds());
    if (m_SocialQueue) m_SocialQueue->Flush();  // writes what an unwritable file held back
}

void ServicesController::BehaviourPauseApp(bool isPaused) {
    if (isPaused) SaveData();
}

void ServicesController::BehaviourQuitApp() { SaveData(); }

void ServicesController::SaveData() {
    Init();
    m_DataSecure->SetObject(SERVICE_DATA_KEY, *m_ServiceData);
    m_DataNormal->Save();
    m_DataSecure->Save();
}

void ServicesController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent == EventList::Service::SOCIAL_LOADED) {
        PushCachedEvents();
    } else if (gameEvent == EventList::Service::PLATFORM_LOADED) {
        PushCachedEvents();
        m_DataRemote->Load([this] {
            RaiseInitEvent(EventList::Service::REMOTE_CONFIG_LOADED);
            SetPushCustomEventPlatform();
        });
    }
    OnAdsEvent(gameEvent);  // "Service.INIT_AD_DONE" and the ad loops
}

void ServicesController::SetPushCustomEventPlatform() {
    if (config && config->remoteCustomEventPlatform && m_PlatformAnalytic)
        m_PlatformAnalytic->IsDisable = !m_DataRemote->GetBool(config->remoteCustomEventPlatform->keyName, true);
}

engine::TaskHandle ServicesController::IE_CountOneSec() {
    struct Loop {
        static engine::Task Run(ServicesController* self) {
            for (;;) {
                co_await engine::WaitRealSeconds{1.0f};
                EventController::RaiseEvent(EventList::Service::COUNT_ONE_SEC, EventParam(self));
            }
        }
    };
    return engine::StartTask(this, Loop::Run(this));
}

void ServicesController::PushEvent(const TrackingEvent::AnalyticEvent& evt) {
    PushEvent(evt.Name(), evt.GetValue(), evt.GetParams());
}

void ServicesController::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    Init();
    PushCachedEvents();
    if (!param) param = NewAnalyticParams();
    if (!param->is_object()) *param = engine::Json::object();
    (*param)["count"] = m_EventCount->IncreaseCount(eventName);
    (*param)["Dx"] = m_Retention->m_CountDate;
    (*param)["Dy"] = m_Retention->m_CountDay;
    if (m_ServiceData->dictCustomParams) {
        auto it = m_ServiceData->dictCustomParams->find(eventName);
        if (it != m_ServiceData->dictCustomParams->end() && it->second) {
            engine::Json extra = it->second();
            if (extra.is_object())
                for (auto e = extra.begin(); e != extra.end(); ++e) (*param)[e.key()] = e.value();
        }
    }
    for (auto& module : m_ListAnalytics)
        if (module) module->PushEvent(eventName, value, param);
}

void ServicesController::PushCachedEvents() {
    Init();
    for (auto& module : m_ListAnalytics)
        if (module) module->PushCachedEvents();
}

void ServicesController::SetUserProperty(const std::string& name, const std::string& property) {
    Init();
    for (auto& module : m_ListAnalytics)
        if (module) module->SetUserProperty(name, property);
}

bool ServicesController::IsConfigNoAds() {
    Init();
    engine::Log::Info(std::string("config: IsNoAds=") + (config->IsNoAds ? "true" : "false") +
                      ", IsEditorAdsLoaded=" + (config->IsEditorAdsLoaded ? "true" : "false") +
                      ", IsTestNoAnalytic=" + (config->IsTestNoAnalytic ? "true" : "false"));
    return config->IsNoAds;
}

// ---- support, rating, diagnostics ----

std::string ServicesController::StorePageUrl() const {
    const std::string platform = engine::Application::platform();
    const char* key = platform == "Android" ? "storeUrlAndroid" : platform == "iOS" ? "storeUrlIos" : "storeUrlDesktop";
    const std::string base = settings.Get(key);
    return base.empty() ? std::string() : base + engine::Application::identifier();
}

void ServicesController::OpenUrl(const std::string& url) {
    if (url.empty()) {
        engine::Log::Warning("No address set: nothing opened");
        return;
    }
    if (openUrl) openUrl(url);
    else engine::Device::Current().OpenUrl(url);
}

void ServicesController::RateUs(std::function<void()> callback) {
    Init();
    if (!reviewService) {
        const std::string mode = settings.Get("reviewService");
        if (mode != "none") reviewService = std::make_shared<SimulatedReviewService>(mode);
    }
    auto done = std::make_shared<std::function<void()>>(std::move(callback));
    auto finish = [done] {
        if (*done) (*done)();
    };
    if (!reviewService) {
        OpenUrl(StorePageUrl());
        finish();
        return;
    }
    auto review = reviewService;
    engine::Ref<engine::Object> self(this);
    review->RequestReviewFlow([this, self, review, finish](std::string error) {
        if (!self) return;
        if (!error.empty()) {
            engine::Log::Error("request review info error:" + error);
            OpenUrl(StorePageUrl());
            finish();
            return;
        }
        review->LaunchReviewFlow([this, self, finish](std::string error2) {
            if (!self) return;
            if (!error2.empty()) {
                engine::Log::Error("launch review error:" + error2);
                OpenUrl(StorePageUrl());
            }
            finish();
        });
    });
}

void ServicesController::RequestUserIdfa() {
    m_UserIDFA = engine::Prefs::GetString(USER_IDFA, "");
    if (!m_UserIDFA.empty()) {
        engine::Log::Info("advertisingId " + m_UserIDFA);
        return;
    }
    if (!advertisingId) advertisingId = std::make_shared<SimulatedAdvertisingId>(settings.Get("advertisingId"));
    engine::Ref<engine::Object> self(this);
    advertisingId->Request([this, self](std::string id, bool tracking, std::string error) {
        if (!self) return;
        engine::Log::Info("advertisingId " + id + " , " + (tracking ? "True" : "False") + " , " + error);
        if (!id.empty()) m_UserIDFA = id;
    });
}

void ServicesController::SendATTAnalytic(const std::string& eventName) {
    Init();
    if (settings.Get("trackingFormUrl").empty()) return;  // no address set: nothing is sent
    engine::HttpOptions options;
    options.timeoutSeconds = settings.HttpTimeoutSeconds();
    m_Http->PostForm(settings.Get("trackingFormUrl"), BuildATTForm(eventName), [](const engine::HttpResponse&) {},
                     options);
}

std::filesystem::path ServicesController::SaveLogToFile() {
    Init();
    std::filesystem::path file = std::filesystem::path(engine::Application::dataFolder()) / "log.txt";
    std::string player = "null";
    if (PlayerSecret* p = Pool::Get<PlayerSecret>()) player = m_Json->ToJson(*p);
    engine::Log::Info("playerDataEncrypt:\n" + EncipherPlayerData(player));
    std::string text = BuildLogFileText(m_UserIDFA, SaveLog::GetLog(), player);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return file;
}

void ServicesController::SendEmail() {
    std::filesystem::path log = SaveLogToFile();
    const std::string product = engine::Application::productName();
    SupportMail mail;
    mail.to = settings.Get("supportEmail");
    mail.subject = product + (engine::Application::platform() == "Android" ? " Android Support" : " IOS Support");
    mail.body = product + " version: " + engine::Application::version() + "\n\nHello, \n";
    mail.title = "Support";
    mail.attachment = log;
    engine::Log::Info("message SendEmail: " + mail.body);
    std::string dir = settings.Get("mailOutboxDir");
    std::filesystem::path outbox = dir.empty() ? std::filesystem::path(engine::Application::dataFolder()) / "outbox"
                                               : std::filesystem::path(dir);
    std::filesystem::path eml = WriteEml(outbox, mail);
    if (openMail) openMail(eml);
    else {
        std::error_code ec;
        engine::Device::Current().OpenFile(std::filesystem::absolute(eml, ec));
    }
}

int ServicesController::GetIntDeviceVerion(const std::string& version) {
    auto dot = version.find('.');
    auto num = [](const std::string& s) {
        try {
            return std::stoi(s);
        } catch (...) {
            return 0;
        }
    };
    int major = num(version.substr(0, dot));
    int minor = 0;
    if (dot != std::string::npos) {
        std::string rest = version.substr(dot + 1);
        minor = num(rest.substr(0, rest.find('.')));
    }
    return major * 1000 + minor;
}

std::string ServicesController::MyEscapeURL(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : url) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else if (c == ' ') out += "%20";
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void AnalyticEventMock::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    if (IsDisable) return;
    engine::Json params = param ? *param : engine::Json::object();
    engine::Log::Info("AnalyticMockEvent " + eventName + ": " + params.dump());
    events.push_back({eventName, value, std::move(params)});
}

void AnalyticEventMock::SetUserProperty(const std::string& name, const std::string& property) {
    if (IsDisable) return;
    engine::Log::Info("AnalyticMock SetUserProperty: " + name + "; " + property);
    userProperties.emplace_back(name, property);
}

}  // namespace Tarn
