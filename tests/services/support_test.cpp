// Support and diagnostics: the log capture ring, the diagnostics file, the tracking form as the
// server receives it, the rating flow and the support mail.
#include "ServicesFixture.h"

#include <fstream>
#include <sstream>

#include "DevServer.h"
#include "engine/platform/Device.h"
#include "framework/PlayerSecret.h"
#include "framework/SecurityPrefsStore.h"

namespace {

using svc_test::ServicesTest;

// Binary mode keeps "\r\n" intact on platforms that translate line ends, which the mail test
// relies on. A file that cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST_F(ServicesTest, LogFileHoldsTheIdTheCapturedLogAndTheEncipheredRecord) {
    auto* s = MakeServices();
    // Cleared after the services are built, so a line logged while building them cannot take index
    // 0.
    Tarn::SaveLog::Clear();
    engine::Log::Info("first line");
    engine::Log::Warning("second line");
    auto player = std::make_shared<Tarn::PlayerSecret>();
    player->level = 9;
    Tarn::Pool::Set<Tarn::PlayerSecret>(player);

    std::string text = ReadAll(s->SaveLogToFile());
    // rfind with position 0 matches only at the very start. The id is empty here, so the text
    // before the bracket is 12 characters long (5 for "IDFA:", 2 line breaks, 4 for "Log:", 1 line
    // break), which is where the substr below starts.
    ASSERT_EQ(text.rfind("IDFA:\n\nLog:\n[", 0), 0u) << text.substr(0, 40);
    auto logEnd = text.find("\n\nPlayerData:\n");
    ASSERT_NE(logEnd, std::string::npos);
    auto logs = engine::Json::parse(text.substr(12, logEnd - 12));
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs[0]["condition"], "first line");
    EXPECT_EQ(logs[0]["type"], 3);
    EXPECT_EQ(logs[1]["condition"], "second line");
    EXPECT_EQ(logs[1]["type"], 2);
    std::vector<std::string> keys;
    // Order counts as well as names: sorted keys would put dateTime second, so this needs a Json
    // type that keeps the order of the text.
    for (auto it = logs[0].begin(); it != logs[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"condition", "stackTrace", "type", "dateTime"}));
    // 14 is the length of the marker: 2 line breaks, 11 characters, 1 line break. The '2' that
    // follows stands before the cipher text and must come off before Decrypt.
    std::string cipher = text.substr(logEnd + 14);
    ASSERT_EQ(cipher[0], '2');
    auto plain = SecurityPrefsStore::Decrypt(cipher.substr(1));
    ASSERT_TRUE(plain);
    EXPECT_EQ(engine::Json::parse(*plain)["level"], 9);

    // A second write replaces the file and holds everything captured so far, oldest first.
    engine::Log::Info("third line");
    std::string again = ReadAll(s->SaveLogToFile());
    EXPECT_LT(again.find("first line"), again.find("third line"));
}

TEST(SaveLogRing, KeepsOnlyTheMostRecentRecords) {
    Tarn::SaveLog::Clear();
    Tarn::SaveLog::SetCap(3);
    // With a cap of 3, records m0 to m4 leave m2, m3 and m4, and two are counted as dropped.
    for (int i = 0; i < 5; ++i) Tarn::SaveLog::AddLog({"m" + std::to_string(i), "", 3, ""});
    auto logs = Tarn::SaveLog::GetLog();
    // The cap is static, so it is restored before the first ASSERT, which would leave the test on
    // failure and keep the small cap for later tests.
    Tarn::SaveLog::SetCap(Tarn::SaveLog::kDefaultCap);
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs.front().condition, "m2");
    EXPECT_EQ(Tarn::SaveLog::dropped(), 2u);
}

TEST_F(ServicesTest, TrackingFormReachesTheServerWithItsFieldsInOrder) {
    Tarn::DevServer::Server server;
    ASSERT_GT(server.Start(0), 0);
    Settings().Set("trackingFormUrl", server.Url("form"));
    auto* s = MakeServices();
    s->SendATTAnalytic("att allowed");
    ASSERT_TRUE(StepUntil([&] { return !server.received("form").empty(); }));
    auto form = server.received("form").front().form;
    std::vector<std::string> names;
    for (auto& [k, v] : form) names.push_back(k);
    // The order is checked along with the names because the values below are picked by index.
    EXPECT_EQ(names, (std::vector<std::string>{"data[bundleId]", "data[eventName]", "data[deviceModel]",
                                               "data[deviceVersion]", "data[appVersion]"}));
    EXPECT_EQ(form[0].second, engine::Application::identifier());
    EXPECT_EQ(form[1].second, "att allowed");
    EXPECT_EQ(form[4].second, engine::Application::version());
}

TEST_F(ServicesTest, RatingFallsBackToTheStorePageOnAnyReviewError) {
    struct Case {
        const char* mode;
        int storePages, launches;
        const char* error;
    };
    // A failed request never reaches the launch (0 launches), while a failed launch still counts
    // as one; both open the store page once. A null error means the log is not checked for that
    // case.
    const Case cases[] = {{"ok", 0, 1, nullptr},
                          {"request-error", 1, 0, "request review info error:NoReviewInfo"},
                          {"launch-error", 1, 1, "launch review error:LaunchFailed"},
                          {"none", 1, 0, nullptr}};
    for (const auto& c : cases) {
        NewRuntime();
        Settings().Set("reviewService", c.mode);
        Settings().Set("storeUrlDesktop", "http://127.0.0.1:9/store?id=");
        auto* s = MakeServices();
        std::vector<std::string> opened;
        // Replaces the opener, so the address is recorded and no browser is started.
        s->SupportPart().openUrl = [&](const std::string& u) { opened.push_back(u); };
        int done = 0;
        s->RateUs([&] { ++done; });
        for (int i = 0; i < 4; ++i) rt->Step(0.02);
        // The callback must run exactly once on every path, including the failing ones.
        EXPECT_EQ(done, 1) << c.mode;
        EXPECT_EQ(static_cast<int>(opened.size()), c.storePages) << c.mode;
        if (!opened.empty()) {
            EXPECT_EQ(opened[0], Tarn::ServiceSupport::StorePageUrl(s->settings));
        }
        // The cast gives null when the service is not the simulated one, and the launch count is
        // then skipped.
        if (auto* sim = dynamic_cast<Tarn::SimulatedReviewService*>(s->Review().service.get())) {
            EXPECT_EQ(sim->launches, c.launches) << c.mode;
        }
        if (c.error) {
            EXPECT_TRUE(log.Has(c.error)) << c.mode;
        }
    }
}

TEST_F(ServicesTest, SupportMailIsAMimeFileWithTheLogAttached) {
    Settings().Set("mailOutboxDir", (dir / "out").string());
    auto* s = MakeServices();
    std::filesystem::path opened;
    // Takes the path of the written file in place of opening a mail program.
    s->SupportPart().openMail = [&](const std::filesystem::path& p) { opened = p; };
    s->SendEmail();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.parent_path(), dir / "out");
    std::string eml = ReadAll(opened);
    const std::string product = engine::Application::productName();
    EXPECT_NE(eml.find("Subject: " + product + " IOS Support\r\n"), std::string::npos);
    EXPECT_NE(eml.find(product + " version: " + engine::Application::version() + "\r\n\r\nHello, \r\n"), std::string::npos);
    EXPECT_NE(eml.find("Content-Disposition: attachment; filename=\"log.txt\""), std::string::npos);
    EXPECT_NE(eml.find("To: " + Settings().Get("supportEmail")), std::string::npos);
    EXPECT_TRUE(log.Has("message SendEmail: "));
}

TEST_F(ServicesTest, AdvertisingIdComesFromTheStoreElseFromThePlatform) {
    Settings().Set("advertisingId", "ad-123");
    auto* s = MakeServices();
    s->RequestUserIdfa();
    // The platform's id is read after a frame has run. The stored id further down is there
    // straight after the request, and it wins although the setting still holds ad-123.
    rt->Step(0.02);
    EXPECT_EQ(s->SupportPart().UserIdfa(), "ad-123");
    EXPECT_TRUE(log.Has("advertisingId ad-123 , True , "));
    engine::Prefs::SetString("UserIDFA", "stored-id");
    s->RequestUserIdfa();
    EXPECT_EQ(s->SupportPart().UserIdfa(), "stored-id");
}

TEST_F(ServicesTest, ConfigNoAdsLogsTheSwitchesButNoSecret) {
    Tarn::ServicesConfig config;
    config.SecretKey = "very-secret-key";
    config.DtaAppId = "app-id-secret";
    config.IsNoAds = true;
    // Added directly, without MakeServices, so that the test can hand over its own config before
    // asking for the switch.
    auto* s = rt->scene().CreateObject("S")->Add<Tarn::ServicesController>();
    s->config = &config;
    EXPECT_TRUE(s->IsConfigNoAds());
    EXPECT_TRUE(log.Has("config: IsNoAds=true"));
    EXPECT_FALSE(log.Has("very-secret-key"));
    EXPECT_FALSE(log.Has("app-id-secret"));
}

}  // namespace
