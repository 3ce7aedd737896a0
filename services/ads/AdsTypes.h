#pragma once
// The ad service seen by the game: formats, the answer record of every request, the ad-unit
// identifiers, and the per-format load/show state of the mediation module.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/platform/Json.h"

namespace Tarn {

enum class AdsEnum { BANNER_TOP = 0, BANNER_BOTTOM = 1, INTERSTITIAL = 2, REWARD = 3 };
inline bool IsBannerType(AdsEnum t) { return t == AdsEnum::BANNER_TOP || t == AdsEnum::BANNER_BOTTOM; }
inline const char* AdsEnumName(AdsEnum t) {
    switch (t) {
        case AdsEnum::BANNER_TOP: return "BANNER_TOP";
        case AdsEnum::BANNER_BOTTOM: return "BANNER_BOTTOM";
        case AdsEnum::INTERSTITIAL: return "INTERSTITIAL";
        case AdsEnum::REWARD: return "REWARD";
    }
    return "UNKNOWN";
}

class AdsEventArgs {
public:
    AdsEventArgs(bool success, std::string msg) : message(std::move(msg)), isSuccess(success), isSkip(true) {}
    AdsEventArgs(bool success, std::string msg, bool skip) : message(std::move(msg)), isSuccess(success), isSkip(skip) {}
    std::string message;
    bool isSuccess;
    bool isSkip;

    static const AdsEventArgs FAIL;
    static const AdsEventArgs FAIL_NO_ID;
    static const AdsEventArgs FAIL_NOT_LOADED;
    static const AdsEventArgs DONE;
    static const AdsEventArgs DONE_SKIP;
    static const AdsEventArgs DONE_NO_SKIP;
};
inline const AdsEventArgs AdsEventArgs::FAIL{false, ""};
inline const AdsEventArgs AdsEventArgs::FAIL_NO_ID{false, "Empty ads ID"};
inline const AdsEventArgs AdsEventArgs::FAIL_NOT_LOADED{false, "Ads not loaded"};
inline const AdsEventArgs AdsEventArgs::DONE{true, ""};
inline const AdsEventArgs AdsEventArgs::DONE_SKIP{true, "", true};
inline const AdsEventArgs AdsEventArgs::DONE_NO_SKIP{true, "", false};

using AdsCallback = std::function<void(const AdsEventArgs&)>;

struct AdsPlatformConfig {
    std::string appID, interstitialID, bannerID, rewardID;
};
TARN_JSON_FIELDS(AdsPlatformConfig, appID, interstitialID, bannerID, rewardID)

struct AdsConfig {
    AdsPlatformConfig android, ios;
};
TARN_JSON_FIELDS(AdsConfig, android, ios)

class AdsStateData {
public:
    AdsCallback onLoad;
    AdsCallback onShow;
    std::function<void()> onClick;
    bool isLoading = false;
    bool isLoaded = false;
    bool isWaitToShow = false;

    // Posts the call to the main-thread queue; returns null, to clear the slot it came from.
    static AdsCallback SafeInvoke(const AdsCallback& callback, const AdsEventArgs& args) {
        if (callback)
            engine::MainThreadDispatcher::Main().Enqueue([callback, args] { callback(args); });
        return nullptr;
    }
    static std::function<void()> SafeInvoke(const std::function<void()>& callback) {
        if (callback) engine::MainThreadDispatcher::Main().Enqueue(callback);
        return nullptr;
    }
    static void DebugLog(const std::string& text) { engine::Log::Info(text); }
    void Reset() { isLoading = isLoaded = isWaitToShow = false; }
};

class IAdsService {
public:
    virtual ~IAdsService() = default;
    virtual std::string GetInfo(AdsEnum type) = 0;
    virtual bool IsAcceptGDPR() = 0;
    virtual void Load(AdsEnum type, AdsCallback callback) = 0;
    virtual void Show(AdsEnum type, AdsCallback callback) = 0;
    virtual void SetOnClick(AdsEnum type, std::function<void()> callback) = 0;
    virtual bool IsLoaded(AdsEnum type) = 0;
    virtual void Hide(AdsEnum type) = 0;
    virtual double GetEcpm(AdsEnum type) = 0;
    virtual float GetBannerHeight() = 0;
    // The player's consent to personalised ads, changed after the start (settings).
    virtual void SetUserConsent(bool) {}
};

using PushEventAction = std::function<void(const std::string&, float, const engine::Json&)>;

}  // namespace Tarn

namespace Tarn {
// The saved ad switches of the services record.
struct AdsServiceData {
    bool isNoAds = false;                    // no banner, no full-screen ads
    bool isNoAdsReward = false;              // rewards are granted without an ad
    bool isInterFallbackForReward = false;   // a full-screen ad stands in for a missing rewarded ad
};
TARN_JSON_FIELDS(AdsServiceData, isNoAds, isNoAdsReward, isInterFallbackForReward)
}  // namespace Tarn
