/*
 * Gathers what support and diagnostics need from the settings, the device and the pool, and passes
 * it to the platform or to a replaceable hook. Store and web addresses go through OpenUrl, and the
 * advertising identifier is kept in memory once known. SendEmail builds on SaveLogToFile, which
 * puts that identifier, the log and the player record in one file, so an identifier that arrives
 * later is not in it.
 */
#include "services/ServiceSupport.h"

#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Prefs.h"
#include "framework/DataService.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"

namespace Tarn {

// Any platform other than Android and iOS takes the desktop setting. The application identifier is
// appended directly, so the setting must end where it belongs. An empty setting gives an empty
// address, which OpenUrl answers with a warning.
std::string ServiceSupport::StorePageUrl(const ServicesSettings& settings) {
    const std::string platform = engine::Application::platform();
    const char* key = platform == "Android" ? "storeUrlAndroid" : platform == "iOS" ? "storeUrlIos" : "storeUrlDesktop";
    const std::string base = settings.Get(key);
    return base.empty() ? std::string() : base + engine::Application::identifier();
}

void ServiceSupport::OpenUrl(const std::string& url) const {
    if (url.empty()) {
        engine::Log::Warning("No address set: nothing opened");
        return;
    }
    if (openUrl) openUrl(url);
    else engine::Device::Current().OpenUrl(url);
}

// An identifier stored in the preferences ends the search without asking the platform. The
// platform's answer is kept in memory only; this method does not write it to the preferences.
void ServiceSupport::RequestUserIdfa(const ServicesSettings& settings, engine::Object* owner) {
    m_UserIdfa = engine::Prefs::GetString(USER_IDFA, "");
    if (!m_UserIdfa.empty()) {
        engine::Log::Info("advertisingId " + m_UserIdfa);
        return;
    }
    if (!advertisingId) advertisingId = std::make_shared<SimulatedAdvertisingId>(settings.Get("advertisingId"));
    engine::Ref<engine::Object> alive(owner);
    advertisingId->Request([this, alive](std::string id, bool tracking, std::string error) {
        // The answer may come after the owner has gone, so this test stands before any use of this
        // object. It protects only if the object lives at least as long as owner.
        if (!alive) return;
        engine::Log::Info("advertisingId " + id + " , " + (tracking ? "True" : "False") + " , " + error);
        // An empty answer leaves the earlier value alone.
        if (!id.empty()) m_UserIdfa = id;
    });
}

void ServiceSupport::SendATTAnalytic(const ServicesSettings& settings, const std::string& eventName) {
    if (settings.Get("trackingFormUrl").empty()) return;  // no address set: nothing is sent
    // Made at the first post and reused; with no address set, no client is ever created.
    if (!m_Http) m_Http = std::make_unique<engine::HttpClient>();
    engine::HttpOptions options;
    options.timeoutSeconds = settings.HttpTimeoutSeconds();
    m_Http->PostForm(settings.Get("trackingFormUrl"), BuildATTForm(eventName), [](const engine::HttpResponse&) {},
                     options);
}

std::filesystem::path ServiceSupport::SaveLogToFile(IJsonService& json) {
    std::filesystem::path file = std::filesystem::path(engine::Application::dataFolder()) / "log.txt";
    // With no player record in the pool, the text "null" stands in its place, so the file is still
    // written.
    std::string player = "null";
    if (PlayerSecret* p = Pool::Get<PlayerSecret>()) player = json.ToJson(*p);
    engine::Log::Info("playerDataEncrypt:\n" + EncipherPlayerData(player));
    std::string text = BuildLogFileText(m_UserIdfa, SaveLog::GetLog(), player);
    // Truncation replaces the file of the previous call. The stream closes when the method
    // returns, so SendEmail attaches a file whose text has already been flushed.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return file;
}

// The log file is written first because the mail carries its path as the attachment. WriteEml then
// turns the mail into a file, and that file is what gets opened.
void ServiceSupport::SendEmail(const ServicesSettings& settings, IJsonService& json) {
    std::filesystem::path log = SaveLogToFile(json);
    const std::string product = engine::Application::productName();
    SupportMail mail;
    mail.to = settings.Get("supportEmail");
    mail.subject = product + (engine::Application::platform() == "Android" ? " Android Support" : " IOS Support");
    mail.body = product + " version: " + engine::Application::version() + "\n\nHello, \n";
    mail.title = "Support";
    mail.attachment = log;
    engine::Log::Info("message SendEmail: " + mail.body);
    std::string dir = settings.Get("mailOutboxDir");
    // Without a configured directory the mail goes to "outbox" inside the data folder.
    std::filesystem::path outbox = dir.empty() ? std::filesystem::path(engine::Application::dataFolder()) / "outbox"
                                               : std::filesystem::path(dir);
    std::filesystem::path eml = WriteEml(outbox, mail);
    if (openMail) openMail(eml);
    else {
        std::error_code ec;
        // The configured outbox may be a relative path, so the device is given an absolute one.
        // The error-code form reports a failed conversion through ec instead of a filesystem
        // exception.
        engine::Device::Current().OpenFile(std::filesystem::absolute(eml, ec));
    }
}

}  // namespace Tarn
