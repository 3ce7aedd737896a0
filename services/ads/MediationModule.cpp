/*
 * Drives one ad network for banners, interstitials and rewarded ads, and turns its events into
 * answers for the game's callbacks. Init cleans the IDs and starts the SDK; when the SDK reports
 * ready, OnSdkInitialized passes on the consent, subscribes a handler set per format and then
 * tells the caller. Load and Show answer with a failure until that point. For the full-screen
 * formats they park the callback in an AdsStateData, where a later network event answers it, while
 * banner calls are answered at once. Paid impressions of all three formats meet in
 * OnAdRevenuePaidEvent.
 */
#include "services/ads/MediationModule.h"

#include <sstream>

#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Prefs.h"

namespace Tarn {

namespace {
using engine::AdFormat;
using engine::Log;

// Streams print six significant digits by default, so 0.0123456789 becomes "0.0123457". That is
// enough for the log lines; the analytics event takes the number itself.
std::string ToText(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// Cuts white space from both ends and keeps any inside. For " ab\n" b is 1 and the last kept index
// is 2, so the length is 2 - 1 + 1 = 2 and the result is "ab". An ID of nothing but blanks comes
// back empty, which the empty() checks then treat as not configured.
std::string TrimAdsId(const std::string& id) {
    const char* ws = " \t\r\n\f\v";
    auto b = id.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    return id.substr(b, id.find_last_not_of(ws) - b + 1);
}

AdsPlatformConfig& PlatformAdsConfig(AdsConfig& config) {
    return engine::Application::platform() == "Android" ? config.android : config.ios;
}

// The handlers capture this and references to the state members, so they must be gone from the
// network before those members are. m_Keep still holds the network while this body runs.
MediationModule::~MediationModule() {
    if (m_InitSub) m_Network.UnsubscribeInitialized(m_InitSub);
    for (int id : m_Subs) m_Network.Unsubscribe(id);
}

void MediationModule::Init(AdsConfig& adsConfig, bool isAcceptConsent, bool isAutoReload,
                           std::function<void(bool)> afterInitCallback, PushEventAction push) {
    // A reference into the caller's config: the trimmed IDs are written back there as well as
    // copied into m_Config below.
    AdsPlatformConfig& config = PlatformAdsConfig(adsConfig);
    config.appID = TrimAdsId(config.appID);
    config.interstitialID = TrimAdsId(config.interstitialID);
    config.bannerID = TrimAdsId(config.bannerID);
    config.rewardID = TrimAdsId(config.rewardID);
    pushEventAction = std::move(push);
    m_AfterInit = std::move(afterInitCallback);
    // Without an app ID the SDK is not started, m_IsInit stays false, and Load and Show keep
    // answering FAIL.
    if (!config.appID.empty()) {
        m_Network.SetSdkKey(config.appID);
        if (engine::Prefs::GetInt(MEDIATION_VERBOSE_LOGGING, 0) != 0) m_Network.SetVerboseLogging(true);
        m_Network.Initialize();
        m_InitSub = m_Network.SubscribeInitialized([this](const engine::AdSdkConfiguration&) { OnSdkInitialized(); });
    }
    m_IsAutoReload = isAutoReload;
    m_Config = config;
    m_IsAcceptConsent = isAcceptConsent;
}

// Before the SDK is ready the answer is only stored, and OnSdkInitialized sends it on; afterwards
// it goes to the network directly.
void MediationModule::SetUserConsent(bool consent) {
    m_IsAcceptConsent = consent;
    if (m_IsInit) m_Network.SetHasUserConsent(consent);
}

void MediationModule::OnSdkInitialized() {
    // The SDK reports every initialise request; one start is enough.
    if (m_IsInit) return;
    // Set before m_AfterInit runs, because a Load made from that callback would otherwise be
    // refused as not initialised.
    m_IsInit = true;
    // The player's stored answer, not a blanket yes.
    m_Network.SetHasUserConsent(m_IsAcceptConsent);
    InitBanner();
    InitializeInterstitialAds();
    InitializeRewardedAds();
    if (m_AfterInit) m_AfterInit(true);
}

void MediationModule::InitBanner() {
    engine::AdEvents e;
    // The ID is compared when an event arrives, through this, so the handlers follow m_Config
    // rather than a copy taken at subscription.
    auto mine = [this](const std::string& unit) { return unit == m_Config.bannerID; };
    e.onClicked = [mine](const std::string& u) {
        if (mine(u)) Log::Info("BannerAd_OnAdClicked");
    };
    e.onLoaded = [mine](const std::string& u) {
        if (mine(u)) Log::Info("BannerAd_OnAdLoaded");
    };
    e.onLoadFailed = [mine](const std::string& u, int code) {
        if (mine(u)) Log::Info("BannerAd_OnAdFailedToLoad:" + std::to_string(code));
    };
    e.onRevenuePaid = [this, mine](const std::string& u, const engine::AdInfo& info) {
        if (mine(u)) OnAdRevenuePaidEvent(u, info);
    };
    m_Subs.push_back(m_Network.Subscribe(AdFormat::Banner, e));
}

void MediationModule::InitializeInterstitialAds() {
    engine::AdEvents e;
    auto mine = [this](const std::string& unit) { return unit == m_Config.interstitialID; };
    // Refers to a member, not a local, so the handlers may keep using it after this method
    // returns.
    AdsStateData& s = m_FullAdsState;
    e.onLoaded = [mine, &s](const std::string& u) {
        if (!mine(u)) return;
        Log::Info("InterstitialAd_OnAdLoaded");
        s.isLoading = false;
        s.isLoaded = true;
        s.onLoad = AdsStateData::SafeInvoke(s.onLoad, AdsEventArgs::DONE);
    };
    e.onLoadFailed = [this, mine, &s](const std::string& u, int code) {
        if (!mine(u)) return;
        Log::Info("InterstitialAd_OnAdFailedToLoad : " + std::to_string(code));
        // Must come before the reload below: LoadFullAds sends no request while isLoading is set.
        s.isLoading = s.isLoaded = false;
        // The waiting caller is answered before the retry, since Load puts its own empty callback
        // into onLoad. The caller hears the first failure and nothing about the retries.
        s.onLoad = AdsStateData::SafeInvoke(s.onLoad, AdsEventArgs::FAIL);
        // The count starts at 0, so failures that find it at 0, 1 and 2 each trigger a reload,
        // three in total. The next failure finds 3 and stops until ResetLoadCount is called.
        if (m_LoadFullAdCount <= 2) {
            ++m_LoadFullAdCount;
            Log::Info("Reload full ad after failed to load:" + std::to_string(m_LoadFullAdCount));
            Load(AdsEnum::INTERSTITIAL, nullptr);
        }
    };
    e.onDisplayFailed = [this, mine, &s](const std::string& u, int) {
        if (!mine(u)) return;
        Log::Info("InterstitialAd_OnAdFailedToDisplay");
        s.onShow = AdsStateData::SafeInvoke(s.onShow, AdsEventArgs::FAIL);
        s.isLoading = s.isLoaded = false;
        if (m_IsAutoReload) Load(AdsEnum::INTERSTITIAL, nullptr);
    };
    e.onHidden = [this, mine, &s](const std::string& u) {
        if (!mine(u)) return;
        Log::Info("InterstitialAd_OnAdClosed");
        s.isLoading = s.isLoaded = false;
        // An interstitial has nothing to earn, so closing it counts as DONE. The reload follows
        // this answer and only touches onLoad, not onShow.
        s.onShow = AdsStateData::SafeInvoke(s.onShow, AdsEventArgs::DONE);
        if (m_IsAutoReload) Load(AdsEnum::INTERSTITIAL, nullptr);
    };
    e.onRevenuePaid = [this, mine](const std::string& u, const engine::AdInfo& info) {
        if (mine(u)) OnAdRevenuePaidEvent(u, info);
    };
    m_Subs.push_back(m_Network.Subscribe(AdFormat::Interstitial, e));
}

void MediationModule::InitializeRewardedAds() {
    engine::AdEvents e;
    auto mine = [this](const std::string& unit) { return unit == m_Config.rewardID; };
    AdsStateData& s = m_RewardAdsState;
    e.onLoaded = [mine, &s](const std::string& u) {
        if (!mine(u)) return;
        Log::Info("RewardedAdsView_OnAdLoaded");
        s.isLoaded = true;
        s.isLoading = false;
        s.onLoad = AdsStateData::SafeInvoke(s.onLoad, AdsEventArgs::DONE);
    };
    // Works like the interstitial handler, with the flags cleared and the caller answered before
    // the retry, but on a counter of its own, so failures of one format don't use up the other's
    // retries.
    e.onLoadFailed = [this, mine, &s](const std::string& u, int code) {
        if (!mine(u)) return;
        Log::Info("RewardedAdsView_OnAdFailedToLoad : " + std::to_string(code));
        s.isLoading = s.isLoaded = false;
        s.onLoad = AdsStateData::SafeInvoke(s.onLoad, AdsEventArgs::FAIL);
        if (m_LoadRewardCount <= 2) {
            ++m_LoadRewardCount;
            Log::Info("Reload reward after failed to load:" + std::to_string(m_LoadRewardCount));
            Load(AdsEnum::REWARD, nullptr);
        }
    };
    e.onDisplayFailed = [mine, &s](const std::string& u, int code) {
        if (!mine(u)) return;
        s.isLoading = s.isLoaded = false;
        Log::Info("RewardedAdsView_OnAdFailedToShow : " + std::to_string(code));
        s.onShow = AdsStateData::SafeInvoke(s.onShow, AdsEventArgs::FAIL);
    };
    // The reward is answered as soon as it is earned, while the ad may still be open. The flags
    // are left for onHidden, which marks the ad as used up.
    e.onReward = [mine, &s](const std::string& u, const std::string&, int) {
        if (!mine(u)) return;
        s.onShow = AdsStateData::SafeInvoke(s.onShow, AdsEventArgs::DONE_NO_SKIP);
    };
    e.onHidden = [this, mine, &s](const std::string& u) {
        if (!mine(u)) return;
        Log::Info("RewardedAdsView_OnAdClosed");
        s.isLoading = s.isLoaded = false;
        // Closed before the reward: the caller hears a skip instead of waiting for ever.
        s.onShow = AdsStateData::SafeInvoke(s.onShow, AdsEventArgs::DONE_SKIP);
        if (m_IsAutoReload) Load(AdsEnum::REWARD, nullptr);
    };
    e.onRevenuePaid = [this, mine](const std::string& u, const engine::AdInfo& info) {
        if (mine(u)) OnAdRevenuePaidEvent(u, info);
    };
    m_Subs.push_back(m_Network.Subscribe(AdFormat::Rewarded, e));
}

std::string MediationModule::GetInfo(AdsEnum type) {
    switch (type) {
        // Both banner positions share one ad unit; only the place given to CreateBanner differs.
        case AdsEnum::BANNER_TOP:
        case AdsEnum::BANNER_BOTTOM: return m_Config.bannerID;
        case AdsEnum::INTERSTITIAL: return m_Config.interstitialID;
        case AdsEnum::REWARD: return m_Config.rewardID;
    }
    return "MediationAds";
}

// The retries and automatic reloads come through here too, with a null callback. A type that is
// neither a banner nor INTERSTITIAL is treated as a reward ad.
void MediationModule::Load(AdsEnum type, AdsCallback cb) {
    if (!m_IsInit) {
        AdsStateData::SafeInvoke(cb, AdsEventArgs::FAIL);
        return;
    }
    if (IsBannerType(type)) LoadBannerAds(std::move(cb), type);
    else if (type == AdsEnum::INTERSTITIAL) LoadFullAds(std::move(cb));
    else LoadRewardAds(std::move(cb));
}

void MediationModule::LoadBannerAds(AdsCallback cb, AdsEnum type) {
    if (m_Config.bannerID.empty()) {
        AdsStateData::SafeInvoke(cb, AdsEventArgs::FAIL_NO_ID);
        return;
    }
    m_Network.CreateBanner(m_Config.bannerID, type == AdsEnum::BANNER_TOP ? engine::AdBannerPlace::TopCentre
                                                                          : engine::AdBannerPlace::BottomCentre);
    m_Network.SetBannerBackgroundColor(m_Config.bannerID, 0xFFFFFFFFu);
    // DONE means the banner was requested, not that it has filled; its later load events are only
    // logged.
    AdsStateData::SafeInvoke(cb, AdsEventArgs::DONE);
}

void MediationModule::LoadFullAds(AdsCallback cb) {
    // Checked before the shared state is touched, so a call without an ID changes neither the
    // flags nor a parked callback.
    if (m_Config.interstitialID.empty()) {
        AdsStateData::SafeInvoke(cb, AdsEventArgs::FAIL_NO_ID);
        return;
    }
    AdsStateData& s = m_FullAdsState;
    // There is one slot, so the newest caller replaces an earlier one. While a request is running
    // no second one is sent, and its result goes to whoever is parked here.
    s.onLoad = cb;
    if (s.isLoading) return;
    if (IsFullAdsLoaded()) {
        s.onLoad = AdsStateData::SafeInvoke(cb, AdsEventArgs::DONE);
        return;
    }
    s.isWaitToShow = false;
    s.isLoading = true;
    s.isLoaded = false;
    m_Network.Load(AdFormat::Interstitial, m_Config.interstitialID);
}

void MediationModule::LoadRewardAds(AdsCallback cb) {
    if (m_Config.rewardID.empty()) {
        AdsStateData::SafeInvoke(cb, AdsEventArgs::FAIL_NO_ID);
        return;
    }
    AdsStateData& s = m_RewardAdsState;
    s.onLoad = std::move(cb);
    if (s.isLoading || IsRewardLoaded()) return;
    s.isLoading = true;
    s.isLoaded = false;
    m_Network.Load(AdFormat::Rewarded, m_Config.rewardID);
}

// Asks the network and the device rather than the isLoaded flag. An ad that is ready counts as not
// loaded while the device is offline.
bool MediationModule::IsFullAdsLoaded() {
    return m_Network.IsReady(AdFormat::Interstitial, m_Config.interstitialID) &&
           engine::Device::Current().reachability() != engine::Reachability::None;
}

bool MediationModule::IsRewardLoaded() {
    return m_Network.IsReady(AdFormat::Rewarded, m_Config.rewardID) &&
           engine::Device::Current().reachability() != engine::Reachability::None;
}

bool MediationModule::IsLoaded(AdsEnum type) {
    if (!m_IsInit) return false;
    // Banners have no load state here, so once the SDK is up they always count as loaded.
    if (IsBannerType(type)) return true;
    return type == AdsEnum::INTERSTITIAL ? IsFullAdsLoaded() : IsRewardLoaded();
}

void MediationModule::Show(AdsEnum type, AdsCallback cb) {
    if (!m_IsInit) {
        AdsStateData::SafeInvoke(cb, AdsEventArgs::FAIL);
        return;
    }
    if (IsBannerType(type)) {
        m_Network.ShowBanner(m_Config.bannerID);
        AdsStateData::SafeInvoke(cb, AdsEventArgs::DONE);
    } else if (type == AdsEnum::INTERSTITIAL) {
        ShowFullAds(std::move(cb));
    } else {
        ShowRewardAds(std::move(cb));
    }
}

void MediationModule::ShowFullAds(AdsCallback cb) {
    m_FullAdsState.isWaitToShow = true;
    if (!IsFullAdsLoaded()) {
        AdsStateData::SafeInvoke(cb, AdsEventArgs::FAIL);
        return;
    }
    // Parked before the network is told to show, so that the display, reward and close events find
    // the callback in place.
    m_FullAdsState.onShow = std::move(cb);
    m_Network.Show(AdFormat::Interstitial, m_Config.interstitialID);
}

void MediationModule::ShowRewardAds(AdsCallback cb) {
    if (!IsRewardLoaded()) {
        AdsStateData::SafeInvoke(cb, AdsEventArgs::FAIL_NOT_LOADED);
        return;
    }
    m_RewardAdsState.onShow = std::move(cb);
    m_Network.Show(AdFormat::Rewarded, m_Config.rewardID);
}

// Only banners can be hidden from code; full-screen types are ignored.
void MediationModule::Hide(AdsEnum type) {
    if (IsBannerType(type) && m_IsInit) m_Network.HideBanner(m_Config.bannerID);
}

float MediationModule::GetBannerHeight() {
    const engine::Device& d = engine::Device::Current();
    // Converts a height in density-independent units, where 160 dpi is one pixel per unit. At 320
    // dpi a phone gets 2 * 50 = 100 pixels and a tablet 2 * 90 = 180.
    return d.dpi() / 160.0f * (d.isTablet() ? 90.0f : 50.0f);
}

// Uses the phone height on every device, so 480 dpi gives 3 * 50 = 150 pixels.
float AdsMock::GetBannerHeight() { return engine::Device::Current().dpi() / 160.0f * 50.0f; }

std::string MediationModule::EventName(const std::string& adUnitId) const {
    if (adUnitId == m_Config.bannerID) return "rev_banner_ad";
    if (adUnitId == m_Config.interstitialID) return "rev_full_ad";
    if (adUnitId == m_Config.rewardID) return "rev_reward_ad";
    return "rev";
}

// Reached from the revenue handler of each format, after its ID check. The amount is asked from
// the network by ad unit, and the country code is logged but not put into the event.
void MediationModule::OnAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& adInfo) {
    double revenue = m_Network.Revenue(adUnitId);
    std::string country = m_Network.Configuration().countryCode;
    Log::Warning("Reward Revenue Event:" + adUnitId);
    Log::Warning("rev:" + ToText(revenue));
    Log::Warning("country code:" + country);
    Log::Warning("network name:" + adInfo.networkName);
    Log::Warning("ad unit identifier:" + adInfo.unitId);
    Log::Warning("placement:" + adInfo.placement);
    engine::Json params = engine::Json::object();
    params["revenue"] = revenue;
    params["ad_unit_id"] = adUnitId;
    params["network_name"] = adInfo.networkName;
    // The callback's own argument is narrowed to float, while params keeps the amount as a double.
    // With no callback set, only the log lines remain.
    if (pushEventAction) pushEventAction(EventName(adUnitId), static_cast<float>(revenue), params);
}

}  // namespace Tarn
