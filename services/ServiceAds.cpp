/*
 * Decides whether an ad may run, asks the bound ad service for it, and turns the outcome into
 * callbacks, analytics events and a timestamp. Bind restores the saved switches and picks the
 * service; INIT_AD_DONE then brings OnEvent, which shows the banner and starts the loading task.
 * The show methods check the configuration switch, the saved switches and the service before they
 * ask for an ad. Interstitials are paced through lastFullAdsTime, which shown ads and
 * ResetTimeShowFullAds set.
 */
#include "services/ServiceAds.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Json.h"
#include "engine/ui/Canvas.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "services/ServicesController.h"
#include "services/ads/BannerAds.h"
#include "services/ads/ConsentController.h"
#include "services/ads/MediationModule.h"

namespace Tarn {

namespace {
// Bind reads the switches under this key and ActiveNoAds writes them, both in the secure store.
// With a new name, saved switches would no longer be found.
constexpr const char* kAdsDataKey = "ServiceData.Ads";
double Now() { return engine::Time::realSeconds(); }
}  // namespace

// The switches are read before any early return, so they hold even when no ad service is bound. A
// service already given through SetService is kept.
void ServiceAds::Bind() {
    ServicesController& host = m_Host;
    // Only ever turns the switch on: a config without IsNoAds leaves a value set earlier as it
    // was.
    if (host.config && host.config->IsNoAds) configIsNoAds = true;
    IDataService* secure = host.DataSecure();
    if (secure && secure->HasKey(kAdsDataKey)) {
        auto tree = host.Json()->Read(secure->GetString(kAdsDataKey, ""));
        if (tree) {
            try {
                // The conversion finishes before the assignment, so a throw leaves adsData with
                // the values it had.
                adsData = tree->get<AdsServiceData>();
            } catch (const std::exception&) {
                engine::Log::Warning("Saved ad switches unreadable; using the defaults");
            }
        }
    }
    if (!host.isAdsEnabled || m_Ads) return;
    if (engine::Application::isEditor()) {
        m_Ads = std::make_shared<AdsMock>(host.config && host.config->IsEditorAdsLoaded);
        return;
    }
    std::shared_ptr<engine::AdNetwork> network = engine::Runtime::Get().Service<engine::AdNetworkService>().shared();
    if (!network) {
        engine::Log::Warning("No ad network: ads stay off");
        return;
    }
    auto module = std::make_shared<MediationModule>(network);
    // Stored before Init, because OnEvent ignores INIT_AD_DONE while m_Ads is null. A module that
    // calls back inside Init would otherwise lose its banner and loading.
    m_Ads = module;
    // The callbacks can outlive the controller, so they hold a checked reference and do nothing
    // once it is gone.
    engine::Ref<ServicesController> self(&host);
    AdsConfig noIds;
    module->Init(
        host.config ? host.config->MediationConfig : noIds, HasStoredConsent(), true,
        [](bool) { EventController::RaiseEvent(EventList::Service::INIT_AD_DONE); },
        [self](const std::string& name, float value, const engine::Json& params) {
            if (ServicesController* s = self.get()) s->PushEvent(name, value, std::make_shared<engine::Json>(params));
        });
    // Kept by no module today; an ad service that reports clicks sends this.
    m_Ads->SetOnClick(AdsEnum::BANNER_BOTTOM, [self] {
        if (ServicesController* s = self.get()) s->PushEvent("click_banner_ads", 1, nullptr);
    });
}

// Bind raises no event for the mock, so it is raised here. On a device the callback given to the
// module's Init raises it.
void ServiceAds::Start() {
    if (m_Ads && engine::Application::isEditor()) EventController::RaiseEvent(EventList::Service::INIT_AD_DONE);
}

void ServiceAds::OnEvent(const std::string& gameEvent) {
    if (gameEvent != EventList::Service::INIT_AD_DONE || !m_Ads) return;
    if (adsData.isNoAds) return;
    m_Ads->Load(AdsEnum::BANNER_BOTTOM, nullptr);
    SetActiveBanner(true);
    engine::StartTask(&m_Host, ServicesController::IE_LoadAd(&m_Host));
}

// The service is looked up again on each turn, so one swapped in by SetService is used from the
// next turn. The loop has no exit of its own: ads must outlive the task that runs it.
engine::Task ServiceAds::LoadLoop(ServiceAds& ads) {
    for (;;) {
        if (IAdsService* service = ads.m_Ads.get()) {
            service->Load(AdsEnum::INTERSTITIAL, nullptr);
            service->Load(AdsEnum::REWARD, nullptr);
        }
        co_await engine::WaitRealSeconds{3.0f};
    }
}

bool ServiceAds::IsCanShowFullAds() const { return m_Ads && m_Ads->IsLoaded(AdsEnum::INTERSTITIAL); }

// A negative lastFullAdsTime means no ad or reset yet, so no wait applies. With t = 30 and a last
// ad at 100, the answer is false at 120; from 130 on it depends on whether an interstitial is
// loaded.
bool ServiceAds::IsCanShowFullAdsWithTime(float t) const {
    if (lastFullAdsTime < 0 || Now() - lastFullAdsTime >= t) return IsCanShowFullAds();
    return false;
}

// The event is pushed before the count is read, so that the stored count can already include it.
// The test is for equality: with a milestone of 50, the milestone event goes out at 50 and not at
// 51.
void ServiceAds::CountShown(const char* eventName, int milestone, const char* milestoneEvent) {
    m_Host.PushEvent(eventName, 1, nullptr);
    if (m_Host.DataNormal()->GetInt(std::string(ServicesController::EVENT_COUNT_PREFIX) + eventName, 0) == milestone)
        m_Host.PushEvent(milestoneEvent, 1, nullptr);
}

// After an attempt, canShow or cantShow runs first and close last, on success and failure alike.
// When ads are off, only close runs, at once, and neither of the other two is told.
void ServiceAds::ShowFullAds(std::function<void()> close, std::function<void()> canShow,
                             std::function<void()> cantShow) {
    if (!configIsNoAds && !engine::Application::isEditor() && !adsData.isNoAds && m_Ads) {
        engine::Ref<ServicesController> host(&m_Host);
        m_Ads->Show(AdsEnum::INTERSTITIAL, [this, host, close, canShow, cantShow](const AdsEventArgs& r) {
            if (r.isSuccess) {
                // The counting and the timestamp touch this object, so they are skipped once the
                // controller is gone. The caller's callbacks still run.
                if (host) {
                    CountShown("show_full_ad", 50, "inter_50");
                    lastFullAdsTime = Now();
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

// True means the request was passed on, not that an ad was seen, as nothing here checks for a
// loaded one. With t = 60 and a last ad at 100, a call at 150 runs close and returns false; at 160
// it goes on to ShowFullAds.
bool ServiceAds::ShowFullAdsWithTime(float t, std::function<void()> close, std::function<void()> canShow) {
    if (!configIsNoAds && !adsData.isNoAds && (lastFullAdsTime < 0 || Now() - lastFullAdsTime >= t)) {
        ShowFullAds(std::move(close), std::move(canShow), nullptr);
        return true;
    }
    if (close) close();
    return false;
}

// Starts the interval without an ad, and also ends the free first show that a negative time
// allows.
void ServiceAds::ResetTimeShowFullAds() { lastFullAdsTime = Now(); }

// Here close means the reward is due and skip means it is not; at most one of them runs. With
// rewards granted without ads, close runs before the method returns.
void ServiceAds::ShowRewardAds(std::function<void()> close, std::function<void()> skip, bool isResetInterCD) {
    if (engine::Application::isEditor() || configIsNoAds || adsData.isNoAdsReward || !m_Ads) {
        if (close) close();
        return;
    }
    engine::Log::Info("Show reward ads");
    if (m_Ads->IsLoaded(AdsEnum::REWARD)) {
        engine::Ref<ServicesController> host(&m_Host);
        m_Ads->Show(AdsEnum::REWARD, [this, host, close, skip, isResetInterCD](const AdsEventArgs& r) {
            if (!r.isSuccess) {
                if (skip) skip();
                return;
            }
            // Counted before isSkip is looked at: an ad that was shown but skipped still adds to
            // the count and, if asked, restarts the interstitial interval.
            if (host) {
                if (isResetInterCD) lastFullAdsTime = Now();
                CountShown("show_reward_ad", 15, "reward_15");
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
            // The reward's close is passed as canShow and skip as cantShow, so the reward is given
            // only if the interstitial was shown. Passed as close, it would be given after a
            // failure too.
            ShowFullAds(nullptr, close, skip);
        }
    } else if (skip) {
        skip();
    }
}

bool ServiceAds::IsRewardLoaded() const {
    if (engine::Application::isEditor()) return rewardLoadedInEditor;
    return m_Ads && m_Ads->IsLoaded(AdsEnum::REWARD);
}

bool ServiceAds::IsRewardWaiting() const {
    // Rewards granted without an ad never wait.
    if (engine::Application::isEditor() || configIsNoAds || adsData.isNoAdsReward || !m_Ads) return false;
    if (m_Ads->IsLoaded(AdsEnum::REWARD)) return false;
    // Mirrors the fallback in ShowRewardAds and must change with it. With fallback on, no-ads off
    // and an interstitial loaded, a press has something to show, so the result is false.
    return !(adsData.isInterFallbackForReward && !adsData.isNoAds && m_Ads->IsLoaded(AdsEnum::INTERSTITIAL));
}

// The flag changes before the banner call, because SetActiveBanner refuses to show while no-ads is
// on. The switches are saved at once, all of them together.
void ServiceAds::ActiveNoAds(bool isActive) {
    adsData.isNoAds = isActive;
    IDataService* secure = m_Host.DataSecure();
    secure->SetString(kAdsDataKey, m_Host.Json()->Write(engine::Json(adsData)));
    secure->Save();
    SetActiveBanner(!isActive);
}

// Only showing is blocked by no-ads; hiding goes through, which ActiveNoAds relies on to remove a
// visible banner.
void ServiceAds::SetActiveBanner(bool isActive) {
    if (isActive && adsData.isNoAds) return;
    if (!m_Ads) return;
    if (isActive) m_Ads->Show(AdsEnum::BANNER_BOTTOM, nullptr);
    else m_Ads->Hide(AdsEnum::BANNER_BOTTOM);
}

// The banner height is divided by the canvas's vertical scale before the safe area is added. With
// a bottom inset of 34, a banner of 150 and a scale of 0.5, that is 34 + 300 = 334, or 400.8 with
// the tall-screen factor of 1.2.
float ServiceAds::GetBannerHeight(engine::CanvasScaler* canvasScaler) const {
    const engine::Device& d = engine::Device::Current();
    float k = canvasScaler ? canvasScaler->entity()->transform().scale().y : 1.0f;
    if (k == 0) k = 1;
    float banner = m_Ads ? m_Ads->GetBannerHeight() : 0.0f;
    engine::Log::Info("m_Ads.GetBannerHeight() : " + std::to_string(banner));
    engine::Log::Info(std::to_string(k));
    const std::string model = d.model();
    // The width test avoids a division by zero, and the cast keeps the fraction: 2400 by 1080
    // gives 2.22 and counts as tall.
    bool tall = d.screenWidth() > 0 && static_cast<float>(d.screenHeight()) / d.screenWidth() > 2.0f;
    float f = tall && model != "iPhone10,3" && model != "iPhone10,6" && model != "iPhone11,2" ? 1.2f : 1.0f;
    return f * (static_cast<float>(d.safeArea().bottom) + banner / k);
}

void ServiceAds::ShowWhiteBanner() const {
    engine::Entity* canvas = m_Host.canvasBannerTemplate ? m_Host.canvasBannerTemplate() : nullptr;
    if (!canvas) {
        engine::Log::Warning("No CanvasBanner template");
        return;
    }
    auto* scaler = canvas->FindInTree<engine::CanvasScaler>();
    auto* banner = canvas->FindInTree<BannerAds>();
    // A canvas without a scaler still gets a height, since GetBannerHeight takes null as a scale
    // of 1.
    if (banner) banner->SetBannerHeight(GetBannerHeight(scaler));
}

}  // namespace Tarn
