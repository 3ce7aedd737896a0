// The simulated ad network: its script, and events that reach handlers only through the
// main-thread queue.
#include <gtest/gtest.h>

#include "engine/core/MainThreadDispatcher.h"
#include "engine/platform/AdNetwork.h"

namespace {

using engine::AdFormat;
using engine::AdScript;

// A full script is read back field by field, then each broken one must be refused with a message
// that gives the path to the bad value, such as units.u.loads[0].latency.
TEST(AdScript, ReadsEveryFieldAndNamesTheBadOne) {
    std::string error;
    auto s = AdScript::Parse(nlohmann::json::parse(R"({"initDelay": "never", "consentDialog": "applies",
        "country": "DE", "reachable": false, "autoClose": true, "rewardedSeconds": 4,
        "units": {"u": {"loads": [{"fill": false, "code": 3, "latency": 0.2}], "displayFailures": [-23]}}})"),
                             error);
    ASSERT_TRUE(s) << error;
    // The word "never" leaves initDelay empty, whereas a number below zero is refused, as the
    // first case further down shows.
    EXPECT_FALSE(s->initDelay);
    EXPECT_EQ(s->consentDialog, engine::ConsentDialogState::Applies);
    EXPECT_FALSE(s->reachable);
    EXPECT_TRUE(s->autoClose);
    // The latency is given and the code is 3, so this entry comes wholly from the script and not
    // from the defaults.
    EXPECT_EQ(s->units.at("u").loads.at(0).code, 3);
    EXPECT_EQ(s->units.at("u").displayFailures, std::vector<int>{-23});
    EXPECT_TRUE(s->defaults.loads.at(0).fill);  // the honest default stays for other units

    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"initDelay": -1})", "initDelay: wrong value -1"},
        {R"({"consentDialog": "maybe"})", "consentDialog: wrong value"},
        {R"({"fill": true})", "unknown field 'fill'"},
        {R"({"units": {"u": {"loads": [{"latency": "slow"}]}}})", "units.u.loads[0].latency: wrong value"},
        {R"({"default": {"loads": []}})", "default.loads: expects a non-empty array"},
        {R"([1])", "not a JSON object"},
        // Numbers beyond what a run can use, refused rather than turned into an endless ad.
        {R"({"interstitialSeconds": 1e10})", "interstitialSeconds: wrong value"},
        {R"({"rewardedSeconds": 1e300})", "rewardedSeconds: wrong value"},
        {R"({"initDelay": 1e300})", "initDelay: wrong value"},
        {R"({"default": {"loads": [{"latency": 1e20}]}})", "default.loads[0].latency: wrong value"},
        {R"({"default": {"loads": [{"code": 9999999999}]}})", "default.loads[0].code: wrong value"},
        {R"({"default": {"displayFailures": [4294967296]}})", "expects an array of codes"},
    };
    for (const Case& c : cases) {
        // Cleared so that a message left by the case before cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(AdScript::Parse(nlohmann::json::parse(c.json), error)) << c.json;
        // Looks for a part of the message, so the parser may put more text around it.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.json << " -> " << error;
    }
}

TEST(SimulatedAdNetwork, LoadsEndOnTheClockAndEventsArriveThroughTheMainQueue) {
    // The network reads this variable through the lambda, so setting it moves the clock without
    // any real waiting.
    double now = 0;
    AdScript script = AdScript::Honest();
    // The first load ends after 0.5 s without an ad and with code 204; the second also takes 0.5 s
    // but fills.
    script.units["bad"].loads = {{false, 204, 0.5, 0}, {true, 204, 0.5, 0}};
    script.units["bad"].displayFailures = {-23};
    engine::SimulatedAdNetwork net(script, [&] { return now; });
    std::vector<std::string> seen;
    engine::AdEvents e;
    e.onLoaded = [&](const std::string& u) { seen.push_back("loaded " + u); };
    e.onLoadFailed = [&](const std::string& u, int code) { seen.push_back(u + " failed " + std::to_string(code)); };
    e.onDisplayFailed = [&](const std::string& u, int code) { seen.push_back(u + " display " + std::to_string(code)); };
    net.Subscribe(AdFormat::Interstitial, e);
    // The main queue is shared by the whole process. Emptying it here keeps work queued earlier
    // apart from the events checked below.
    engine::MainThreadDispatcher::Main().Drain();

    net.Load(AdFormat::Interstitial, "bad");
    // Short of the 0.5 s latency, so this tick must not end the load.
    now = 0.4;
    net.Tick();
    now = 0.5;
    net.Tick();
    EXPECT_TRUE(seen.empty());  // not before the queue is drained
    engine::MainThreadDispatcher::Main().Drain();
    EXPECT_EQ(seen, std::vector<std::string>{"bad failed 204"});
    net.Load(AdFormat::Interstitial, "bad");  // the second load of the script fills
    // The second load began at 0.5, so its latency of 0.5 s ends at 1.0.
    now = 1.0;
    net.Tick();
    engine::MainThreadDispatcher::Main().Drain();
    EXPECT_TRUE(net.IsReady(AdFormat::Interstitial, "bad"));
    net.Show(AdFormat::Interstitial, "bad");  // and its first show fails to display
    engine::MainThreadDispatcher::Main().Drain();
    // The fill has added its own "loaded" entry, so just the newest event is compared.
    EXPECT_EQ(seen.back(), "bad display -23");
    // A show that failed must not leave the network believing that an ad is on screen.
    EXPECT_FALSE(net.showing());
}

}  // namespace
