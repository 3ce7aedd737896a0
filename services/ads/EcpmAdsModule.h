#pragma once
// An ad service that puts a default service in front of further services ordered by expected
// revenue per thousand impressions (best first). For the types switched to eCPM mode it loads
// the units one after another until one (or a better default) is loaded, and shows the loaded
// unit that promises most.
#include <map>
#include <memory>
#include <vector>

#include "engine/tween/Task.h"
#include "services/ads/AdsTypes.h"

namespace Tarn {

struct EcpmAdConfig {
    AdsConfig Config;
    double Ecpm = 0;
};
TARN_JSON_FIELDS(EcpmAdConfig, Config, Ecpm)

// The waterfall: `waterfall` when it has entries; otherwise `ads` sorted in place by Ecpm,
// highest first, and made the waterfall.
std::vector<EcpmAdConfig>& EcpmAdsWaterfall(std::vector<EcpmAdConfig>& ads, std::vector<EcpmAdConfig>& waterfall);

// One waterfall entry: an ad service (a mediation module for the entry's units) that answers the
// eCPM the configuration promises for it.
class EcpmUnitAds : public IAdsService {
public:
    EcpmUnitAds(std::shared_ptr<IAdsService> ads, double ecpm) : m_Ads(std::move(ads)), m_Ecpm(ecpm) {}
    std::string GetInfo(AdsEnum type) override { return m_Ads->GetInfo(type); }
    bool IsAcceptGDPR() override { return m_Ads->IsAcceptGDPR(); }
    void Load(AdsEnum type, AdsCallback cb) override { m_Ads->Load(type, std::move(cb)); }
    void Show(AdsEnum type, AdsCallback cb) override { m_Ads->Show(type, std::move(cb)); }
    void SetOnClick(AdsEnum type, std::function<void()> cb) override { m_Ads->SetOnClick(type, std::move(cb)); }
    bool IsLoaded(AdsEnum type) override { return m_Ads->IsLoaded(type); }
    void Hide(AdsEnum type) override { m_Ads->Hide(type); }
    double GetEcpm(AdsEnum) override { return m_Ecpm; }
    float GetBannerHeight() override { return m_Ads->GetBannerHeight(); }

private:
    std::shared_ptr<IAdsService> m_Ads;
    double m_Ecpm;
};

class EcpmAdsModule : public IAdsService {
public:
    // loadRunner owns the loading task (a scene component).
    EcpmAdsModule(engine::Object* loadRunner, std::shared_ptr<IAdsService> defaultAds,
                  std::vector<std::shared_ptr<IAdsService>> listAds)
        : m_LoadRunner(loadRunner), m_DefaultAds(std::move(defaultAds)), m_ListEcpmAds(std::move(listAds)) {}
    ~EcpmAdsModule() override { m_LoadTask.Stop(); }

    void SetUseEcpm(AdsEnum type, bool isUse) { m_IsUseEcpm[type] = isUse; }
    bool IsUseEcpm(AdsEnum type) const {
        auto it = m_IsUseEcpm.find(type);
        return it != m_IsUseEcpm.end() && it->second;
    }
    bool IsLoading() const { return m_LoadTask.IsRunning(); }

    std::string GetInfo(AdsEnum type) override { return m_DefaultAds->GetInfo(type); }
    bool IsAcceptGDPR() override { return m_DefaultAds->IsAcceptGDPR(); }
    double GetEcpm(AdsEnum type) override { return m_DefaultAds->GetEcpm(type); }
    float GetBannerHeight() override { return m_DefaultAds->GetBannerHeight(); }
    // In eCPM mode the callback runs once the waterfall walk ends: DONE when something is
    // loaded then, FAIL otherwise (a walk stopped by a newer load ends without calling it).
    void Load(AdsEnum type, AdsCallback callback) override;
    void Show(AdsEnum type, AdsCallback callback) override;
    void SetOnClick(AdsEnum type, std::function<void()> callback) override;
    bool IsLoaded(AdsEnum type) override;
    void Hide(AdsEnum type) override;

private:
    static engine::Task IE_LoadAdsOptions(EcpmAdsModule* self, AdsEnum type, AdsCallback callback);

    engine::Object* m_LoadRunner;
    std::shared_ptr<IAdsService> m_DefaultAds;
    std::vector<std::shared_ptr<IAdsService>> m_ListEcpmAds;
    engine::TaskHandle m_LoadTask;
    std::map<AdsEnum, bool> m_IsUseEcpm;
};

}  // namespace Tarn

namespace engine {
class AdNetwork;
}

namespace Tarn {
// The further services of a waterfall: one mediation module per entry, in the waterfall's order,
// over the given network, each started with the player's consent.
std::vector<std::shared_ptr<IAdsService>> MakeEcpmAdsList(std::shared_ptr<engine::AdNetwork> network,
                                                          std::vector<EcpmAdConfig>& waterfall, bool isAcceptConsent);
}  // namespace Tarn
