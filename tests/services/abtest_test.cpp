// A/B tests: the weighted draw with a fixed seed, validation, stored and forced variants, the
// facade's report and the console's variant switch.
#include "ServicesFixture.h"

#include "framework/ConsoleEntries.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"

namespace {

using svc_test::ServicesTest;
using Tarn::ABTestConfig;
using Tarn::AnalyticABTestModule;

// Names the variants after the key and their index: key "ab_zero" with two weights gives
// "ab_zero_v0" and "ab_zero_v1". The weights are moved out only after the loop, which still needs
// their size.
ABTestConfig MakeTest(std::string key, std::vector<int> weights) {
    ABTestConfig c;
    c.KeyName = key;
    for (std::size_t i = 0; i < weights.size(); ++i) c.ListEventsAB.push_back(key + "_v" + std::to_string(i));
    c.ListRandomRatio = std::move(weights);
    return c;
}

struct ABTest : ServicesTest {
    // Modules receive this store as a raw pointer, so it must outlive them. Two modules built on
    // it in turn stand for two runs of the same installation.
    std::shared_ptr<Tarn::PrefsStoreModule> store =
        std::make_shared<Tarn::PrefsStoreModule>(std::make_shared<Tarn::LibraryJsonModule>());
};

TEST_F(ABTest, WeightsDecideHowOftenEachVariantIsDrawn) {
    struct Case {
        std::vector<int> weights;
        std::vector<double> share;
    };
    // A share is the weight divided by the sum: {1, 3} gives 1/4 and 3/4. A variant of weight 0 is
    // expected not to come up.
    const Case cases[] = {{{1, 3}, {0.25, 0.75}}, {{0, 5}, {0.0, 1.0}}, {{2, 0, 2}, {0.5, 0.0, 0.5}}};
    for (const auto& c : cases) {
        AnalyticABTestModule ab(store.get(), 1234);
        std::vector<int> hits(c.weights.size());
        // With 4000 draws the standard deviation of a share is at most about 0.008, so the
        // tolerance of 0.03 is wide enough for chance and still tells the expected shares apart.
        // The fixed seed makes the result repeatable.
        const int draws = 4000;
        for (int i = 0; i < draws; ++i) ++hits[ab.GetRandomIndexByRatioList(c.weights, static_cast<int>(c.weights.size()))];
        for (std::size_t i = 0; i < hits.size(); ++i)
            EXPECT_NEAR(hits[i] / double(draws), c.share[i], 0.03) << "variant " << i << " of weights " << c.weights.size();
    }
}

TEST_F(ABTest, DrawsOncePerInstallationAndReports) {
    AnalyticABTestModule ab(store.get(), 7);
    std::vector<std::string> reported;
    // Weights {0, 5} leave variant 1 as the only possible outcome, so the expectations hold for
    // any seed.
    ab.SetUpTest(MakeTest("ab_zero", {0, 5}), 12, true, [&](const std::string& v) { reported.push_back(v); });
    EXPECT_EQ(reported, (std::vector<std::string>{"ab_zero_v1"}));
    EXPECT_TRUE(log.Has("AB ratio = 0: ab_zero,ab_zero_v0 (warning)"));
    // The default of -9 is no variant index, so a missing key can't pass for a stored value.
    EXPECT_EQ(store->GetInt("ab_zero", -9), 1);
    EXPECT_EQ(store->GetInt("Verab_zero", 0), 12);
    // A later run: registered again, nothing drawn or sent.
    AnalyticABTestModule next(store.get(), 8);
    next.SetUpTest(MakeTest("ab_zero", {0, 5}), 13, false, [&](const std::string& v) { reported.push_back(v); });
    EXPECT_EQ(reported.size(), 1u);
    // The second module reads the first one's stored draw; for a key it has not registered it
    // returns the caller's default.
    EXPECT_EQ(next.GetValue("ab_zero", 0), 1);
    EXPECT_EQ(next.GetValue("unknown", 42), 42);
}

TEST_F(ABTest, InvalidConfigsAreLoggedAndSkipped) {
    AnalyticABTestModule ab(store.get(), 1);
    struct Case {
        ABTestConfig config;
        std::string error;
    };
    // Each bad config breaks one rule and is otherwise valid, so the logged error can be tied to
    // that rule. Here both variants share one name; the next one has two names but a single
    // weight.
    ABTestConfig dupEvent = MakeTest("dup_event", {1, 1});
    dupEvent.ListEventsAB[1] = dupEvent.ListEventsAB[0];
    ABTestConfig sizes = MakeTest("sizes", {1, 1});
    sizes.ListRandomRatio.pop_back();
    const Case cases[] = {{MakeTest("", {1}), "AB Key name is empty"},
                          {dupEvent, "AB Duplicate event name:dup_event"},
                          {sizes, "AB Event array and ratio array are not same size:sizes"},
                          {MakeTest("zero_sum", {0, 0}), "AB Sum ratio = 0:zero_sum"}};
    for (const auto& c : cases) {
        int calls = 0;
        ab.SetUpTest(c.config, 1, true, [&](const std::string&) { ++calls; });
        EXPECT_TRUE(log.Has(c.error)) << c.error;
        // A rejected config leaves no trace: no variant is reported and the key is not registered.
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(ab.GetConfig(c.config.KeyName), nullptr);
    }
    ab.SetUpTest(MakeTest("ok", {1}), 1, true, nullptr);
    ab.SetUpTest(MakeTest("ok", {1}), 1, true, nullptr);
    EXPECT_TRUE(log.Has("AB Duplicate key name"));
    // The second registration is refused with a log line, and the key stays registered.
    EXPECT_NE(ab.GetConfig("ok"), nullptr);
}

// Values are read as stored (modulo the variants) or forced; only where a value picks a variant's
// name does an out-of-range one fall back to the default, with a warning.
TEST_F(ABTest, StoredAndForcedValuesReadAsTheyAreAndNeverIndexOutOfRange) {
    AnalyticABTestModule ab(store.get(), 1);
    ABTestConfig c = MakeTest("range", {1, 1, 1});
    c.DefaultValue = 2;
    store->SetInt("range", 7);  // stored by an older build with more variants
    ab.SetUpTest(c, 1, true, nullptr);
    struct Case {
        int stored, read;
    };
    // A stored value beyond the three variants wraps round: 7 % 3 = 1 and 3 % 3 = 0. The -1 is
    // passed through unwrapped, so code that reads values must be ready for a negative one.
    for (Case k : {Case{7, 1}, Case{-1, -1}, Case{1, 1}, Case{3, 0}}) {
        store->SetInt("range", k.stored);
        EXPECT_EQ(ab.GetValue("range", 0), k.read) << "stored " << k.stored;
    }
    // Picking a name follows another rule than reading a value: -1 is out of range here, so the
    // config's DefaultValue of 2 is taken.
    EXPECT_EQ(AnalyticABTestModule::VariantIndex(c, -1), 2);

    ABTestConfig forced = MakeTest("forced", {1, 1});
    forced.IsForceValue = true;
    forced.ForceValue = 5;
    std::string reported;
    ab.SetUpTest(forced, 1, true, [&](const std::string& v) { reported = v; });
    EXPECT_EQ(reported, "forced_v0");  // the name falls back to the default variant
    EXPECT_TRUE(log.Has("AB value out of range:forced,5; variant 0 used"));
    // The forced 5 is stored and read back as it is, although there are only two variants.
    // Wrapping would give 5 % 2 = 1, so forced values skip the step that stored ones go through.
    EXPECT_EQ(store->GetInt("forced", -9), 5);
    EXPECT_EQ(ab.GetValue("forced", 1), 5);
}

TEST_F(ABTest, FacadeReportsTheDrawAndTheConsoleSwitchesTheVariant) {
    Tarn::ServicesConfig config;
    config.bundleVersion = 30;
    // Both draws are certain: ab_first has a single variant, and ab_last gives its first variant
    // no weight.
    config.abTestConfigs = {MakeTest("ab_first", {1}), MakeTest("ab_last", {0, 1})};
    engine::Entity* root = rt->scene().CreateInactive("Events");
    auto* s = rt->scene().CreateObject("Services", root)->Add<Tarn::ServicesController>();
    s->config = &config;
    auto* ab = rt->scene().CreateObject("AB", root)->Add<Tarn::ABTestController>();
    root->Add<Tarn::EventController>();
    std::vector<bool> vibrationButton;
    // Attached before the root is activated, so that calls made during start-up are recorded too.
    ab->showVibrationButton = [&](bool v) { vibrationButton.push_back(v); };
    root->SetActive(true);
    rt->Step(0.02);

    // The cast is to a reference, so the test stops with an exception if the first analytics
    // service is not the mock.
    auto& mock = dynamic_cast<Tarn::AnalyticEventMock&>(*s->Analytics().at(0));
    ASSERT_GE(mock.events.size(), 2u);
    // The event carries the test's key as its name and the drawn variant as its "version"
    // parameter. The last user property also holds the variant of the last test.
    EXPECT_EQ(mock.events[1].eventName, "ab_last");
    EXPECT_EQ(mock.events[1].params["version"], "ab_last_v1");
    EXPECT_EQ(mock.userProperties.back(), (std::pair<std::string, std::string>{"AB_Version", "ab_last_v1"}));
    EXPECT_TRUE(log.Has("AB Test event:ab_last_v1"));

    Tarn::Game* game = Tarn::Pool::Get<Tarn::Game>();
    // The key ab_last has no variant operation, as the end of the test checks, so these settings
    // hold without one being applied.
    EXPECT_EQ(game->levelVer, 5);
    EXPECT_EQ(game->timeDelayFullAds, 30);
    EXPECT_TRUE(game->isHaveTutorial);
    ASSERT_FALSE(vibrationButton.empty());
    EXPECT_TRUE(vibrationButton.back());

    const Tarn::ConsoleEntry* entry = Tarn::ConsoleEntries::Shared().Find("ab_last");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->options, (std::vector<std::string>{"ab_last_v0", "ab_last_v1"}));
    EXPECT_EQ(entry->selected, 1);
    // The console passes the variant's index as text. The choice has to reach the store and also
    // be what the running module answers.
    ASSERT_TRUE(Tarn::ConsoleEntries::Shared().Run("ab_last", "0"));
    EXPECT_EQ(s->DataNormal()->GetInt("ab_last", -1), 0);
    EXPECT_EQ(s->ABTest()->GetValue("ab_last", 9), 0);
    EXPECT_FALSE(ab->VariantOperation("ab_last"));
}

// The last test's key names the variant operation; its variant is applied before the first frame
// (a developer's switch still wins), and the console's choice applies the chosen one.
TEST_F(ABTest, TheLastTestsVariantIsAppliedAndTheConsoleReappliesIt) {
    Tarn::ServicesConfig config;
    ABTestConfig level = MakeTest("ab_level_20210128", {1, 1, 1, 1});
    level.IsForceValue = true;
    // Forcing variant 3 makes the applied variant certain. The first test in the list has two
    // equal weights, so its draw can't be known in advance.
    level.ForceValue = 3;
    config.abTestConfigs = {MakeTest("ab_FullAds", {1, 1}), level};
    engine::Entity* root = rt->scene().CreateInactive("Events");
    auto* s = rt->scene().CreateObject("Services", root)->Add<Tarn::ServicesController>();
    s->config = &config;
    auto* ab = rt->scene().CreateObject("AB", root)->Add<Tarn::ABTestController>();
    root->Add<Tarn::EventController>();
    // Runs after the variant's own settings. That order lets the switch stay true although variant
    // 3 clears it.
    ab->afterApply = [] { Tarn::Pool::Get<Tarn::Game>()->isDirectionPlug = true; };
    root->SetActive(true);
    rt->Step(0.02);
    Tarn::Game* game = Tarn::Pool::Get<Tarn::Game>();
    EXPECT_EQ(game->levelVer, 6);
    EXPECT_TRUE(game->isDirectionPlug);  // variant 3 clears it; the developer's switch wins
    EXPECT_TRUE(log.Has("AB applied: ab_level_20210128 = 3"));
    ASSERT_TRUE(Tarn::ConsoleEntries::Shared().Run("ab_level_20210128", "1"));
    EXPECT_EQ(game->levelVer, 5);

    // The text in front of the eight digits is free, so "x20210219" is recognised, but a further
    // digit there is not: "ab_120210209" ends in known digits and still has no operation.
    struct Case {
        const char* key;
        bool named;
    } cases[] = {{"ab_FullAds", true}, {"ab_20210209", true}, {"x20210219", true}, {"ab_20210210", false},
                 {"ab_120210209", false}, {"ab", false}};
    for (const Case& c : cases) EXPECT_EQ(static_cast<bool>(ab->VariantOperation(c.key)), c.named) << c.key;
    ab->VariantOperation("ab_FullAds")(1);
    EXPECT_EQ(game->timeDelayFullAds, 60);
}

TEST_F(ABTest, VariantOperationsSetTheirSwitches) {
    auto* c = rt->scene().CreateObject("AB")->Add<Tarn::ABTestController>();
    // One Game from the pool takes the effects of all the calls below, so their order matters: the
    // check for an unchanged levelVer relies on the 6 set just before it.
    Tarn::Game* g = Tarn::Pool::Get<Tarn::Game>();
    c->UpdateAbValue20210118(3);
    EXPECT_EQ(g->levelVer, 4);
    EXPECT_FALSE(g->isShakePin);
    c->UpdateAbValue20210118(1);
    EXPECT_EQ(g->levelVer, 2);
    EXPECT_TRUE(g->isFastForwardPull);
    c->UpdateAbValue20210122(2);
    EXPECT_TRUE(g->isAllGreenWin);
    EXPECT_FALSE(g->isHaveUndo);
    c->UpdateAbValue20210128(3);
    EXPECT_EQ(g->levelVer, 6);
    c->UpdateAbValue20210205(0);
    EXPECT_EQ(g->levelVer, 6);  // unchanged
    c->UpdateAbValue20210209(2);
    EXPECT_EQ(g->levelVer, 9);
    c->UpdateAbFullAds(2);
    EXPECT_EQ(g->timeDelayFullAds, 60);
    // Vibration off by the test switches the player's vibration off too.
    auto player = std::make_shared<Tarn::PlayerSecret>();
    // Starts as true and goes into the pool before the call, so a false afterwards can only come
    // from the operation.
    player->vibration = true;
    Tarn::Pool::Set<Tarn::PlayerSecret>(player);
    c->UpdateAbValue20210113(0);
    EXPECT_FALSE(player->vibration);
}

}  // namespace
