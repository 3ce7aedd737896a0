// The ad operations of the services facade: binding the ad service, the banner, paced
// full-screen ads, rewarded ads and the analytics of every shown ad.
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Application.h"
#include "engine/platform/Json.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "services/ServicesController.h"
#include "engine/platform/Device.h"
#include "engine/ui/Canvas.h"
#include "services/ads/BannerAds.h"
#include "services/ads/ConsentController.h"
#include "services/ads/MediationModule.h"

namespace Tarn {

namespace {
constexpr const char* kAdsDataKey = "ServiceData.Ads";
double Now() { return engine::Time::realSeconds(); }
}  // namespace

IAdsService* ServicesController::Ads() {
    Init();
    return m_Ads.get();
}

void ServicesController::InitAds() {
    Init();
    // The flag is only raised here: a config without IsNoAds leaves an earlier true in place.
    if (config && config->IsNoAds) configIsNoAds = true;
    // The saved switches are read before the isAdsEnabled test, so adsData is filled even when no
    // ad service gets bound.
    if (m_DataSecure && m_DataSecure->HasKey(kAdsDataKey)) {
        auto tree = m_Json->Read(m_DataSecure->GetString(kAdsDataKey, ""));
        if (tree) {
            try {
                // The record is converted in full before the assignment, so a conversion that
                // throws leaves adsData as it was.
                adsData = tree->get<AdsServiceData>();
            } catch (const std::exception&) {
                engine::Log::Warning("Saved ad switches unreadable; using the defaults");
            }
        }
    }
    // A service that is already bound ends a repeated call here, so the network is not initialised
    // twice.
    if (!isAdsEnabled || m_Ads) return;
    if (engine::Application::isEditor()) {
        m_Ads = std::make_shared<AdsMock>(true);
        return;
    }
    std::shared_ptr<engine::AdNetwork> network = engine::Runtime::Get().Service<engine::AdNetworkService>().shared();
    if (!network) {
        engine::Log::Warning("No ad network: ads stay off");
        return;
    }
    auto module = std::make_shared<MediationModule>(network);
    // Bound before module->Init because OnAdsEvent ignores INIT_AD_DONE while m_Ads is empty; an
    // answer given during Init would be lost.
    m_Ads = module;
    engine::Ref<ServicesController> self(this);
    module->Init(
        adsConfig, HasStoredConsent(), true,
        [](bool) { EventController::RaiseEvent(EventList::Service::INIT_AD_DONE); },
        [self](const std::string& name, float value, const engine::Json& params) {
            if (ServicesController* s = self.get())
                s->PushEvent(name, value, std::make_shared<engine::Json>(params));
        });
    // Kept by no module today; an ad service that reports clicks sends this.
    m_Ads->SetOnClick(AdsEnum::BANNER_BOTTOM, [self] {
        if (ServicesController* s = self.get()) s->PushEvent("click_banner_ads", 1, nullptr);
    });
}

// InitAds returns right after creating the mock, so no module callback raises INIT_AD_DONE in the
// editor. On devices the event comes from the callback given to MediationModule::Init.
void ServicesController::StartAds() {
    // The editor's mock is ready at once.
    if (m_Ads && engine::Application::isEditor()) EventController::RaiseEvent(EventList::Service::INIT_AD_DONE);
}

void ServicesController::OnAdsEvent(const std::string& gameEvent) {
    if (gameEvent != EventList::Service::INIT_AD_DONE || !m_Ads) return;
    if (adsData.isNoAds) return;
    m_Ads->Load(AdsEnum::BANNER_BOTTOM, nullptr);
    SetActiveBanner(AdsEnum::BANNER_TOP, true);
    engine::StartTask(this, IE_LoadAd(this));
}

// Asks for both full-screen formats again every 3 seconds of real time. m_Ads is looked up in each
// round, and an empty one just skips that round.
engine::Task ServicesController::IE_LoadAd(ServicesController* self) {
    for (;;) {
        if (IAdsService* ads = self->m_Ads.get()) {
            ads->Load(AdsEnum::INTERSTITIAL, nullptr);
            ads->Load(AdsEnum::REWARD, nullptr);
        }
        co_await engine::WaitRealSeconds{3.0f};
    }
}

bool ServicesController::IsCanShowFullAds() { return m_Ads && m_Ads->IsLoaded(AdsEnum::INTERSTITIAL); }

bool ServicesController::IsCanShowFullAdsWithTime(float t) {
    // A negative lastFullAdsTime means no pause is running yet. With the last ad at 100 s and t =
    // 30, the answer is false at 125 s; from 130 s on it depends on whether an interstitial is
    // loaded.
    if (lastFullAdsTime < 0 || Now() - lastFullAdsTime >= t) return IsCanShowFullAds();
    return false;
}

// Once the service answers, close runs last, after canShow or cantShow. In the editor, with ads
// switched off or with no service, close alone runs, so a caller must not rely on one of the other
// two arriving.
void ServicesController::ShowFullAds(std::function<void()> close, std::function<void()> canShow,
                                     std::function<void()> cantShow) {
    if (!configIsNoAds && !engine::Application::isEditor() && !adsData.isNoAds && m_Ads) {
        engine::Ref<ServicesController> self(this);
        m_Ads->Show(AdsEnum::INTERSTITIAL, [self, close, canShow, cantShow](const AdsEventArgs& r) {
            ServicesController* s = self.get();
            if (r.isSuccess) {
                if (s) {
                    s->PushEvent("show_full_ad", 1, nullptr);
                    // A failed show leaves the time alone, so it does not delay the next attempt.
                    s->lastFullAdsTime = Now();
                    // The count is read after the push above and tested for equality, so 49 or 51
                    // sends nothing extra.
                    if (s->DataNormal()->GetInt(std::string(EVENT_COUNT_PREFIX) + "show_full_ad", 0) == 50)
                        s->PushEvent("inter_50", 1, nullptr);
                }
                if (canShow) canShow();
            } else if (cantShow) {
                cantShow();
            }
            if (close) close();
        });
        return;
    }
    engine::Log::Info("show full ads");
    if (close) close();
}

// True means the show was handed to ShowFullAds, not that an ad appeared; canShow tells that. When
// it is too early or ads are off, close still runs, at once.
bool ServicesController::ShowFullAdsWithTime(float t, std::function<void()> close, std::function<void()> canShow) {
    if (!configIsNoAds && !adsData.isNoAds && (lastFullAdsTime < 0 || Now() - lastFullAdsTime >= t)) {
        ShowFullAds(std::move(close), std::move(canShow), nullptr);
        return true;
    }
    if (close) close();
    return false;
}

void ServicesController::ResetTimeShowFullAds() { lastFullAdsTime = Now(); }

// close is the path that earns the reward, skip the one that does not. Where ads are off or
// absent, close runs at once and the reward costs no ad.
void ServicesController::ShowRewardAds(std::function<void()> close, std::function<void()> skip, bool isResetInterCD) {
    if (engine::Application::isEditor() || configIsNoAds || adsData.isNoAdsReward || !m_Ads) {
        if (close) close();
        return;
    }
    engine::Log::Info("Show reward ads");
    if (m_Ads->IsLoaded(AdsEnum::REWARD)) {
        engine::Ref<ServicesController> self(this);
        m_Ads->Show(AdsEnum::REWARD, [self, close, skip, isResetInterCD](const AdsEventArgs& r) {
            ServicesController* s = self.get();
            if (!r.isSuccess) {
                if (skip) skip();
                return;
            }
            if (s) {
                // Done before isSkip is looked at, so an ad the player broke off also restarts the
                // interstitial pause and counts as shown.
                if (isResetInterCD) s->lastFullAdsTime = Now();
                s->PushEvent("show_reward_ad", 1, nullptr);
                if (s->DataNormal()->GetInt(std::string(EVENT_COUNT_PREFIX) + "show_reward_ad", 0) == 15)
                    s->PushEvent("reward_15", 1, nullptr);
            }
            if (r.isSkip) {
                if (skip) skip();
            } else if (close) {
                close();
            }
        });
    } else if (adsData.isInterFallbackForReward) {
        // With no-ads on the stand-in cannot show either: that is a skip, not silence.
        if (adsData.isNoAds) {
            if (skip) skip();
        } else {
            // The caller's close goes in as canShow and skip as cantShow, so a shown interstitial
            // earns the reward. The checks above have ruled out the cases where ShowFullAds would
            // call only its own close, which is null here.
            ShowFullAds(nullptr, close, skip);
        }
    } else if (skip) {
        skip();
    }
}

bool ServicesController::IsRewardLoaded() {
    Init();
    if (engine::Application::isEditor()) return m_IsRewardLoaded;
    return m_Ads && m_Ads->IsLoaded(AdsEnum::REWARD);
}

void ServicesController::ActiveNoAds(bool isActive) {
    Init();
    // Must change before SetActiveBanner runs: that method refuses to show while isNoAds is set,
    // so switching no-ads off would not bring the banner back.
    adsData.isNoAds = isActive;
    m_DataSecure->SetString(kAdsDataKey, m_Json->Write(engine::Json(adsData)));
    m_DataSecure->Save();
    SetActiveBanner(AdsEnum::BANNER_TOP, !isActive);
}

// The slot argument is ignored: BANNER_TOP also acts on the bottom banner. Hiding is not blocked
// by isNoAds, which lets ActiveNoAds take a visible banner down.
void ServicesController::SetActiveBanner(AdsEnum, bool isActive) {
    Init();
    if (isActive && adsData.isNoAds) return;
    if (!m_Ads) return;
    if (isActive) m_Ads->Show(AdsEnum::BANNER_BOTTOM, nullptr);
    else m_Ads->Hide(AdsEnum::BANNER_BOTTOM);
}

float ServicesController::GetBannerHeight(engine::CanvasScaler* canvasScaler) {
    const engine::Device& d = engine::Device::Current();
    float k = canvasScaler ? canvasScaler->entity()->transform().scale().y : 1.0f;
    if (k == 0) k = 1;
    float banner = m_Ads ? m_Ads->GetBannerHeight() : 0.0f;
    engine::Log::Info("m_Ads.GetBannerHeight() : " + std::to_string(banner));
    engine::Log::Info(std::to_string(k));
    const std::string model = d.model();
    bool tall = d.screenWidth() > 0 && static_cast<float>(d.screenHeight()) / d.screenWidth() > 2.0f;
    float f = tall && model != "iPhone10,3" && model != "iPhone10,6" && model != "iPhone11,2" ? 1.2f : 1.0f;
    return f * (static_cast<float>(d.safeArea().bottom) + banner / k);
}

void ServicesController::ShowWhiteBanner() {
    engine::Entity* canvas = canvasBannerTemplate ? canvasBannerTemplate() : nullptr;
    if (!canvas) {
        engine::Log::Warning("No CanvasBanner template");
        return;
    }
    auto* scaler = canvas->FindInTree<engine::CanvasScaler>();
    auto* banner = canvas->FindInTree<BannerAds>();
    if (banner) banner->SetBannerHeight(GetBannerHeight(scaler));
}

}  // namespace Tarn
