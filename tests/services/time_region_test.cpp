// Server time under its three policies against the development server, the duration
// formatter, and the region lookup with its table.
#include "ServicesFixture.h"

#include "DevServer.h"

namespace {

using svc_test::ServicesTest;
using Tarn::DevServer::Mode;
using Tarn::TimeCheckType;

struct TimeServer : ServicesTest {
    Tarn::DevServer::Server server;
    engine::Entity* owner = nullptr;
    // The base set-up runs first because the owner entity is created in its runtime. A failed
    // ASSERT here makes the test framework skip the test body.
    void SetUp() override {
        ServicesTest::SetUp();
        ASSERT_GT(server.Start(0), 0);
        owner = rt->scene().CreateObject("Runner");
    }
    // One request; the reported result, or nullopt when none came within the wait.
    std::optional<bool> Ask(Tarn::TimeServerModule& t, double wait = 10) {
        std::optional<bool> result;
        t.RequestTimeNow([&](bool ok) { result = ok; });
        // StepUntil's own result is not needed: an empty result already means that no report came,
        // which differs from a reported false.
        StepUntil([&] { return result.has_value(); }, wait);
        return result;
    }
};

TEST_F(TimeServer, AnswersUnderEachPolicy) {
    // 86400 seconds is exactly one day after the epoch, hence 1970-01-02 00:00:00 in the first
    // case.
    server.SetUnixTime(86400);
    struct Case {
        const char* script;
        TimeCheckType policy;
        bool reported;
        bool held;
        const char* logLine;
    };
    // "reported" is what the callback receives and "held" is whether a server time is kept. They
    // differ under Mix: a failed request is reported as true, yet no time is held. The second case
    // shows that blanks around the number are accepted.
    const Case cases[] = {
        {"value", TimeCheckType::AllOnline, true, true, "Time Server now:1970-01-02 00:00:00"},
        {"value: 86400 ", TimeCheckType::AllOnline, true, true, "TimeServer:  86400 "},
        {"garbage", TimeCheckType::AllOnline, false, false, "error to long"},
        {"500", TimeCheckType::AllOnline, false, false, "Error get time server: "},
        {"500", TimeCheckType::Mix, true, false, "Error get time server: "},
        {"garbage", TimeCheckType::Mix, true, false, "error to long"},
        {"delay:0.3", TimeCheckType::AllOnline, true, true, "time run:"},
    };
    for (const auto& c : cases) {
        server.SetScript("time", *Tarn::DevServer::ParseScript(c.script));
        // A new module for each case, so a time held from an earlier answer cannot leak into a
        // case that expects none.
        Tarn::TimeServerModule t(owner, nullptr, 5);
        t.SetServerURL(server.Url("time"));
        t.SetCheckType(c.policy);
        // Some cases expect the same line, such as "error to long" for both garbage cases; without
        // clearing, the earlier one would satisfy the later.
        log.lines.clear();
        auto r = Ask(t);
        ASSERT_TRUE(r.has_value()) << c.script;
        EXPECT_EQ(*r, c.reported) << c.script;
        EXPECT_EQ(t.IsHaveTimeNow(), c.held) << c.script;
        EXPECT_TRUE(log.Has(c.logLine)) << c.script << " / " << c.logLine;
        if (c.held) {
            EXPECT_EQ(t.GetTimeNow(), Tarn::DateTicks::FromUnixUtc(86400));
            EXPECT_EQ(t.GetTimeNowToLocal(), Tarn::DateTicks::UtcToLocal(Tarn::DateTicks::FromUnixUtc(86400)));
        } else {
            // Without an answer: the device clock, universal time.
            auto now = Tarn::DateTicks::UtcNow();
            // The two clock reads happen at different moments, so they are compared with a margin
            // of 60 seconds, expressed in ticks.
            EXPECT_LT(std::llabs(t.GetTimeNow().ticks - now.ticks), 60 * Tarn::DateTicks::kTicksPerSecond);
        }
    }
}

TEST_F(TimeServer, AStalledServerIsCutOffByTheTimeoutAndTheNextRequestGoesOut) {
    server.SetScript("time", *Tarn::DevServer::ParseScript("none:30"));
    // The 0.5 second timeout has to end the request long before the scripted 30, and within the 5
    // seconds waited below.
    Tarn::TimeServerModule t(owner, nullptr, 0.5);
    t.SetServerURL(server.Url("time"));
    t.SetCheckType(TimeCheckType::AllOnline);
    std::optional<bool> first;
    t.RequestTimeNow([&](bool ok) { first = ok; });
    // While it is in flight a second request is dropped.
    bool secondCalled = false;
    t.RequestTimeNow([&](bool) { secondCalled = true; });
    ASSERT_TRUE(StepUntil([&] { return first.has_value(); }, 5));
    EXPECT_FALSE(*first);
    // A dropped request gets no report at all, not even false.
    EXPECT_FALSE(secondCalled);
    server.SetUnixTime(1000);
    // An empty script puts the server back to its normal answer, so this request succeeds on the
    // same module.
    server.SetScript("time", {});
    auto next = Ask(t);
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(*next);
    // The stalled request and the last one; the dropped one is not counted.
    EXPECT_EQ(t.requestsMade(), 2);
}

TEST_F(TimeServer, TheFacadeAsksTheStoredAddressAndUpdatesTheDayCounters) {
    server.SetUnixTime(1'800'000'000);
    auto* s = rt->scene().CreateObject("Services")->Add<Tarn::ServicesController>();
    // The address and the policy must be in place before BehaviourAwake, which starts the request.
    // That is why the controller is built by hand here.
    s->DataSecure()->SetString(Tarn::ServicesController::SERVER_URL_KEY, server.Url("time"));
    s->GetServiceData().timeCheckType = TimeCheckType::AllOnline;
    s->BehaviourAwake();
    ASSERT_TRUE(StepUntil([&] { return s->TimeServer()->IsHaveTimeNow(); }));
    EXPECT_EQ(server.received("time").size(), 1u);
    // One more frame lets the day counters pick up the new time. The first-time key then holds the
    // server's moment, converted to local time, as a decimal tick count.
    rt->Step(0.02);
    EXPECT_EQ(s->DataNormal()->GetString(Tarn::RetentionModule::FIRST_TIME_KEY, ""),
              std::to_string(Tarn::DateTicks::UtcToLocal(Tarn::DateTicks::FromUnixUtc(1'800'000'000)).ticks));
}

TEST_F(TimeServer, OfflinePolicyMakesNoRequest) {
    Tarn::TimeServerModule t(owner, nullptr, 5);
    // An address is set and the policy is left at the module's default, so the lack of requests
    // comes from the policy and not from a missing address.
    t.SetServerURL(server.Url("time"));
    int reports = 0;
    // Adding the bool counts successful reports only.
    t.RequestTimeAuto(60, [&](bool ok) { reports += ok; });
    for (int i = 0; i < 100; ++i) rt->Step(1.3);  // 130 s of real time
    EXPECT_EQ(reports, 3);  // at the start, after 60 s and after 120 s
    EXPECT_EQ(t.requestsMade(), 0);
    EXPECT_TRUE(server.received("time").empty());
}

TEST(TimeModule, FormatsDurations) {
    Tarn::TimeModule t;
    // 90061 = 86400 + 3600 + 60 + 1, one of each unit. Leading units that are zero are left out,
    // so 59 gives just "59", while GetTimeStringMin3 pads to three fields. 3725 = 3600 + 2 * 60 +
    // 5.
    t.SetTotalSeconds(90061);
    EXPECT_EQ(t.GetTimeString(false), "01:01:01:01");
    EXPECT_EQ(t.GetTimeString(true), "01 : 01 : 01 : 01");
    t.SetTotalSeconds(59);
    EXPECT_EQ(t.GetTimeString(false), "59");
    EXPECT_EQ(t.GetTimeStringMin3(false), "00:00:59");
    t.SetTotalSeconds(3725);
    EXPECT_EQ(t.GetTimeString(false), "01:02:05");
}

TEST(RegionTable, CountriesResolveToTheFirstRegionListingThem) {
    Tarn::UserLocationIP loc(nullptr, "");
    const std::pair<const char*, const char*> cases[] = {
        {"DE", "gdpr"}, {"CH", "gdpr"}, {"NO", "europe"}, {"AM", "europe"}, {"NA", "oceania"},
        {"US", "north america"}, {"GD", "north america"}, {"FK", "south america"}, {"SA", "middle east"},
        {"JP", "asia"}, {"MZ", "africa"}, {"XX", ""}, {"", ""}};
    // The codes are upper case here and lower case in the table, so the lookup must ignore case.
    // Unknown and empty codes give an empty region.
    for (auto [code, region] : cases) EXPECT_EQ(loc.RegionOf(code), region) << code;
    const std::vector<std::size_t> sizes = {29, 43, 15, 53, 37, 30, 15, 13};
    // ASSERT, because the loop below indexes both lists. The sizes also pin the order of the
    // regions, which decides the result for a country listed twice.
    ASSERT_EQ(loc.regions().size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(loc.regions()[i].second.size(), sizes[i]) << loc.regions()[i].first;
    EXPECT_EQ(loc.regions()[3].second.front(), (std::pair<std::string, std::string>{"gw", "guinea-bissau"}));
}

TEST_F(TimeServer, RegionComesFromTheGeolocationEndpoint) {
    server.SetCountry("NO", "Norway");
    Tarn::UserLocationIP loc(nullptr, server.Url("geo"), 5);
    std::optional<bool> ok;
    loc.RequestInfo([&](bool r) { ok = r; });
    ASSERT_TRUE(StepUntil([&] { return ok.has_value(); }));
    EXPECT_TRUE(*ok);
    EXPECT_EQ(loc.GetCountryCode(), "NO");
    EXPECT_EQ(loc.GetRegion(), "europe");
    EXPECT_FALSE(loc.IsRegionGDPR());
    // A failed request keeps the earlier answer.
    server.SetScript("geo", *Tarn::DevServer::ParseScript("500"));
    // Without the reset the wait would end at once on the first answer.
    ok.reset();
    loc.RequestInfo([&](bool r) { ok = r; });
    ASSERT_TRUE(StepUntil([&] { return ok.has_value(); }));
    EXPECT_FALSE(*ok);
    EXPECT_EQ(loc.GetCountryName(), "Norway");
    // The editor flag alone turns the GDPR answer to true; the country held is still Norway.
    engine::Application::SetEditor(true);
    EXPECT_TRUE(loc.IsRegionGDPR());
}

}  // namespace

namespace {

using NoSettings = svc_test::ServicesTest;

// A build that sets no services settings has no outside address at all, and nothing goes out:
// the time loop, the region lookup and the tracking form each end at once as "unreachable".
TEST_F(NoSettings, WithoutSettingsThereIsNoAddressAndNoRequest) {
    for (const auto& [name, entry] : Settings().entries()) {
        if (name == "storeUrlAndroid") continue;  // the store app's own scheme, no host
        // Matching on the name also covers an address setting added later, as long as "Url" is in
        // its name.
        if (name.find("Url") != std::string::npos || name == "supportEmail") EXPECT_EQ(entry.value, "") << name;
    }
    auto* s = MakeServices();
    // AllOnline, so that the policy cannot be the reason why no request is made.
    s->GetServiceData().timeCheckType = Tarn::TimeCheckType::AllOnline;
    std::optional<bool> located;
    s->Location()->RequestInfo([&](bool ok) { located = ok; });
    // No frame has run yet, so the callback was called inside RequestInfo. An empty optional does
    // not equal false, so a missing call would fail here too.
    EXPECT_EQ(located, false);
    s->SendATTAnalytic("att allowed");
    // 5 seconds of frames give the time loop room to make a request if it were going to.
    for (int i = 0; i < 50; ++i) rt->Step(0.1);
    auto* time = dynamic_cast<Tarn::TimeServerModule*>(s->TimeServer());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->requestsMade(), 0);
    EXPECT_FALSE(time->IsHaveTimeNow());
    EXPECT_TRUE(Tarn::ServiceSupport::StorePageUrl(s->settings).empty() || engine::Application::platform() == "Android");
}

}  // namespace
