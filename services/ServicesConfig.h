#pragma once
// The services configuration asset, the saved services record and the services settings.
//
// Settings are the addresses, identifiers and switches a build or a tester may change without
// touching the asset: each has a default, a settings file (JSON object) may override it, and an
// environment variable TARN_<NAME IN UPPER SNAKE CASE> overrides both. Secret settings are never
// written to the log.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Checked.h"
#include "engine/platform/Json.h"
#include "services/ads/AdsTypes.h"

namespace Tarn {

enum class TimeCheckType { AllOffline = 0, AllOnline = 1, Mix = 2 };

// The saved services record (secure store, "ServiceData").
struct ServiceData {
    bool isNoAds = false;
    bool isNoAdsReward = false;
    bool isInterFallbackForReward = false;
    TimeCheckType timeCheckType = TimeCheckType::AllOffline;
    // Extra analytics parameters for one event name; in memory only (written as null).
    using CustomParams = std::function<engine::Json()>;
    std::shared_ptr<std::map<std::string, CustomParams>> dictCustomParams;

    void SetDictEventParam(const std::string& eventName, CustomParams funcParams);
};
void to_json(engine::Json& j, const ServiceData& d);
void from_json(const engine::Json& j, ServiceData& d);

struct ABTestConfig {
    std::string KeyName;
    bool IsActive = true;
    bool IsOnlyNewInstall = false;
    bool IsOverride = false;
    std::vector<std::string> ListEventsAB;
    std::vector<int> ListRandomRatio;
    int DefaultValue = 0;
    bool IsForceValue = false;
    int ForceValue = 0;

    // Editor button: equal weights, and later variants renamed key_v(n+j) after the first _vn.
    void SetDefaultRatioAndAB();
};
TARN_JSON_FIELDS(ABTestConfig, KeyName, IsActive, IsOnlyNewInstall, IsOverride, ListEventsAB, ListRandomRatio,
                 DefaultValue, IsForceValue, ForceValue)

struct RemoteConfigData {
    std::string keyName, remoteKeyAndroid, remoteKeyIOS, testValue;
};
TARN_JSON_FIELDS(RemoteConfigData, keyName, remoteKeyAndroid, remoteKeyIOS, testValue)

struct PlatformConfig {
    std::string androidID, iosID;
};
TARN_JSON_FIELDS(PlatformConfig, androidID, iosID)

// The configuration asset (assets/config/ServicesConfig.json). The sections no module reads are
// kept as JSON, as they stand.
class ServicesConfig {
public:
    std::string projectChecklistUrl;
    int bundleVersion = 1;
    std::vector<ABTestConfig> abTestConfigs;
    bool IsTestNoAnalytic = false;
    engine::Json dailyMissionConfigs = engine::Json::array();
    bool IsNoAds = false;
    bool IsEditorAdsLoaded = false;
    engine::Json FormerMediationConfig;
    engine::Json EcpmAds = engine::Json::array();
    engine::Json EcpmAdsWaterfall = engine::Json::array();
    AdsConfig MediationConfig;  // the mediation identifiers; an empty key starts no ads
    engine::Json SecondMediationConfig;
    engine::Json ExtraAdsConfig;
    std::string DtaAppId;
    std::string SecretKey;
    bool IsLoginOldNick = false;
    PlatformConfig attributionConfig;
    PlatformConfig secondAttributionConfig;
    std::optional<RemoteConfigData> remoteCustomEventPlatform;
    bool isTestRemoteConfig = false;
    std::optional<std::vector<RemoteConfigData>> remoteConfigs;
    std::string platformSDKVersion;
    std::string platformRemoteSDKVersion;
    std::string GDPR_KEY = "Gdpr";

    std::vector<RemoteConfigData>& GetRemoteConfigs();

    // Reads the asset; a missing or broken file (or field) is logged and leaves the defaults.
    static ServicesConfig Load(const std::string& path);
    // Every A/B test entry that reads as a record; entries that do not are logged and skipped.
    static ServicesConfig FromJson(const engine::Json& j);
};

class ServicesSettings {
public:
    struct Entry {
        std::string value;
        bool secret = false;
        std::string source = "default";  // "default", "file", "env"
    };

    // The defaults, then the settings file ($TARN_SERVICES_SETTINGS or
    // <persistent data>/services-settings.json when present), then the environment.
    static ServicesSettings FromEnvironment();
    // Defaults only (tests start here and Set what they need).
    static ServicesSettings Defaults();

    std::string Get(const std::string& name) const;
    // A finite number; the fallback when the setting is absent, not a number, NaN or infinite.
    double GetNumber(const std::string& name, double fallback) const;
    // A byte cap for HTTP answers (httpMaxAnswerBytes, sheetMaxAnswerBytes), kept within 1 KiB..1 GiB.
    std::size_t GetAnswerCap(const std::string& name) const;
    // A number within [lo, hi] (engine/core/Checked.h): beyond them it is clamped, not a number
    // gives the fallback; both logged naming the setting.
    template <class N>
    N GetChecked(const std::string& name, N lo, N hi, N fallback) const {
        const std::string v = Get(name);
        if (v.empty()) return fallback;
        return engine::CheckedFromText<N>(v, lo, hi, fallback, name);
    }
    // The numbers the services read, each within the range it can work with.
    double HttpTimeoutSeconds() const { return GetChecked<double>("httpTimeoutSeconds", 0.5, 600, 10); }
    std::size_t AnalyticsQueueCap() const { return GetChecked<std::size_t>("analyticsQueueCap", 1, 1'000'000, 5000); }
    std::size_t AnalyticsBatchSize() const { return GetChecked<std::size_t>("analyticsBatchSize", 1, 1000, 50); }
    double SdkLateSeconds() const { return GetChecked<double>("sdkLateSeconds", 0, 3600, 3); }
    void Set(const std::string& name, const std::string& value);
    bool ApplyFile(const std::string& path);  // false (logged) when it cannot be read
    void ApplyEnvironment();
    // "TARN_" + upper snake case of the name: timeServerUrl -> TARN_TIME_SERVER_URL.
    static std::string EnvName(const std::string& name);
    // Names and values for the log; secret values are masked.
    std::string Describe() const;
    const std::map<std::string, Entry>& entries() const { return m_Entries; }

    // The settings of the running program (FromEnvironment at first use).
    static ServicesSettings& Current();
    static void UseCurrent(std::optional<ServicesSettings> settings);

private:
    std::map<std::string, Entry> m_Entries;
};

}  // namespace Tarn
