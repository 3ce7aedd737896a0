/*
 * Declares the real ad service and a mock behind the same IAdsService interface, so callers can
 * load, show and query ads without knowing which one they hold. The real one needs Init before its
 * loads and shows can succeed, and the flag given there decides whether a closed ad is reloaded.
 * The mock needs no set-up and answers inside the call.
 */
#pragma once
// The ad service over the platform's ad network: a load/show state per full-screen format,
// bounded automatic reloads after failed loads, a reload after every close, every answer posted
// to the main thread, and an analytics event for the revenue of every paid impression.
#include <string>

#include "engine/platform/AdNetwork.h"
#include "services/ads/AdsTypes.h"

namespace Tarn {

class MediationModule : public IAdsService {
public:
    // Preference key read in Init; any value but 0 turns on the network's verbose log.
    static constexpr const char* MEDIATION_VERBOSE_LOGGING = "MEDIATION_VERBOSE_LOGGING";

    // The network must not be null, as it is dereferenced here.
    explicit MediationModule(std::shared_ptr<engine::AdNetwork> network) : m_Keep(std::move(network)), m_Network(*m_Keep) {}
    ~MediationModule() override;

    void Init(AdsConfig& adsConfig, bool isAcceptConsent, bool isAutoReload, std::function<void(bool)> afterInitCallback,
              PushEventAction pushEventAction);

    std::string GetInfo(AdsEnum type) override;
    bool IsAcceptGDPR() override { return m_IsAcceptConsent; }
    void SetUserConsent(bool consent) override;
    void Load(AdsEnum type, AdsCallback callback) override;
    void Show(AdsEnum type, AdsCallback callback) override;
    // Clicks are not passed on; the callback is dropped.
    void SetOnClick(AdsEnum, std::function<void()>) override {}
    bool IsLoaded(AdsEnum type) override;
    void Hide(AdsEnum type) override;
    double GetEcpm(AdsEnum) override { return 0; }
    float GetBannerHeight() override;

    // Gives both full-screen formats their three retries back; nothing else in the class lowers
    // the counts.
    void ResetLoadCount() { m_LoadFullAdCount = m_LoadRewardCount = 0; }
    bool IsInit() const { return m_IsInit; }
    const AdsPlatformConfig& Config() const { return m_Config; }
    std::string EventName(const std::string& adUnitId) const;

private:
    void LoadBannerAds(AdsCallback cb, AdsEnum type);
    void LoadFullAds(AdsCallback cb);
    void LoadRewardAds(AdsCallback cb);
    void ShowFullAds(AdsCallback cb);
    void ShowRewardAds(AdsCallback cb);
    bool IsFullAdsLoaded();
    bool IsRewardLoaded();
    void OnSdkInitialized();
    void InitBanner();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);

    // Must stay declared before m_Network: members are initialised in this order, and the
    // reference is taken from this pointer.
    std::shared_ptr<engine::AdNetwork> m_Keep;
    engine::AdNetwork& m_Network;
    // A copy made in Init, so later edits to the caller's config don't reach it.
    AdsPlatformConfig m_Config;
    double m_Ecpm = 0;
    bool m_IsAutoReload = false;
    bool m_IsAcceptConsent = false;
    bool m_IsInit = false;
    int m_LoadFullAdCount = 0;
    int m_LoadRewardCount = 0;
    AdsStateData m_FullAdsState;
    AdsStateData m_RewardAdsState;
    PushEventAction pushEventAction;
    std::function<void(bool)> m_AfterInit;
    // 0 stands for no subscription, and the destructor then skips the unsubscribe.
    int m_InitSub = 0;
    std::vector<int> m_Subs;
};

// The editor's ad service: loads answer at once, shows succeed unskipped.
class AdsMock : public IAdsService {
public:
    // The flag fixes the outcome of every Load and IsLoaded; Show ignores it.
    explicit AdsMock(bool isTestLoaded) : m_IsTestLoaded(isTestLoaded) {}
    std::string GetInfo(AdsEnum) override { return "AdsMock"; }
    bool IsAcceptGDPR() override { return true; }
    void Load(AdsEnum, AdsCallback cb) override {
        AdsStateData::SafeInvoke(cb, m_IsTestLoaded ? AdsEventArgs::DONE : AdsEventArgs::FAIL);
    }
    void Show(AdsEnum, AdsCallback cb) override { AdsStateData::SafeInvoke(cb, AdsEventArgs::DONE_NO_SKIP); }
    void SetOnClick(AdsEnum, std::function<void()>) override {}
    bool IsLoaded(AdsEnum) override { return m_IsTestLoaded; }
    void Hide(AdsEnum) override {}
    double GetEcpm(AdsEnum) override { return 0; }
    float GetBannerHeight() override;

private:
    bool m_IsTestLoaded;
};

// Android's identifiers on Android, iOS's everywhere else.
AdsPlatformConfig& PlatformAdsConfig(AdsConfig& config);
std::string TrimAdsId(const std::string& id);

}  // namespace Tarn
