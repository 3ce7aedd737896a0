/*
 * Reads two kinds of configuration and converts the saved services record to and from JSON. The
 * asset goes from Load, which reads and parses the file, to FromJson, which starts from a default
 * object and overwrites what it can read, so a bad field costs only itself. Settings are text
 * entries built in layers: Defaults, then ApplyFile, then ApplyEnvironment, each overwriting the
 * one before, so FromEnvironment must keep that order. Current keeps one process-wide result,
 * built on first use and replaceable through UseCurrent.
 */
#include "services/ServicesConfig.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace Tarn {

// An empty function is ignored, so passing one does not remove an earlier entry; a second function
// for the same event replaces the first. The map is created on demand and held by shared_ptr, so
// copies of a ServiceData made after that share it.
void ServiceData::SetDictEventParam(const std::string& eventName, CustomParams funcParams) {
    if (!funcParams) return;
    if (!dictCustomParams) dictCustomParams = std::make_shared<std::map<std::string, CustomParams>>();
    (*dictCustomParams)[eventName] = std::move(funcParams);
}

void to_json(engine::Json& j, const ServiceData& d) {
    j = engine::Json::object();
    j["isNoAds"] = d.isNoAds;
    j["isNoAdsReward"] = d.isNoAdsReward;
    j["isInterFallbackForReward"] = d.isInterFallbackForReward;
    j["timeCheckType"] = static_cast<int>(d.timeCheckType);
    // Functions have no JSON form. from_json does not look at this key, so reading a record leaves
    // the map in memory as it was.
    j["dictCustomParams"] = nullptr;
}

// Keys that are absent leave the value already in d, so a record saved before a field existed
// still reads.
void from_json(const engine::Json& j, ServiceData& d) {
    if (!j.is_object()) throw std::invalid_argument("ServiceData expects a JSON object");
    if (j.contains("isNoAds")) d.isNoAds = j.at("isNoAds").get<bool>();
    if (j.contains("isNoAdsReward")) d.isNoAdsReward = j.at("isNoAdsReward").get<bool>();
    if (j.contains("isInterFallbackForReward")) d.isInterFallbackForReward = j.at("isInterFallbackForReward").get<bool>();
    if (j.contains("timeCheckType")) {
        int t = j.at("timeCheckType").get<int>();
        // The range check comes before the cast so that a stored 3 or -1 becomes AllOffline
        // instead of an enum value no case handles.
        d.timeCheckType = (t >= 0 && t <= 2) ? static_cast<TimeCheckType>(t) : TimeCheckType::AllOffline;
    }
}

// With KeyName "Shop" and events {"Shop_v3", "a", "b"}, the ratios become {1, 1, 1}, base is 3 and
// the list ends as {"Shop_v3", "Shop_v4", "Shop_v5"}. The first name stays as typed. If it has no
// "_v" followed by a number, the ratios are still reset but no event is renamed.
void ABTestConfig::SetDefaultRatioAndAB() {
    ListRandomRatio.assign(ListEventsAB.size(), 1);
    if (ListEventsAB.empty()) return;
    const std::string& first = ListEventsAB[0];
    // The last "_v" is taken, so a key that itself contains "_v" still gives the trailing number.
    std::size_t at = first.rfind("_v");
    if (at == std::string::npos) return;
    int base = 0;
    try {
        base = std::stoi(first.substr(at + 2));
    } catch (...) {
        return;
    }
    for (std::size_t j = 1; j < ListEventsAB.size(); ++j)
        ListEventsAB[j] = KeyName + "_v" + std::to_string(base + static_cast<int>(j));
}

// Adds the custom event platform's entry to the list unless an entry with the same keyName is
// there, in which case the listed one wins. Repeated calls therefore add nothing more. The
// push_back may move the elements, so references to them should not be kept across a call.
std::vector<RemoteConfigData>& ServicesConfig::GetRemoteConfigs() {
    if (!remoteConfigs) remoteConfigs.emplace();
    if (remoteCustomEventPlatform) {
        bool found = false;
        for (const auto& r : *remoteConfigs) found = found || r.keyName == remoteCustomEventPlatform->keyName;
        if (!found) remoteConfigs->push_back(*remoteCustomEventPlatform);
    }
    return *remoteConfigs;
}

namespace {
// Reads one optional field. Absent and null both mean "keep the default", without a log line.
template <class T>
void Field(const engine::Json& j, const char* name, T& out) {
    if (!j.contains(name) || j.at(name).is_null()) return;
    try {
        // The conversion finishes before the assignment, so one that throws leaves out with its
        // default.
        out = j.at(name).get<T>();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("ServicesConfig: field ") + name + " ignored: " + e.what());
    }
}
// Unlike Field, this copies null as well: a null "EcpmAds" replaces the default empty array with
// null.
void RawField(const engine::Json& j, const char* name, engine::Json& out) {
    if (j.contains(name)) out = j.at(name);
}
}  // namespace

ServicesConfig ServicesConfig::FromJson(const engine::Json& j) {
    ServicesConfig c;
    if (!j.is_object()) {
        engine::Log::Error("ServicesConfig: not a JSON object; defaults used");
        return c;
    }
    Field(j, "projectChecklistUrl", c.projectChecklistUrl);
    Field(j, "bundleVersion", c.bundleVersion);
    if (j.contains("abTestConfigs") && j.at("abTestConfigs").is_array()) {
        // Entries are converted one at a time so that a broken one drops only itself, not the
        // whole list.
        for (const auto& e : j.at("abTestConfigs")) {
            try {
                c.abTestConfigs.push_back(e.get<ABTestConfig>());
            } catch (const std::exception& ex) {
                engine::Log::Error(std::string("AB test config skipped: ") + ex.what());
            }
        }
    }
    Field(j, "IsTestNoAnalytic", c.IsTestNoAnalytic);
    RawField(j, "dailyMissionConfigs", c.dailyMissionConfigs);
    Field(j, "IsNoAds", c.IsNoAds);
    Field(j, "IsEditorAdsLoaded", c.IsEditorAdsLoaded);
    RawField(j, "FormerMediationConfig", c.FormerMediationConfig);
    RawField(j, "EcpmAds", c.EcpmAds);
    RawField(j, "EcpmAdsWaterfall", c.EcpmAdsWaterfall);
    Field(j, "MediationConfig", c.MediationConfig);
    RawField(j, "SecondMediationConfig", c.SecondMediationConfig);
    RawField(j, "ExtraAdsConfig", c.ExtraAdsConfig);
    Field(j, "DtaAppId", c.DtaAppId);
    Field(j, "SecretKey", c.SecretKey);
    Field(j, "IsLoginOldNick", c.IsLoginOldNick);
    Field(j, "attributionConfig", c.attributionConfig);
    Field(j, "secondAttributionConfig", c.secondAttributionConfig);
    // The object check keeps the optional empty for null or another type, and GetRemoteConfigs
    // then has nothing to add.
    if (j.contains("remoteCustomEventPlatform") && j.at("remoteCustomEventPlatform").is_object()) {
        RemoteConfigData r;
        Field(j, "remoteCustomEventPlatform", r);
        c.remoteCustomEventPlatform = r;
    }
    Field(j, "isTestRemoteConfig", c.isTestRemoteConfig);
    if (j.contains("remoteConfigs") && j.at("remoteConfigs").is_array()) {
        // The list is converted as a whole: if one element throws, Field logs it and the list
        // stays empty.
        std::vector<RemoteConfigData> list;
        Field(j, "remoteConfigs", list);
        c.remoteConfigs = list;
    }
    Field(j, "platformSDKVersion", c.platformSDKVersion);
    Field(j, "platformRemoteSDKVersion", c.platformRemoteSDKVersion);
    return c;
}

ServicesConfig ServicesConfig::Load(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        engine::Log::Error("ServicesConfig: cannot read " + path + "; defaults used");
        return {};
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns parse exceptions off; bad text, including an empty file, comes back
    // as a discarded value, tested below.
    auto tree = engine::Json::parse(ss.str(), nullptr, false);
    if (tree.is_discarded()) {
        engine::Log::Error("ServicesConfig: " + path + " is not JSON; defaults used");
        return {};
    }
    return FromJson(tree);
}

// ---- settings ----

ServicesSettings ServicesSettings::Defaults() {
    ServicesSettings s;
    // Values are kept as text, numbers too, and converted when read. The secret flag affects only
    // how Describe prints the entry.
    auto put = [&](const char* name, const char* value, bool secret = false) {
        s.m_Entries[name] = Entry{value, secret, "default"};
    };
    // Addresses of the maker's servers: empty until a build's settings give them, and an empty
    // address makes no request at all.
    put("timeServerUrl", "");
    put("geolocationUrl", "");
    put("countryUrl", "");
    put("trackingFormUrl", "");
    put("analyticsCollectorUrl", "");  // empty: the platform-analytics simulation only logs
    put("privacyPolicyUrl", "");       // empty: the consent screen shows no policy link
    put("supportEmail", "");
    put("storeUrlAndroid", "market://details?id=");
    put("storeUrlIos", "");
    put("storeUrlDesktop", "");
    put("httpTimeoutSeconds", "10");
    // Longest answer taken from the collector, the time and location servers, and the sheet export.
    put("httpMaxAnswerBytes", "1048576");
    // 8 MiB, eight times the general cap above.
    put("sheetMaxAnswerBytes", "8388608");
    put("analyticsQueueCap", "5000");
    put("analyticsBatchSize", "50");
    // Readiness of the simulated SDKs: ready, late, never, failing.
    put("platformSdkReadiness", "ready");
    put("socialSdkReadiness", "ready");
    put("sdkLateSeconds", "3");
    // Simulated in-app review: ok, request-error, launch-error, none (no review service).
    put("reviewService", "ok");
    put("advertisingId", "");
    put("mailOutboxDir", "");  // empty: <persistent data>/outbox
    put("attributionAppToken", "", true);
    put("analyticsApiKey", "", true);
    return s;
}

// An underscore goes before each capital except a leading one, so httpMaxAnswerBytes gives
// TARN_HTTP_MAX_ANSWER_BYTES. A run of capitals is split letter by letter: "appID" would give
// TARN_APP_I_D.
std::string ServicesSettings::EnvName(const std::string& name) {
    std::string out = "TARN_";
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (std::isupper(static_cast<unsigned char>(c)) && i > 0) out += '_';
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool ServicesSettings::ApplyFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        engine::Log::Warning("Services settings file not readable: " + path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto tree = engine::Json::parse(ss.str(), nullptr, false);
    if (tree.is_discarded() || !tree.is_object()) {
        engine::Log::Error("Services settings file is not a JSON object: " + path);
        return false;
    }
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        // Strings are taken without their quotes; other values become their JSON text, so 10 gives
        // "10" and true gives "true".
        std::string v = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
        // A name not in the defaults is added, which also makes it open to an environment override
        // later. For a known name the secret flag stays as it was.
        auto& e = m_Entries[it.key()];
        e.value = v;
        e.source = "file";
    }
    return true;
}

// Walks the entries that exist, so a variable for an unknown name has no effect. A variable that
// is set but empty still counts and blanks the value.
void ServicesSettings::ApplyEnvironment() {
    for (auto& [name, e] : m_Entries) {
        if (const char* v = std::getenv(EnvName(name).c_str())) {
            e.value = v;
            e.source = "env";
        }
    }
}

ServicesSettings ServicesSettings::FromEnvironment() {
    ServicesSettings s = Defaults();
    std::string file;
    // When the variable is set, the data folder is not searched, even if the named file cannot be
    // read; set to an empty string, it means no settings file at all.
    if (const char* f = std::getenv("TARN_SERVICES_SETTINGS")) file = f;
    else {
        std::error_code ec;
        auto p = std::filesystem::path(engine::Application::dataFolder()) / "services-settings.json";
        // The error_code overload reports a failed check as false instead of throwing, so start-up
        // goes on with the defaults.
        if (std::filesystem::exists(p, ec)) file = p.string();
    }
    if (!file.empty()) s.ApplyFile(file);
    s.ApplyEnvironment();
    return s;
}

// An unknown name and an empty value look the same to the caller.
std::string ServicesSettings::Get(const std::string& name) const {
    auto it = m_Entries.find(name);
    return it == m_Entries.end() ? std::string() : it->second.value;
}

double ServicesSettings::GetNumber(const std::string& name, double fallback) const {
    try {
        std::size_t used = 0;
        std::string v = Get(name);
        double d = std::stod(v, &used);
        // The whole text must be used: "10s" parses as 10 with used at 2 of 3 characters, so the
        // fallback is returned. Empty text and "1e999" make stod throw and end in the catch.
        return used == v.size() && std::isfinite(d) ? d : fallback;
    } catch (...) {
        return fallback;
    }
}

std::size_t ServicesSettings::GetAnswerCap(const std::string& name) const {
    // A cap below 1 KiB would refuse every real answer, one above 1 GiB defeats the cap.
    double v = GetNumber(name, 1 << 20);
    if (v != v) v = 1 << 20;  // NaN
    // Clamped while still a double, since casting a negative or too large double to size_t is
    // undefined. "500" gives 1024 and "-1" also gives 1024.
    return static_cast<std::size_t>(std::clamp(v, 1024.0, double(1 << 30)));
}

// Keeps the secret flag of a known name. A later ApplyFile or ApplyEnvironment can overwrite the
// value again.
void ServicesSettings::Set(const std::string& name, const std::string& value) {
    auto& e = m_Entries[name];
    e.value = value;
    e.source = "set";
}

std::string ServicesSettings::Describe() const {
    std::string out;
    for (const auto& [name, e] : m_Entries) {
        if (!out.empty()) out += ", ";
        // A masked entry still shows whether it has a value. Masking follows the flag given in
        // Defaults, so a new secret setting must be declared there.
        out += name + "=" + (e.secret ? (e.value.empty() ? "(empty)" : "(secret)") : e.value);
    }
    return out;
}

namespace {
// An empty optional means the settings have not been read yet. The function-local static is built
// on first call, so it works even when used during static initialisation.
std::optional<ServicesSettings>& CurrentSlot() {
    static std::optional<ServicesSettings> s;
    return s;
}
}  // namespace

ServicesSettings& ServicesSettings::Current() {
    auto& slot = CurrentSlot();
    if (!slot) slot = FromEnvironment();
    return *slot;
}

// Passing nullopt makes the next Current read the file and environment again. It also destroys the
// held settings, so a reference from Current must not be kept across it. A ServicesController
// copies the settings when constructed and does not see later changes.
void ServicesSettings::UseCurrent(std::optional<ServicesSettings> settings) { CurrentSlot() = std::move(settings); }

}  // namespace Tarn
