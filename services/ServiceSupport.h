#pragma once
// The facade's support and diagnostics: the store page, the advertising identifier, the
// tracking-authorisation post, the diagnostics log file and the support mail.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/platform/Http.h"
#include "services/ServicesConfig.h"
#include "services/Support.h"

namespace engine {
class Object;
}

namespace Tarn {

class IJsonService;

class ServiceSupport {
public:
    static constexpr const char* USER_IDFA = "UserIDFA";

    // Opens an address (a store page, a web page) through openUrl; without one, the platform device.
    std::function<void(const std::string& url)> openUrl;
    // Opens a written mail file; without one, the platform device opens it as a file.
    std::function<void(const std::filesystem::path& eml)> openMail;
    // The platform's advertising-id query; the simulation is bound when it is left empty.
    std::shared_ptr<IAdvertisingIdSource> advertisingId;

    // "market://details?id=" + identifier on Android; the store address setting per platform.
    static std::string StorePageUrl(const ServicesSettings& settings);
    void OpenUrl(const std::string& url) const;
    // The stored identifier, else the platform's answer (kept once it comes, while owner lives).
    void RequestUserIdfa(const ServicesSettings& settings, engine::Object* owner);
    const std::string& UserIdfa() const { return m_UserIdfa; }
    void SendATTAnalytic(const ServicesSettings& settings, const std::string& eventName);
    // The log records, the identifier and the enciphered player record as <data folder>/log.txt.
    std::filesystem::path SaveLogToFile(IJsonService& json);
    // The log file attached to a mail written to the outbox, then opened.
    void SendEmail(const ServicesSettings& settings, IJsonService& json);

private:
    std::string m_UserIdfa;
    std::unique_ptr<engine::HttpClient> m_Http;
};

}  // namespace Tarn
