// Start-up of the services facade: binding, the start-up event queue, the first-run flag and
// saving.
#include "ServicesFixture.h"

#include <cmath>

#include "framework/EventList.h"

namespace {

using svc_test::ServicesTest;
using Tarn::ServicesController;

// Records its creation call and every event it hears in one shared journal.
class Recorder : public Tarn::_BaseBehaviour,
                 public Tarn::IController,
                 public Tarn::IEventListener,
                 public Tarn::IEventAwake,
                 public Tarn::IEventStart {
public:
    std::vector<std::string>* journal = nullptr;
    std::string name;
    std::function<void()> onAwake;
    void LocateController() override {}
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourAwake() override {
        journal->push_back(name + " awake");
        if (onAwake) onAwake();
    }
    void BehaviourStart() override {}
    void OnEventRaise(const std::string& e, const Tarn::EventParam& p) override {
        if (e.rfind("Test.", 0) == 0 || e.rfind("Service.", 0) == 0) {
            bool fromFacade = p.sender.get() == Tarn::Controllers::Get<ServicesController>();
            journal->push_back(name + " " + e + (fromFacade ? "" : " (other sender)"));
        }
    }
};

struct Startup : ServicesTest {
    std::vector<std::string> journal;
    ServicesController* services = nullptr;
    Recorder *before = nullptr, *after = nullptr;

    void Build() {
        engine::Entity* root = rt->scene().CreateInactive("Events");
        before = rt->scene().CreateObject("Before", root)->Add<Recorder>();
        services = rt->scene().CreateObject("Services", root)->Add<ServicesController>();
        after = rt->scene().CreateObject("After", root)->Add<Recorder>();
        before->journal = after->journal = &journal;
        before->name = "before";
        after->name = "after";
        root->Add<Tarn::EventController>();
        // A controller ahead of the facade queues two start-up events from its creation call.
        before->onAwake = [this] {
            services->RaiseInitEvent("Test.ONE");
            services->RaiseInitEvent("Test.TWO");
        };
        root->SetActive(true);
    }
};

TEST_F(Startup, QueuedEventsArriveOnceInOrderAfterEveryCreationCall) {
    Build();
    // Both events have been queued by now, yet only the creation calls are in the journal.
    EXPECT_EQ(journal, (std::vector<std::string>{"before awake", "after awake"}));
    rt->Step(0.02);  // before the first frame: the queue is raised
    // A lower bound, since service events may follow in the same step. The fatal check also keeps
    // the iterator range below inside the vector.
    ASSERT_GE(journal.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(journal.begin(), journal.begin() + 6),
              (std::vector<std::string>{"before awake", "after awake", "before Test.ONE", "after Test.ONE",
                                        "before Test.TWO", "after Test.TWO"}));
    // Once live, a start-up event is raised at once.
    services->RaiseInitEvent("Test.THREE");
    // Only the last two lines are compared, because the journal may already hold service events by
    // this point.
    EXPECT_EQ(std::vector<std::string>(journal.end() - 2, journal.end()),
              (std::vector<std::string>{"before Test.THREE", "after Test.THREE"}));

    // The simulated SDKs (ready) report at the next frames: each loaded event once.
    for (int i = 0; i < 5; ++i) rt->Step(0.02);
    auto count = [&](const std::string& s) { return std::count(journal.begin(), journal.end(), s); };
    EXPECT_EQ(count("after Service.SOCIAL_LOADED"), 1);
    EXPECT_EQ(count("after Service.PLATFORM_LOADED"), 1);
    // Two more seconds of frames, in which a repeated report would raise the count above 1.
    for (int i = 0; i < 20; ++i) rt->Step(0.1);
    EXPECT_EQ(count("after Service.SOCIAL_LOADED"), 1);
}

TEST_F(Startup, SdkThatNeverAnswersOrFailsRaisesNoLoadedEvent) {
    Settings().Set("platformSdkReadiness", "failing");
    Settings().Set("socialSdkReadiness", "never");
    Build();
    for (int i = 0; i < 10; ++i) rt->Step(0.1);
    for (const auto& line : journal) EXPECT_EQ(line.find("LOADED"), std::string::npos) << line;
    EXPECT_TRUE(log.Has("Could not resolve all Platform dependencies: MissingDependencies"));
    EXPECT_EQ(services->BindingPart().SetUpPlatform()->GetState(), Tarn::SdkState::FailInit);
    EXPECT_EQ(services->BindingPart().SetUpSocial()->GetState(), Tarn::SdkState::Initializing);
    // A second set-up call while initialising is refused and logged.
    services->BindingPart().SetUpSocial()->Init(nullptr);
    EXPECT_TRUE(log.Has("Call Init Social while initializing"));
}

TEST_F(Startup, LateSdkReportsAfterItsDelay) {
    Settings().Set("platformSdkReadiness", "late");
    Settings().Set("sdkLateSeconds", "2");
    Build();
    // Ten steps of 0.1 s reach 1.0 s, short of the 2 s delay; the fifteen further steps below
    // reach 2.5 s, past it.
    for (int i = 0; i < 10; ++i) rt->Step(0.1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after Service.PLATFORM_LOADED"), 0);
    for (int i = 0; i < 15; ++i) rt->Step(0.1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after Service.PLATFORM_LOADED"), 1);
}

TEST_F(Startup, FirstTimeFlagIsTrueOnceThenFalseAcrossRuns) {
    Build();
    EXPECT_TRUE(services->IsNewInstall());
    // The stored flag is already false while IsNewInstall() still answers true for this run. The
    // default passed is true, so a missing key would fail here.
    EXPECT_FALSE(services->DataNormal()->GetBool(ServicesController::SERVICE_FIRST_TIME, true));
    services->BehaviourPauseApp(true);  // saved at pause
    for (int run = 0; run < 2; ++run) {
        // Replaces the runtime but keeps the stored preferences, which is what a restart looks
        // like. The old component pointers are invalid until Build() sets new ones.
        NewRuntime();
        journal.clear();
        Build();
        EXPECT_FALSE(services->IsNewInstall()) << "run " << run + 2;
    }
}

TEST_F(Startup, ServiceDataSurvivesASaveAndIsPooled) {
    Build();
    // The addresses match, so the pool and the facade share one object and a change made through
    // either is seen by both.
    EXPECT_EQ(Tarn::Pool::Get<Tarn::ServiceData>(), &services->GetServiceData());
    services->GetServiceData().isNoAds = true;
    services->GetServiceData().timeCheckType = Tarn::TimeCheckType::Mix;
    // Quitting writes the data. The values read after the rebuild therefore come from storage and
    // not from the earlier object.
    services->BehaviourQuitApp();
    NewRuntime();
    journal.clear();
    Build();
    EXPECT_TRUE(services->GetServiceData().isNoAds);
    EXPECT_EQ(services->GetServiceData().timeCheckType, Tarn::TimeCheckType::Mix);
    // The stored text holds the five fields, the custom parameters as null.
    std::string text = services->DataSecure()->GetString(ServicesController::SERVICE_DATA_KEY, "");
    // The exact text also fixes the field order and the policy's form as a number, with Mix
    // written as 2. A change to either alters the format of data already saved.
    EXPECT_EQ(text, R"({"isNoAds":true,"isNoAdsReward":false,"isInterFallbackForReward":false,"timeCheckType":2,"dictCustomParams":null})");
}

TEST_F(Startup, TickerRaisesEverySecondOfRealTime) {
    Build();
    rt->Step(0.02);
    services->IE_CountOneSec();
    // Cleared after the start, so that only ticks from the steps below are counted.
    journal.clear();
    engine::Time::set_timeScale(0.1f);  // game time does not matter
    // 35 steps of 0.1 s make 3.5 s of real time, hence three ticks. At a scale of 0.1 that is only
    // 0.35 s of game time, which would give none.
    for (int i = 0; i < 35; ++i) rt->Step(0.1);
    // The scale is global state and is put back so that later tests run at normal speed.
    engine::Time::set_timeScale(1.0f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after Service.COUNT_ONE_SEC"), 3);
}

TEST(ServicesConfigAsset, ReadsTheShippedAssetAndSkipsABadTestEntry) {
    auto shipped = Tarn::ServicesConfig::Load(std::string(TARN_SOURCE_DIR) + "/assets/config/ServicesConfig.json");
    EXPECT_EQ(shipped.GDPR_KEY, "Gdpr");
    ASSERT_TRUE(shipped.remoteCustomEventPlatform);
    EXPECT_EQ(shipped.GetRemoteConfigs().size(), 1u);
    EXPECT_TRUE(shipped.IsEditorAdsLoaded);
    EXPECT_EQ(shipped.MediationConfig.ios.appID, "tarn-sim-key");
    EXPECT_EQ(shipped.MediationConfig.android.bannerID, "banner-main");
    auto c = Tarn::ServicesConfig::FromJson(engine::Json::parse(
        R"({"bundleVersion": 7, "abTestConfigs": [{"KeyName": "a", "ListEventsAB": ["a_v1"], "ListRandomRatio": [1]},
            {"KeyName": 5}, "not a test"], "IsNoAds": "yes"})"));
    EXPECT_EQ(c.bundleVersion, 7);
    ASSERT_EQ(c.abTestConfigs.size(), 1u);
    EXPECT_EQ(c.abTestConfigs[0].KeyName, "a");
    EXPECT_FALSE(c.IsNoAds);  // the wrong kind keeps the default
    Tarn::ABTestConfig named;
    named.KeyName = "ab_x";
    named.ListEventsAB = {"ab_x_v5", "b", "c"};
    named.SetDefaultRatioAndAB();
    EXPECT_EQ(named.ListEventsAB, (std::vector<std::string>{"ab_x_v5", "ab_x_v6", "ab_x_v7"}));
    EXPECT_EQ(named.ListRandomRatio, (std::vector<int>{1, 1, 1}));
}

TEST(ServicesHelpers, VersionsEscapesAndSettings) {
    // The result is major * 1000 + minor, so 14.2.1 gives 14 * 1000 + 2 = 14002. The third part is
    // ignored.
    EXPECT_EQ(ServicesController::GetIntDeviceVerion("14.2.1"), 14002);
    EXPECT_EQ(ServicesController::GetIntDeviceVerion("9.3"), 9003);
    // A space becomes %20 and not a plus sign, so a literal plus has to be escaped too, as %2B.
    EXPECT_EQ(ServicesController::MyEscapeURL("a b+c/d"), "a%20b%2Bc%2Fd");
    EXPECT_EQ(Tarn::ServicesSettings::EnvName("timeServerUrl"), "TARN_TIME_SERVER_URL");
    auto s = Tarn::ServicesSettings::Defaults();
    s.Set("analyticsApiKey", "hunter2");
    EXPECT_EQ(s.Describe().find("hunter2"), std::string::npos);
    ::setenv("TARN_GEOLOCATION_URL", "http://127.0.0.1:1/json/", 1);
    // The environment is read during this call and the value is kept in the settings, so the
    // variable can be removed before the check.
    s.ApplyEnvironment();
    ::unsetenv("TARN_GEOLOCATION_URL");
    EXPECT_EQ(s.Get("geolocationUrl"), "http://127.0.0.1:1/json/");
}

TEST(ServicesSettingsNumbers, OutOfRangeAndNonNumbersNeverReachACast) {
    struct Case { const char* value; double timeout; std::size_t cap, batch; };
    const std::vector<Case> cases = {
        {"1e300", 600, 1'000'000, 1000},
        {"-1", 0.5, 1, 1},
        {"nan", 10, 5000, 50},
        {"inf", 600, 1'000'000, 1000},
        {"-inf", 0.5, 1, 1},
        {"lots", 10, 5000, 50},
        {"", 10, 5000, 50},
        {"12", 12, 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        auto s = Tarn::ServicesSettings::Defaults();
        for (const char* name : {"httpTimeoutSeconds", "analyticsQueueCap", "analyticsBatchSize"}) s.Set(name, c.value);
        EXPECT_EQ(s.HttpTimeoutSeconds(), c.timeout);
        EXPECT_EQ(s.AnalyticsQueueCap(), c.cap);
        EXPECT_EQ(s.AnalyticsBatchSize(), c.batch);
        const double n = s.GetNumber("httpTimeoutSeconds", 7);
        EXPECT_TRUE(std::isfinite(n)) << n;
    }
}

}  // namespace
