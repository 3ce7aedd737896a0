// Ads: the mediation module over the simulated network, the facade's pacing and rewards, the
// eCPM waterfall, the white strip and the consent screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/Task.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/Pool.h"
#include "services/AdsController.h"
#include "services/ServicesController.h"
#include "services/ads/ConsentController.h"
#include "services/ads/EcpmAdsModule.h"
#include "services/ads/MediationModule.h"

namespace {

using namespace Tarn;
using engine::AdFormat;
using Strings = std::vector<std::string>;

// Gives both platforms the same ids, so results don't depend on which platform the tests run on.
// Only the key varies, because a blank one is a case of its own.
AdsConfig Ids(const std::string& key = "key") {
    AdsPlatformConfig p{key, "inter", "banner", "reward"};
    return {p, p};
}

struct AdsFixture : ::testing::Test {
    std::filesystem::path dir;
    std::unique_ptr<engine::Runtime> rt;
    std::shared_ptr<engine::SimulatedAdNetwork> net;
    Strings log;

    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tarn-ads-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir);
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(dir / "prefs.sqlite"));
        engine::Log::SetSink([this](engine::LogType, const std::string& line) { log.push_back(line); });
        // Shows lines that would otherwise be filtered out, since many tests count log lines as
        // evidence.
        engine::Log::SetShowAll(true);
        Pool::ClearAll();
        Controllers::Clear();
        // Work queued on the main thread by an earlier test would otherwise run in this test's
        // first frames. TearDown drains again after the runtime is gone, for the same reason.
        engine::MainThreadDispatcher::Main().Drain();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        rt->Service<engine::TaskScheduler>();
    }
    void TearDown() override {
        net.reset();
        rt.reset();
        engine::MainThreadDispatcher::Main().Drain();
        engine::Application::SetEditor(false);
        engine::Prefs::Use(nullptr);
        engine::Log::SetSink(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    engine::SimulatedAdNetwork& Network(engine::AdScript script) {
        // The network takes its time from the runtime, so scripted delays pass only as frames are
        // stepped. The raw pointer is valid only while rt lives.
        engine::Runtime* r = rt.get();
        net = std::make_shared<engine::SimulatedAdNetwork>(std::move(script), [r] { return r->realSeconds(); });
        rt->Service<engine::AdNetworkService>().Set(net);
        return *net;
    }
    // Runs frames of 0.1 s for that long.
    void Run(double seconds) {
        // The small slack absorbs rounding: ten times 0.1 adds up to slightly less than 1, and
        // without it Run(1) would step an eleventh frame. A length between frames rounds up.
        for (double t = 0; t < seconds - 1e-9; t += 0.1) rt->Step(0.1);
    }
    // Counts lines that begin with the prefix, not lines that contain it further on.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const auto& l : log) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    int Loads(AdFormat f) const {
        int n = 0;
        for (const auto& r : net->loadRequests) n += r.first == f;
        return n;
    }
};

// One scripted outcome serves every request: the retry test below gets four failed loads from this
// single entry.
engine::AdScript Failing(double latency = 0.5) {
    engine::AdScript s = engine::AdScript::Honest();
    s.defaults.loads = {{false, 204, latency, 0}};
    return s;
}

// The tests are timed around these numbers: initialising takes 0.2 s, a load fills after 0.5 s
// unless told otherwise, and a rewarded ad must run for 3 s to count as watched.
engine::AdScript Filling(double latency = 0.5) {
    engine::AdScript s = engine::AdScript::Honest();
    s.defaults.loads = {{true, 204, latency, 0, 0.02, "Net"}};
    s.initDelay = 0.2;
    s.rewardedSeconds = 3;
    s.interstitialSeconds = 2;
    return s;
}

// ---- The mediation module ----

struct Mediation : AdsFixture {
    std::unique_ptr<MediationModule> module;
    AdsConfig config = Ids();
    std::vector<std::pair<std::string, engine::Json>> revenue;
    // Returns a module that is ready to use: the 0.5 s run lets initialisation finish first. The
    // module belongs to the fixture, so the reference ends at module.reset() or the next Make.
    MediationModule& Make(engine::AdScript script, bool consent = true) {
        Network(std::move(script));
        module = std::make_unique<MediationModule>(net);
        // The revenue callback captures the fixture and stores each report with its event name,
        // for the tests to inspect later.
        module->Init(config, consent, true, nullptr, [this](const std::string& name, float, const engine::Json& p) {
            revenue.emplace_back(name, p);
        });
        Run(0.5);
        EXPECT_TRUE(module->IsInit());
        return *module;
    }
};

TEST_F(Mediation, FailedLoadsAreRetriedThreeTimesThenNoMore) {
    struct Case {
        AdsEnum type;
        AdFormat format;
        const char* reloadLine;
    };
    for (Case c : {Case{AdsEnum::INTERSTITIAL, AdFormat::Interstitial, "Reload full ad after failed to load:"},
                   Case{AdsEnum::REWARD, AdFormat::Rewarded, "Reload reward after failed to load:"}}) {
        SCOPED_TRACE(AdsEnumName(c.type));
        log.clear();
        MediationModule& m = Make(Failing());
        std::vector<AdsEventArgs> answers;
        m.Load(c.type, [&](const AdsEventArgs& a) { answers.push_back(a); });
        // Far longer than four failures of 0.5 s need, so a fourth retry would have time to show
        // up.
        Run(10);
        EXPECT_EQ(Loads(c.format), 4);  // the request and three retries
        const std::string line = c.reloadLine;
        EXPECT_EQ(Count(line + "1"), 1);
        EXPECT_EQ(Count(line + "3"), 1);
        EXPECT_EQ(Count(line + "4"), 0);
        ASSERT_EQ(answers.size(), 1u);  // the caller's callback answers the first failure only
        EXPECT_FALSE(answers[0].isSuccess);
        // The placement loop still asks later; the module forwards it, without a new retry.
        m.Load(c.type, nullptr);
        Run(2);
        // The five are the first request, its three retries and this later one. Run(2) leaves time
        // for the new failure, and no further request follows it.
        EXPECT_EQ(Loads(c.format), 5);
        // The next round makes a new network and counts from zero, so the module of this round is
        // destroyed first.
        module.reset();
    }
}

TEST_F(Mediation, WatchedRewardedAdPaysBeforeTheCloseThenReloads) {
    MediationModule& m = Make(Filling());
    m.Load(AdsEnum::REWARD, nullptr);
    Run(1);
    ASSERT_TRUE(m.IsLoaded(AdsEnum::REWARD));
    std::vector<AdsEventArgs> answers;
    bool showingAtAnswer = false;
    m.Show(AdsEnum::REWARD, [&](const AdsEventArgs& a) {
        answers.push_back(a);
        // Read inside the callback, because by the time the test looks at the answers the ad might
        // be gone.
        showingAtAnswer = net->showing().has_value();
    });
    // Two seconds is short of the ad's three; the 1.5 s that follow take it to 3.5 s and past its
    // end.
    Run(2);
    EXPECT_TRUE(answers.empty());  // not before it has run out
    Run(1.5);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].isSuccess);
    EXPECT_FALSE(answers[0].isSkip);
    EXPECT_TRUE(showingAtAnswer);  // the reward comes while the ad is still on screen
    // Taken just before the close, so the one extra load can be put down to closing the ad.
    const int loads = Loads(AdFormat::Rewarded);
    net->Close();
    Run(0.3);
    EXPECT_EQ(answers.size(), 1u);  // the close adds nothing
    EXPECT_EQ(Loads(AdFormat::Rewarded), loads + 1);
    ASSERT_FALSE(revenue.empty());
    EXPECT_EQ(revenue.back().first, "rev_reward_ad");
    EXPECT_EQ(revenue.back().second["network_name"], "Net");
    EXPECT_EQ(revenue.back().second["ad_unit_id"], "reward");
    // A placement name the module doesn't know gets the plain revenue event name.
    EXPECT_EQ(m.EventName("other"), "rev");
}

TEST_F(Mediation, RewardedAdClosedEarlyOrNotLoadedReportsASkip) {
    MediationModule& m = Make(Filling());
    std::vector<AdsEventArgs> answers;
    m.Show(AdsEnum::REWARD, [&](const AdsEventArgs& a) { answers.push_back(a); });  // nothing loaded
    Run(0.2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].isSuccess);
    m.Load(AdsEnum::REWARD, nullptr);
    Run(1);
    m.Show(AdsEnum::REWARD, [&](const AdsEventArgs& a) { answers.push_back(a); });
    // One second of a three-second ad, so closing now is closing early.
    Run(1);
    net->Close();
    Run(0.3);
    ASSERT_EQ(answers.size(), 2u);
    // Closing early counts as success with a skip, while having nothing loaded counts as failure.
    // Code that pays a reward has to look at both flags: isSuccess alone would also pay for an ad
    // that was closed early.
    EXPECT_TRUE(answers[1].isSuccess);
    EXPECT_TRUE(answers[1].isSkip);
}

TEST_F(Mediation, TellsTheNetworkTheStoredConsentAndTrimsIds) {
    // Changed before Make, since Init is what hands the config to the module.
    config.android.interstitialID = config.ios.interstitialID = "  inter \t";
    MediationModule& m = Make(Filling(), false);
    // Comparing with an optional tells "was told no" apart from "was never told", which would be
    // an empty value.
    EXPECT_EQ(net->hasUserConsent, std::optional<bool>(false));
    EXPECT_FALSE(m.IsAcceptGDPR());
    EXPECT_EQ(m.GetInfo(AdsEnum::INTERSTITIAL), "inter");
}

TEST_F(Mediation, UninitialisedModuleFailsEveryRequest) {
    engine::AdScript s = Filling();
    s.initDelay.reset();  // never
    Network(s);
    MediationModule m(net);
    m.Init(config, true, true, nullptr, nullptr);
    Run(5);
    std::vector<AdsEventArgs> answers;
    // Even before initialisation is done each request gets its answer, so a caller waiting on the
    // callback is not left hanging.
    m.Load(AdsEnum::INTERSTITIAL, [&](const AdsEventArgs& a) { answers.push_back(a); });
    m.Show(AdsEnum::REWARD, [&](const AdsEventArgs& a) { answers.push_back(a); });
    Run(0.2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_FALSE(answers[0].isSuccess);
    EXPECT_FALSE(answers[1].isSuccess);
    EXPECT_FALSE(m.IsLoaded(AdsEnum::BANNER_BOTTOM));
}

// ---- The facade: pacing, rewards, counters, no-ads ----

// An ad service that answers at once, as told.
class FakeAds : public IAdsService {
public:
    bool loaded = true;
    // Given as the outcome of each Show, whatever type is asked for.
    AdsEventArgs result = AdsEventArgs::DONE;
    double ecpm = 0;
    std::string id = "unit";
    Strings calls;
    std::string GetInfo(AdsEnum) override { return id; }
    bool IsAcceptGDPR() override { return true; }
    // Records the call before answering, and answers within the call itself, so tests can check
    // the results without stepping a frame.
    void Load(AdsEnum t, AdsCallback cb) override {
        calls.push_back(std::string("load ") + AdsEnumName(t));
        if (cb) cb(loaded ? AdsEventArgs::DONE : AdsEventArgs::FAIL);
    }
    // Does not look at `loaded`: a test case with nothing loaded still gets `result`. The case
    // where a full-screen ad stands in for a rewarded one relies on this.
    void Show(AdsEnum t, AdsCallback cb) override {
        calls.push_back(std::string("show ") + AdsEnumName(t));
        if (cb) cb(result);
    }
    void SetOnClick(AdsEnum, std::function<void()>) override {}
    bool IsLoaded(AdsEnum t) override { return t == AdsEnum::INTERSTITIAL && interstitialLoaded ? *interstitialLoaded : loaded; }
    std::optional<bool> interstitialLoaded;  // none: as `loaded`
    void Hide(AdsEnum t) override { calls.push_back(std::string("hide ") + AdsEnumName(t)); }
    double GetEcpm(AdsEnum) override { return ecpm; }
    float GetBannerHeight() override { return 150; }
};

// Counts "GamePlay.NEW_GAME".
class NewGameProbe : public BaseBehaviour, public IEventListener {
public:
    int newGames = 0;
    bool IsActive() override { return true; }
    void OnEventRaise(const std::string& e, const EventParam&) override {
        newGames += e == EventList::GamePlay::NEW_GAME;
    }
};

struct Facade : AdsFixture {
    ServicesController* s = nullptr;
    AdsController* ads = nullptr;
    NewGameProbe* probe = nullptr;
    std::shared_ptr<FakeAds> fake = std::make_shared<FakeAds>();

    // The Game is in the pool before the tree is activated, so components find this one when they
    // start. The fake service is put in after activation, which makes it the one in use when a
    // test begins.
    void SetUp() override {
        AdsFixture::SetUp();
        Pool::Set<Tarn::Game>(std::make_shared<Tarn::Game>());
        // The interval in seconds between full-screen ads at the end of a level; the pacing test
        // counts its time against this 30.
        Pool::Get<Tarn::Game>()->timeDelayFullAds = 30;
        engine::Entity* root = rt->scene().CreateInactive("Events");
        s = rt->scene().CreateObject("Services", root)->Add<ServicesController>();
        ads = rt->scene().CreateObject("Ads", root)->Add<AdsController>();
        // Placed under the same root as the EventController, so raised events reach the probe as
        // they reach the game's own listeners.
        probe = rt->scene().CreateObject("Probe", root)->Add<NewGameProbe>();
        root->Add<EventController>();
        root->SetActive(true);
        s->AdsPart().SetService(fake);
        rt->Step(0.1);
    }
    std::vector<std::string> Events() {
        Strings out;
        for (auto& e : dynamic_cast<AnalyticEventMock&>(*s->Analytics()[0]).events) out.push_back(e.eventName);
        return out;
    }
};

TEST_F(Facade, EndOfLevelAdIsPacedAndARewardedAdRestartsTheInterval) {
    EventController::RaiseEvent(EventList::GamePlay::END_LEVEL_ADS);
    EXPECT_EQ(fake->calls, Strings{"show INTERSTITIAL"});  // the first of the run is not held back
    EXPECT_EQ(probe->newGames, 1);                         // the next level after the ad closed

    Run(10);
    EventController::RaiseEvent(EventList::GamePlay::END_LEVEL_ADS);
    EXPECT_EQ(fake->calls.size(), 1u);  // inside the interval: no ad
    EXPECT_EQ(probe->newGames, 2);      // and the next level at once
    EXPECT_FALSE(s->ShowFullAdsWithTime(30, nullptr, nullptr));

    // Makes 31 s since the full-screen ad, so the next one would be due. The rewarded ad shown now
    // is then the only reason to hold it back.
    Run(21);
    int granted = 0;
    fake->result = AdsEventArgs::DONE_NO_SKIP;
    s->ShowRewardAds([&] { ++granted; }, nullptr, true);
    EXPECT_EQ(granted, 1);
    Run(5);  // 36 s after the full-screen ad, 5 s after the rewarded one
    EventController::RaiseEvent(EventList::GamePlay::END_LEVEL_ADS);
    // The last call is still the rewarded one, so the level's end showed no ad, yet the next level
    // began.
    EXPECT_EQ(fake->calls.back(), "show REWARD");
    EXPECT_EQ(probe->newGames, 3);
    // 5 + 26 = 31 s since the rewarded ad, just past the interval of 30.
    Run(26);
    EventController::RaiseEvent(EventList::GamePlay::END_LEVEL_ADS);
    EXPECT_EQ(fake->calls.back(), "show INTERSTITIAL");
}

TEST_F(Facade, AFailedShowDoesNotMoveTheInterval) {
    fake->result = AdsEventArgs::FAIL;
    int closed = 0;
    // Returns true because a show was attempted, and the close callback runs even though it
    // failed, so the game can go on.
    EXPECT_TRUE(s->ShowFullAdsWithTime(30, [&] { ++closed; }, nullptr));
    EXPECT_EQ(closed, 1);
    // Negative means that no full-screen ad has counted yet. That is why the second call goes
    // through at once, without 30 s in between.
    EXPECT_LT(s->AdsPart().lastFullAdsTime, 0);
    fake->result = AdsEventArgs::DONE;
    EXPECT_TRUE(s->ShowFullAdsWithTime(30, nullptr, nullptr));
}

TEST_F(Facade, RewardCallbacksByOutcome) {
    struct Case {
        const char* name;
        bool loaded;
        AdsEventArgs result;
        bool fallback;
        bool noAds;
        const char* expect;  // "close", "skip" or ""
    };
    const Case cases[] = {
        {"watched", true, AdsEventArgs::DONE_NO_SKIP, false, false, "close"},
        {"closed early", true, AdsEventArgs::DONE_SKIP, false, false, "skip"},
        {"display failed", true, AdsEventArgs::FAIL, false, false, "skip"},
        {"none loaded", false, AdsEventArgs::DONE_NO_SKIP, false, false, "skip"},
        {"none loaded, full-screen stands in", false, AdsEventArgs::DONE, true, false, "close"},
        {"none loaded, stand-in barred by no-ads", false, AdsEventArgs::DONE, true, true, "skip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->loaded = c.loaded;
        fake->result = c.result;
        s->AdsPart().adsData.isInterFallbackForReward = c.fallback;
        s->AdsPart().adsData.isNoAds = c.noAds;
        // The callbacks append to one string, so running both, or one of them twice, would give
        // something like "closeskip" and fail.
        std::string got;
        s->ShowRewardAds([&] { got += "close"; }, [&] { got += "skip"; }, false);
        EXPECT_EQ(got, c.expect);
    }
    // Rewards without ads: granted at once.
    s->AdsPart().adsData.isNoAdsReward = true;
    std::string got;
    // The last case of the table left nothing loaded and no-ads on, where the player got "skip".
    // Only the new flag can turn that into "close".
    s->ShowRewardAds([&] { got += "close"; }, [&] { got += "skip"; }, false);
    EXPECT_EQ(got, "close");
}

// The rewarded buttons show that they wait exactly while a press would find nothing to show.
TEST_F(Facade, RewardWaitsOnlyWhileAPressWouldFindNoAd) {
    struct Case {
        const char* name;
        bool rewardLoaded, interstitialLoaded, fallback, noAds, noAdsReward;
        bool waiting;
    };
    const Case cases[] = {
        {"rewarded ad loaded", true, false, false, false, false, false},
        {"none loaded", false, false, false, false, false, true},
        {"none loaded, the full-screen stand-in is", false, true, true, false, false, false},
        {"stand-in loaded but not allowed", false, true, false, false, false, true},
        {"stand-in barred by no-ads", false, true, true, true, false, true},
        {"rewards without ads", false, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake->loaded = c.rewardLoaded;
        // Set apart from the rewarded state, because the wait depends on both. It is over when a
        // rewarded ad is loaded, when rewards need no ads, or when a loaded full-screen ad may
        // stand in: fallback allowed and no-ads off.
        fake->interstitialLoaded = c.interstitialLoaded;
        s->AdsPart().adsData.isInterFallbackForReward = c.fallback;
        s->AdsPart().adsData.isNoAds = c.noAds;
        s->AdsPart().adsData.isNoAdsReward = c.noAdsReward;
        EXPECT_EQ(s->IsRewardWaiting(), c.waiting);
    }
    // No ad service: every reward is granted without one.
    s->AdsPart().adsData = AdsServiceData{};
    // The ad data has just been reset to its defaults, so the missing service alone explains the
    // result.
    s->AdsPart().SetService(nullptr);
    EXPECT_FALSE(s->IsRewardWaiting());
}

TEST_F(Facade, FiftiethFullScreenAndFifteenthRewardedAdsSendMilestones) {
    // Counters start two short of the milestones. Three shows take them to 49, 50 and 51, and 14,
    // 15 and 16, so a milestone sent too early, too late or twice would change the list.
    s->DataNormal()->SetInt("EventCount.show_full_ad", 48);
    s->DataNormal()->SetInt("EventCount.show_reward_ad", 13);
    for (int i = 0; i < 3; ++i) s->ShowFullAds(nullptr, nullptr, nullptr);
    fake->result = AdsEventArgs::DONE_NO_SKIP;
    for (int i = 0; i < 3; ++i) s->ShowRewardAds(nullptr, nullptr, false);
    // Each milestone comes directly after the event of the ad that reached it, not at the end of
    // the batch.
    EXPECT_EQ(Events(), (Strings{"show_full_ad", "show_full_ad", "inter_50", "show_full_ad", "show_reward_ad",
                                 "show_reward_ad", "reward_15", "show_reward_ad"}));
}

TEST_F(Facade, NoAdsHidesTheBannerSavesAndKeepsItHidden) {
    // Drops the calls made while starting up, so front() below is the first effect of switching
    // ads off.
    fake->calls.clear();
    s->ActiveNoAds(true);
    // Both ways to bring the banner up are tried while no-ads is on: a direct request and the
    // event that says the ad service is ready.
    s->SetActiveBanner(AdsEnum::BANNER_BOTTOM, true);
    EventController::RaiseEvent(EventList::Service::INIT_AD_DONE);
    for (const auto& c : fake->calls) EXPECT_NE(c, "show BANNER_BOTTOM");
    EXPECT_EQ(fake->calls.front(), "hide BANNER_BOTTOM");
    EXPECT_TRUE(s->DataSecure()->HasKey("ServiceData.Ads"));
    s->ActiveNoAds(false);
    EXPECT_EQ(fake->calls.back(), "show BANNER_BOTTOM");
}

TEST_F(Facade, AdServiceReadyStartsTheBannerAndBothLoadingLoops) {
    fake->calls.clear();
    EventController::RaiseEvent(EventList::Service::INIT_AD_DONE);
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "show BANNER_BOTTOM"), 2);
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "load INTERSTITIAL"), 2);
    // Steps 31 frames, or 3.1 s, which is just enough for one more round: two requests at once and
    // two after 3 s make four.
    Run(3.05);
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "load INTERSTITIAL"), 4);  // every 3 s
}

TEST(WhiteStrip, SizedFromTheBannerAndClamped) {
    // This test has no fixture to silence the log, so it sets the sink itself and has to put it
    // back at the end.
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    struct Case {
        float banner, inset, screen, expect;
    };
    // The cases fit banner plus inset, scaled by 1920 / screen height and kept between 100 and
    // 200. 150 on 2400 gives 120, 100 on 2400 would give 80 and is raised to 100, 260 is cut to
    // 200, and 100 + 50 stays 150.
    for (Case c : {Case{150, 0, 2400, 120}, Case{100, 0, 2400, 100}, Case{260, 0, 1920, 200},
                   Case{100, 50, 1920, 150}}) {
        EXPECT_FLOAT_EQ(AdsController::WhiteStripHeight(c.banner, c.inset, c.screen, 1920), c.expect)
            << c.banner << " + " << c.inset << " on " << c.screen;
    }
    engine::Log::SetSink(nullptr);
}

TEST_F(Facade, WhiteStripTakesTheDeviceFacts) {
    auto& device = rt->Service<engine::DeviceService>().scripted();
    device.facts.screenHeight = 2400;
    device.facts.dpi = 480;  // banner 150 px
    device.facts.safeArea.bottom = 0;
    auto* strip = rt->scene().CreateObject("bottomAds")->Add<engine::UiRect>();
    // Starts at a height other than the expected 120, so the check shows that the update really
    // changed it.
    strip->sizeOffset = {0, 150};
    ads->bottomAds = strip;
    ads->UpdateWhiteBannerSize();
    EXPECT_FLOAT_EQ(strip->sizeOffset.y, 120);
    s->AdsPart().adsData.isNoAds = true;  // no banner, no strip
    ads->UpdateWhiteBannerSize();
    EXPECT_FALSE(strip->entity()->ownActive());
}

// ---- The eCPM waterfall ----

TEST(EcpmWaterfall, SortsHighestFirstUnlessAWaterfallIsGiven) {
    std::vector<EcpmAdConfig> ads(3), waterfall;
    // Deliberately unsorted, so leaving the order alone would fail. The empty second list is what
    // asks for sorting.
    ads[0].Ecpm = 3;
    ads[1].Ecpm = 9;
    ads[2].Ecpm = 5;
    auto& w = EcpmAdsWaterfall(ads, waterfall);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].Ecpm, 9);
    EXPECT_EQ(w[1].Ecpm, 5);
    EXPECT_EQ(w[2].Ecpm, 3);
    std::vector<EcpmAdConfig> given(1);
    given[0].Ecpm = 1;
    // The given waterfall is used although the other list holds a unit worth 9: a hand-made order
    // is not merged or re-sorted with the rest.
    EXPECT_EQ(EcpmAdsWaterfall(ads, given)[0].Ecpm, 1);
}

struct Ecpm : AdsFixture {
    std::shared_ptr<FakeAds> def = std::make_shared<FakeAds>();
    std::shared_ptr<FakeAds> a = std::make_shared<FakeAds>(), b = std::make_shared<FakeAds>(),
                             c = std::make_shared<FakeAds>();
    std::unique_ptr<EcpmAdsModule> module;
    engine::Entity* runner = nullptr;
    void SetUp() override {
        AdsFixture::SetUp();
        runner = rt->scene().CreateObject("Runner");
        // The three services are worth 9, 5 and 3 and start without an ad, so the order in which
        // they are asked can be read from their call lists.
        a->ecpm = 9, b->ecpm = 5, c->ecpm = 3;
        for (auto* f : {def.get(), a.get(), b.get(), c.get()}) f->loaded = false;
        module = std::make_unique<EcpmAdsModule>(runner, def, std::vector<std::shared_ptr<IAdsService>>{a, b, c});
        // Only rewarded ads use the waterfall here; other types go straight to the default
        // service, as the last test of this group checks.
        module->SetUseEcpm(AdsEnum::REWARD, true);
    }
    void TearDown() override {
        // The module works through an entity of the scene, so it must be gone before the base
        // class destroys the runtime.
        module.reset();
        AdsFixture::TearDown();
    }
};

TEST_F(Ecpm, LoadsBestFirstEveryTwoAndAHalfSecondsUntilOneIsLoaded) {
    std::vector<AdsEventArgs> answers;
    module->Load(AdsEnum::REWARD, [&](const AdsEventArgs& r) { answers.push_back(r); });
    EXPECT_EQ(a->calls, Strings{"load REWARD"});
    EXPECT_TRUE(b->calls.empty());
    // The step from one service to the next takes 2.5 s: at 2.4 s the second is still unasked, at
    // 2.6 s it has been asked.
    Run(2.4);
    EXPECT_TRUE(b->calls.empty());
    Run(0.2);
    EXPECT_EQ(b->calls, Strings{"load REWARD"});
    a->loaded = true;  // the best one arrives meanwhile
    // Now 5.1 s in, past the moment when the third service would be asked. The walk sees that the
    // best one is loaded and stops instead.
    Run(2.5);
    EXPECT_TRUE(c->calls.empty());
    EXPECT_EQ(Count("REWARD Already Loaded ads ecpm: 9"), 1);
    EXPECT_FALSE(module->IsLoading());
    Run(0.1);
    ASSERT_EQ(answers.size(), 1u);  // the caller hears when the walk ends
    EXPECT_TRUE(answers[0].isSuccess);
}

TEST_F(Ecpm, BetterDefaultLoadsNothingAndShowPicksTheBestLoaded) {
    def->loaded = true;
    def->ecpm = 10;
    module->Load(AdsEnum::REWARD, nullptr);
    // The default's loaded ad is worth 10, more than the 9 of the best service, so no request
    // could improve on it and none is made.
    EXPECT_EQ(Count("REWARD Already Loaded default ads better ecpm: 10"), 1);
    EXPECT_TRUE(a->calls.empty());

    def->ecpm = 2;
    b->loaded = true;
    // Among loaded ads 4 beats the default's 2. The service worth 9 has nothing loaded, so its
    // higher price doesn't count.
    b->ecpm = 4;
    module->Show(AdsEnum::REWARD, nullptr);
    EXPECT_EQ(b->calls, Strings{"show REWARD"});
    EXPECT_TRUE(def->calls.empty());
    // Types not in eCPM mode go to the default only.
    module->Show(AdsEnum::INTERSTITIAL, nullptr);
    EXPECT_EQ(def->calls, Strings{"show INTERSTITIAL"});
}

// ---- Consent ----

struct Consent : AdsFixture {
    ConsentController* controller = nullptr;
    engine::Button* accept = nullptr;
    engine::Button* decline = nullptr;
    int done = 0;
    // Builds the screen by hand and wires all its parts before starting, as the controller may
    // answer within StartGetConsent. Calling it again stands for the next app start: a new
    // controller reads the preferences that the last one left.
    void Make(engine::AdScript script) {
        Network(std::move(script));
        engine::Scene& scene = rt->scene();
        controller = scene.CreateObject("Consent")->Add<ConsentController>();
        controller->canvasConsent = scene.CreateInactive("canvasConsent");
        controller->loadingObj = scene.CreateObject("loadingObj", controller->canvasConsent);
        controller->panelConsent = scene.CreateObject("panelConsent", controller->canvasConsent);
        accept = scene.CreateObject("btnAccept", controller->panelConsent)->Add<engine::Button>();
        controller->btnAccept = accept;
        decline = scene.CreateObject("btnDecline", controller->panelConsent)->Add<engine::Button>();
        controller->btnDecline = decline;
        controller->btnConsentURL =
            scene.CreateObject("btnConsentURL", controller->panelConsent)->Add<engine::Button>();
        controller->mediationConfig = Ids();
        controller->StartGetConsent([this] { ++done; });
    }
};

TEST_F(Consent, ReturningPlayerNeverSeesThePanel) {
    // Stored before Make, because the controller looks for an answer when it starts. The network
    // is scripted to require the dialog, so only the stored answer can keep the panel away.
    StoreAcceptConsent();
    engine::AdScript s = Filling();
    s.consentDialog = engine::ConsentDialogState::Applies;
    Make(s);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(controller->canvasConsent->ownActive());
    // With a stored answer there is nothing to ask the network, so this step does not initialise
    // it.
    EXPECT_EQ(net->initializeCalls, 0);
}

TEST_F(Consent, TheNetworksDialogStateDecidesWhetherThePlayerIsAsked) {
    struct Case {
        engine::ConsentDialogState state;
        bool asked;
    };
    // An unknown state is handled like one that applies: when in doubt, the player is asked.
    for (Case c : {Case{engine::ConsentDialogState::DoesNotApply, false}, Case{engine::ConsentDialogState::Applies, true},
                   Case{engine::ConsentDialogState::Unknown, true}}) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // The answer stored in one round would count as a returning player in the next and skip
        // the check altogether.
        engine::Prefs::DeleteAll();
        done = 0;
        engine::AdScript s = Filling();
        s.consentDialog = c.state;
        Make(s);
        EXPECT_TRUE(controller->IsChecking());
        EXPECT_FALSE(controller->panelConsent->ownActive());
        // Longer than the scripted 0.2 s of initialising, so the network has reported its dialog
        // state by now.
        Run(0.5);
        EXPECT_EQ(controller->IsAsking(), c.asked);
        EXPECT_EQ(done, c.asked ? 0 : 1);
        EXPECT_EQ(HasStoredConsent(), !c.asked);  // stored at once when not required
        if (c.asked) {
            EXPECT_TRUE(controller->panelConsent->ownActive());
            EXPECT_FALSE(controller->loadingObj->ownActive());
            accept->onClick.Invoke();
            EXPECT_EQ(done, 1);
            EXPECT_TRUE(engine::Prefs::HasKey("IS_ACCEPT_CONSENT"));
            EXPECT_FALSE(controller->canvasConsent->ownActive());
            accept->onClick.Invoke();  // once only
            EXPECT_EQ(done, 1);
        }
    }
}

// "No thanks" starts the game as Accept does, under a key of its own: the accept key keeps its
// meaning (present = accepted), the panel is not shown again, and a later answer replaces it.
TEST_F(Consent, NoThanksStartsTheGameAndIsRememberedApartFromAcceptance) {
    engine::AdScript s = Filling();
    s.consentDialog = engine::ConsentDialogState::Applies;
    Make(s);
    Run(0.5);
    ASSERT_TRUE(controller->IsAsking());
    decline->onClick.Invoke();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(controller->canvasConsent->ownActive());
    EXPECT_FALSE(engine::Prefs::HasKey("IS_ACCEPT_CONSENT"));
    EXPECT_FALSE(HasStoredConsent());
    EXPECT_TRUE(HasDeclinedConsent());
    accept->onClick.Invoke();  // the panel is gone: no second answer
    EXPECT_FALSE(HasStoredConsent());

    // Next start: not asked again.
    done = 0;
    // The preferences are kept, so the declined answer alone has to keep the panel hidden. From
    // here on the controller and button pointers refer to the new screen.
    Make(s);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(controller->canvasConsent->ownActive());

    // The settings line changes the choice either way; each answer clears the other.
    StoreAcceptConsent();
    EXPECT_TRUE(HasStoredConsent());
    EXPECT_FALSE(HasDeclinedConsent());
    StoreDeclineConsent();
    EXPECT_FALSE(HasStoredConsent());
    EXPECT_TRUE(HasDeclinedConsent());
}

TEST_F(Consent, NetworkThatNeverInitialisesEndsInThePanelAfterTheTimeout) {
    engine::AdScript s = Filling();
    s.initDelay.reset();
    Make(s);
    // Uses the controller's own limit, so the test follows a changed timeout. It looks half a
    // second before and half a second after it.
    Run(controller->checkTimeoutSeconds - 0.5);
    EXPECT_TRUE(controller->IsChecking());
    Run(1);
    EXPECT_TRUE(controller->IsAsking());
    EXPECT_TRUE(controller->panelConsent->ownActive());
    accept->onClick.Invoke();
    EXPECT_EQ(done, 1);
}

TEST_F(Consent, EmptyKeyAsksThePlayerAtOnce) {
    Network(Filling());
    engine::Scene& scene = rt->scene();
    controller = scene.CreateObject("Consent")->Add<ConsentController>();
    // A key of blanks alone counts as empty. Without a usable key there is nothing to wait for, so
    // the controller is asking before a single frame has run. No canvas or buttons are set here,
    // so it also has to manage without them.
    controller->mediationConfig = Ids("  ");
    controller->StartGetConsent([this] { ++done; });
    EXPECT_TRUE(controller->IsAsking());
    EXPECT_EQ(Count("Mediation ID null, cannot init SDK for Consent"), 1);
}

}  // namespace

namespace {

TEST_F(Mediation, WaterfallOfMediationModulesLoadsTheBestUnitFirst) {
    Network(Filling());
    std::vector<Tarn::EcpmAdConfig> units(2), waterfall;
    units[0].Config = Ids();
    // The cheaper unit comes first in the list, so asking "high" first proves that the sorted
    // order is used.
    units[0].Config.android.rewardID = units[0].Config.ios.rewardID = "low";
    units[0].Ecpm = 3;
    units[1].Config = Ids();
    units[1].Config.android.rewardID = units[1].Config.ios.rewardID = "high";
    units[1].Ecpm = 9;
    auto list = Tarn::MakeEcpmAdsList(net, Tarn::EcpmAdsWaterfall(units, waterfall), true);
    module = std::make_unique<MediationModule>(net);
    module->Init(config, true, true, nullptr, nullptr);
    Run(0.5);
    engine::Entity* runner = rt->scene().CreateObject("Runner");
    // The waterfall takes shared ownership of its default service, so the module is handed over
    // here and the fixture's own pointer is left empty.
    std::shared_ptr<MediationModule> def(module.release());
    Tarn::EcpmAdsModule ecpm(runner, def, list);
    ecpm.SetUseEcpm(AdsEnum::REWARD, true);
    ecpm.Load(AdsEnum::REWARD, nullptr);
    // The first request goes out during Load itself, before another frame is stepped.
    ASSERT_FALSE(net->loadRequests.empty());
    EXPECT_EQ(net->loadRequests.back().second, "high");
    Run(1);  // "high" fills within its wait: the walk ends there
    EXPECT_TRUE(ecpm.IsLoaded(AdsEnum::REWARD));
    // Four seconds in all, well past the 2.5 s after which the second unit would have been asked
    // if the walk had gone on.
    Run(3);
    for (const auto& r : net->loadRequests) EXPECT_NE(r.second, "low");
}

}  // namespace

namespace {

TEST_F(Facade, SeparateBannerCanvasHeightAllowsForTallScreens) {
    auto& device = rt->Service<engine::DeviceService>().scripted();
    device.facts.screenWidth = 1080;
    device.facts.screenHeight = 2400;  // taller than 2:1
    device.facts.safeArea.bottom = 30;
    struct Case {
        const char* model;
        float expect;
    };
    // The canvas scale of 2 halves the banner's 150 but leaves the inset of 30 alone: 30 + 75 =
    // 105. On this tall screen the first model gets a further factor of 1.2, which makes 126,
    // while the iPhone stays at 105.
    for (Case c : {Case{"Pixel 7", 1.2f * (30 + 150 / 2.0f)}, Case{"iPhone10,3", 30 + 150 / 2.0f}}) {
        device.facts.model = c.model;
        auto* scaler = rt->scene().CreateObject("CanvasBanner")->Add<engine::CanvasScaler>();
        scaler->entity()->transform().SetScale({2, 2, 2});
        EXPECT_FLOAT_EQ(s->GetBannerHeight(scaler), c.expect) << c.model;
    }
    device.facts.screenHeight = 1920;  // 16:9
    device.facts.model = "Pixel 7";
    // At 16:9 the factor is gone, and without a scaler the banner isn't divided, so the height is
    // the plain sum of 180.
    EXPECT_FLOAT_EQ(s->GetBannerHeight(nullptr), 30 + 150);
}

}  // namespace
