#pragma once
// The ad network the game's mediation layer talks to: what a device SDK binding implements. The
// game only calls it and reacts to its events; every event reaches the handlers on the main
// thread (a binding whose SDK answers on another thread posts through MainThreadDispatcher).
//
// SimulatedAdNetwork stands in for the SDK on the desktop and in tests: per ad unit it fills,
// fails to fill or fails to display as an "ad script" says, with load latency measured on the
// runtime's real-time clock, and it keeps the ad that is showing so a front end can draw it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

class Runtime;

enum class AdFormat { Banner, Interstitial, Rewarded };
enum class AdBannerPlace { TopCentre, BottomCentre };
// The SDK's answer whether a consent dialog applies to this user.
enum class ConsentDialogState { Unknown = 0, Applies = 1, DoesNotApply = 2 };

// The ad behind an event.
struct AdInfo {
    std::string unitId, networkName, placement;
    double revenue = 0;
};

// Handlers of one format's events; unset ones are skipped. Every handler gets the ad unit id.
struct AdEvents {
    std::function<void(const std::string& unit)> onLoaded;
    std::function<void(const std::string& unit, int code)> onLoadFailed;
    std::function<void(const std::string& unit, int code)> onDisplayFailed;
    std::function<void(const std::string& unit)> onDisplayed;
    std::function<void(const std::string& unit)> onHidden;
    std::function<void(const std::string& unit)> onClicked;
    std::function<void(const std::string& unit, const AdInfo&)> onRevenuePaid;
    std::function<void(const std::string& unit, const std::string& label, int amount)> onReward;
};

struct AdSdkConfiguration {
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    std::string countryCode;
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetVerboseLogging(bool on) = 0;
    virtual void Initialize() = 0;
    virtual bool IsInitialized() const = 0;
    // Initialised-event subscription; the id unsubscribes. A subscription made after the SDK is
    // initialised is not called for the past event.
    virtual int SubscribeInitialized(std::function<void(const AdSdkConfiguration&)> handler) = 0;
    virtual void UnsubscribeInitialized(int id) = 0;
    virtual AdSdkConfiguration Configuration() const = 0;
    virtual void SetHasUserConsent(bool consent) = 0;

    // Event subscriptions per format (several listeners may share one network).
    virtual int Subscribe(AdFormat format, AdEvents events) = 0;
    virtual void Unsubscribe(int id) = 0;

    virtual void CreateBanner(const std::string& unit, AdBannerPlace place) = 0;
    virtual void SetBannerBackgroundColor(const std::string& unit, unsigned rgba) = 0;
    virtual void ShowBanner(const std::string& unit) = 0;
    virtual void HideBanner(const std::string& unit) = 0;

    virtual void Load(AdFormat format, const std::string& unit) = 0;
    virtual bool IsReady(AdFormat format, const std::string& unit) const = 0;
    virtual void Show(AdFormat format, const std::string& unit) = 0;

    // Revenue of the unit's current ad.
    virtual double Revenue(const std::string& unit) const = 0;
};

// How the simulated network behaves; read from the ad script (JSON, see AdScript::Parse).
struct AdScript {
    struct Load {
        bool fill = true;
        int code = 204;        // no-fill code
        double latency = 1.5;  // seconds until it ends
        double jitter = 0;     // up to this much more, fixed per unit and request (no randomness)
        double revenue = 0.012;
        std::string network = "SimNetwork";
    };
    struct Unit {
        std::vector<Load> loads;           // in order; the last one repeats
        std::vector<int> displayFailures;  // codes of the next shows that fail to display, in order
    };
    // Seconds until the SDK reports it is initialised; none: never.
    std::optional<double> initDelay = 0.3;
    ConsentDialogState consentDialog = ConsentDialogState::DoesNotApply;
    std::string country = "US";
    bool reachable = true;
    double interstitialSeconds = 5;  // how long a full-screen ad runs before it can be closed
    double rewardedSeconds = 15;     // how long a rewarded ad runs before it pays
    // The simulated viewer closes a full-screen ad as soon as it has run out (scripts, tests).
    bool autoClose = false;
    float bannerHeightDp = 50;
    Unit defaults;                      // every unit not named below
    std::map<std::string, Unit> units;  // by ad unit id

    // The default: every load fills after a realistic latency (1.2 to 2.4 s, by unit and request).
    static AdScript Honest();
    // Reads a script; on a bad field returns nothing and sets error to one line naming it.
    //   {"initDelay": 0.3 | "never", "consentDialog": "unknown"|"applies"|"does-not-apply",
    //    "country": "DE", "reachable": true, "interstitialSeconds": 5, "rewardedSeconds": 15,
    //    "autoClose": false,
    //    "default": {"loads": [{"fill": true, "latency": 1.5, "jitter": 0.5, "revenue": 0.01, "network": "X"}]},
    //    "units": {"UNIT": {"loads": [{"fill": false, "code": 204, "latency": 0.5}],
    //                       "displayFailures": [-23]}}}
    static std::optional<AdScript> Parse(const nlohmann::json& j, std::string& error);
    static std::optional<AdScript> LoadFile(const std::string& path, std::string& error);
};

class SimulatedAdNetwork : public AdNetwork {
public:
    // now: the real-time clock in seconds (the runtime's, or a test's).
    SimulatedAdNetwork(AdScript script, std::function<double()> now);
    ~SimulatedAdNetwork() override;

    AdScript script;

    void SetSdkKey(const std::string& key) override { m_Key = key; }
    void SetVerboseLogging(bool on) override { verbose = on; }
    void Initialize() override;
    bool IsInitialized() const override { return m_Initialized; }
    int SubscribeInitialized(std::function<void(const AdSdkConfiguration&)> handler) override;
    void UnsubscribeInitialized(int id) override;
    AdSdkConfiguration Configuration() const override;
    void SetHasUserConsent(bool consent) override { hasUserConsent = consent; }
    int Subscribe(AdFormat format, AdEvents events) override;
    void Unsubscribe(int id) override;
    void CreateBanner(const std::string& unit, AdBannerPlace place) override;
    void SetBannerBackgroundColor(const std::string& unit, unsigned rgba) override;
    void ShowBanner(const std::string& unit) override;
    void HideBanner(const std::string& unit) override;
    void Load(AdFormat format, const std::string& unit) override;
    bool IsReady(AdFormat format, const std::string& unit) const override;
    void Show(AdFormat format, const std::string& unit) override;
    double Revenue(const std::string& unit) const override;

    // Moves the simulation to the clock's now: ends due loads and the initialisation, runs out
    // showing ads. Events are handed from a worker thread to the main-thread queue, so the
    // handlers run at the next drain. The runtime service calls it every frame.
    void Tick();

    // The full-screen ad on screen, for the front end.
    struct Showing {
        AdFormat format = AdFormat::Interstitial;
        std::string unit;
        double startTime = 0, duration = 0;
        bool rewarded = false;  // the reward was paid
    };
    const std::optional<Showing>& showing() const { return m_Showing; }
    double SecondsLeft() const;
    // The viewer's close button: ends the ad (a rewarded ad closed before it ran out pays nothing).
    void Close();

    struct Banner {
        AdBannerPlace place = AdBannerPlace::BottomCentre;
        unsigned background = 0;
        bool visible = false;
        bool loaded = false;
    };
    const std::map<std::string, Banner>& banners() const { return m_Banners; }
    bool IsBannerVisible() const;
    float bannerHeightDp() const { return script.bannerHeightDp; }

    // What the game asked, for tests.
    bool verbose = false;
    std::optional<bool> hasUserConsent;
    int initializeCalls = 0;
    std::vector<std::pair<AdFormat, std::string>> loadRequests;
    const std::string& sdkKey() const { return m_Key; }

private:
    struct UnitState {
        std::size_t nextLoad = 0;
        std::size_t nextDisplay = 0;
        bool loading = false, ready = false;
        double dueTime = 0;
        AdScript::Load pending;
        AdInfo ad;
    };
    const AdScript::Unit& UnitScript(const std::string& unit) const;
    void Post(std::function<void()> fn);
    void Emit(AdFormat format, const std::function<void(const AdEvents&)>& call);

    std::function<double()> m_Now;
    std::string m_Key;
    bool m_Initialized = false;
    std::optional<double> m_InitDue;
    int m_NextId = 1;
    std::map<int, std::function<void(const AdSdkConfiguration&)>> m_InitHandlers;
    std::map<int, std::pair<AdFormat, AdEvents>> m_Subscribers;
    std::map<std::pair<AdFormat, std::string>, UnitState> m_Units;
    std::map<std::string, Banner> m_Banners;
    std::optional<Showing> m_Showing;
    std::shared_ptr<bool> m_Alive;
};

// The runtime's ad network: `rt.Service<AdNetworkService>()`. Empty until the scene sets one;
// a simulated network set here is ticked every frame.
class AdNetworkService {
public:
    explicit AdNetworkService(Runtime& rt);
    ~AdNetworkService();
    AdNetwork* network() { return m_Network.get(); }
    // For the ad modules, which keep it alive as long as they exist.
    std::shared_ptr<AdNetwork> shared() { return m_Network; }
    SimulatedAdNetwork* simulated() { return m_Simulated; }
    void Set(std::shared_ptr<AdNetwork> network);

private:
    Runtime& m_Runtime;
    std::shared_ptr<AdNetwork> m_Network;
    SimulatedAdNetwork* m_Simulated = nullptr;
    int m_Hook = 0;
};

}  // namespace engine
