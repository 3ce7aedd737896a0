/*
 * Plays an ad network from a script. Load only notes a pending result and a due time, and Tick
 * compares those times with the clock, changes the state and announces what has ended. Show and
 * Close change the full-screen slot at once, but their events, like those of Tick, go through Post
 * into the main-thread queue, so handlers hear of a change later than the state shows it. Script
 * reading is strict: an unknown field or a wrong value rejects the whole script with one line of
 * error. The service at the end owns the current network and hooks Tick into the runtime's update
 * phase.
 */
#include "engine/platform/AdNetwork.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/core/Platform.h"
#include "engine/core/Runtime.h"

namespace engine {

namespace {

// The code of a load made while the script says the network is not reachable; it replaces the code
// scripted for that load.
constexpr int kCodeUnreachable = -1009;
// Reported by Show when the unit has no loaded ad or another full-screen ad is still up.
constexpr int kCodeNotReady = -24;

// Durations a script may give: 0 to a day (a longer one would never end a run and overflows the
// countdown's whole seconds).
bool IsSeconds(const nlohmann::json& v) { return v.is_number() && v.get<double>() >= 0 && v.get<double>() <= 86400; }
// Error codes are ints.
bool IsCode(const nlohmann::json& v) {
    // The range is checked as a double, which holds both int limits exactly, so a value such as
    // 3000000000 is refused here instead of being narrowed by the later get<int>.
    return v.is_number_integer() && v.get<double>() >= INT_MIN && v.get<double>() <= INT_MAX;
}

// Overwrites only the lists that j names; a list left out keeps what the caller put into unit,
// which is how a unit inherits from the default. On failure unit may be half changed, so the
// caller must drop it.
bool ReadLoads(const nlohmann::json& j, const std::string& where, AdScript::Unit& unit, std::string& error) {
    if (!j.is_object()) {
        error = where + ": expects an object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "loads") {
            if (!it->is_array() || it->empty()) {
                error = where + ".loads: expects a non-empty array";
                return false;
            }
            // The given list replaces the inherited one; without the clear, the default's loads
            // would play first.
            unit.loads.clear();
            int i = 0;
            for (const auto& l : *it) {
                const std::string at = where + ".loads[" + std::to_string(i++) + "]";
                if (!l.is_object()) {
                    error = at + ": expects an object";
                    return false;
                }
                // Fields the entry leaves out take the Load struct's own initial values (latency
                // 1.5, jitter 0), not those of the inherited loads.
                AdScript::Load load;
                for (auto f = l.begin(); f != l.end(); ++f) {
                    const std::string& k = f.key();
                    bool ok = true;
                    // The comma expression assigns and then yields true, so ok tells whether the
                    // type fits and not what was read: "fill": false is a valid value.
                    if (k == "fill") ok = f->is_boolean() && (load.fill = f->get<bool>(), true);
                    else if (k == "code") ok = IsCode(*f) && (load.code = f->get<int>(), true);
                    else if (k == "latency") ok = IsSeconds(*f) && (load.latency = f->get<double>(), true);
                    else if (k == "jitter") ok = IsSeconds(*f) && (load.jitter = f->get<double>(), true);
                    else if (k == "revenue") ok = f->is_number() && std::abs(f->get<double>()) <= 1e6 && (load.revenue = f->get<double>(), true);
                    else if (k == "network") ok = f->is_string() && (load.network = f->get<std::string>(), true);
                    else {
                        error = at + ": unknown field '" + k + "'";
                        return false;
                    }
                    if (!ok) {
                        error = at + "." + k + ": wrong value " + f->dump();
                        return false;
                    }
                }
                unit.loads.push_back(load);
            }
        } else if (it.key() == "displayFailures") {
            if (!it->is_array()) {
                error = where + ".displayFailures: expects an array of codes";
                return false;
            }
            unit.displayFailures.clear();
            for (const auto& c : *it) {
                if (!IsCode(c)) {
                    error = where + ".displayFailures: expects an array of codes";
                    return false;
                }
                unit.displayFailures.push_back(c.get<int>());
            }
        } else {
            error = where + ": unknown field '" + it.key() + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

AdScript AdScript::Honest() {
    AdScript s;
    // Latency 1.2 plus a jitter of up to 1.2 gives the 1.2 to 2.4 seconds.
    s.defaults.loads = {Load{true, 204, 1.2, 1.2, 0.012, "SimNetwork"}};
    return s;
}

std::optional<AdScript> AdScript::Parse(const nlohmann::json& j, std::string& error) {
    // Starting from the honest script means an empty object is valid, and a script needs to name
    // only what differs.
    AdScript s = Honest();
    if (!j.is_object()) {
        error = "the ad script is not a JSON object";
        return std::nullopt;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const auto& v = *it;
        auto bad = [&] {
            error = k + ": wrong value " + v.dump();
            return std::nullopt;
        };
        if (k == "initDelay") {
            // With no delay set, Initialize schedules nothing and the initialised event does not
            // come.
            if (v.is_string() && v.get<std::string>() == "never") s.initDelay.reset();
            else if (IsSeconds(v)) s.initDelay = v.get<double>();
            else return bad();
        } else if (k == "consentDialog") {
            std::string t = v.is_string() ? v.get<std::string>() : "";
            if (t == "unknown") s.consentDialog = ConsentDialogState::Unknown;
            else if (t == "applies") s.consentDialog = ConsentDialogState::Applies;
            else if (t == "does-not-apply") s.consentDialog = ConsentDialogState::DoesNotApply;
            else return bad();
        } else if (k == "country") {
            if (!v.is_string()) return bad();
            s.country = v.get<std::string>();
        } else if (k == "reachable" || k == "autoClose") {
            if (!v.is_boolean()) return bad();
            (k == "reachable" ? s.reachable : s.autoClose) = v.get<bool>();
        } else if (k == "interstitialSeconds" || k == "rewardedSeconds") {
            if (!IsSeconds(v)) return bad();
            (k == "interstitialSeconds" ? s.interstitialSeconds : s.rewardedSeconds) = v.get<double>();
        } else if (k == "default") {
            if (!ReadLoads(v, "default", s.defaults, error)) return std::nullopt;
        } else if (k == "units") {
            if (!v.is_object()) return bad();
            for (auto u = v.begin(); u != v.end(); ++u) {
                // The json object iterates its keys in sorted order, so "default" has been read
                // before "units" wherever the two stand in the text, and each unit starts from the
                // finished default.
                Unit unit = s.defaults;
                if (!ReadLoads(*u, "units." + u.key(), unit, error)) return std::nullopt;
                s.units[u.key()] = unit;
            }
        } else {
            error = "unknown field '" + k + "'";
            return std::nullopt;
        }
    }
    return s;
}

std::optional<AdScript> AdScript::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot read";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The last argument turns exceptions off; broken text gives a discarded value, tested next.
    nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) {
        error = path + ": not JSON";
        return std::nullopt;
    }
    auto s = Parse(j, error);
    if (!s) error = path + ": " + error;
    return s;
}

SimulatedAdNetwork::SimulatedAdNetwork(AdScript s, std::function<double()> now)
    : script(std::move(s)), m_Now(std::move(now)), m_Alive(std::make_shared<bool>(true)) {}

// Answers still waiting in the main-thread queue hold a raw this; clearing the flag, which they
// test first, turns them into no-ops.
SimulatedAdNetwork::~SimulatedAdNetwork() { *m_Alive = false; }

// Joining the worker at once means fn is in the queue when Post returns, so events are queued in
// the order they were raised. Only a weak pointer to the flag travels along, so a waiting answer
// does not keep it alive.
void SimulatedAdNetwork::Post(std::function<void()> fn) {
    // The way an SDK answers: from its own thread, into the main-thread queue.
    // Without threads the answer goes straight into the queue: the caller sees it at the same
    // point, the next drain.
    std::weak_ptr<bool> alive = m_Alive;
    auto answer = [alive, fn = std::move(fn)] {
        MainThreadDispatcher::Main().Enqueue([alive, fn] {
            if (auto a = alive.lock(); a && *a) fn();
        });
    };
    if constexpr (!kHasThreads) {
        answer();
        return;
    }
    std::thread worker(std::move(answer));
    worker.join();
}

// Subscribers are looked up when the queue is drained, not when the event is raised, so one added
// in between still gets it. The count check while looping skips a listener that an earlier handler
// of the same event has just unsubscribed.
void SimulatedAdNetwork::Emit(AdFormat format, const std::function<void(const AdEvents&)>& call) {
    Post([this, format, call] {
        // A copy: a handler may subscribe or unsubscribe.
        auto subs = m_Subscribers;
        for (auto& [id, s] : subs)
            if (s.first == format && m_Subscribers.count(id)) call(s.second);
    });
}

// A call while the first one is still pending changes nothing but the counter; it does not push
// the due time back. Once initialised, the due time becomes now, so the next Tick reports again.
void SimulatedAdNetwork::Initialize() {
    ++initializeCalls;
    if (m_Initialized || m_InitDue) {
        // Already initialised: the SDK reports it again, as it does for each request.
        if (m_Initialized) m_InitDue = m_Now();
        return;
    }
    if (script.initDelay) m_InitDue = m_Now() + *script.initDelay;
}

int SimulatedAdNetwork::SubscribeInitialized(std::function<void(const AdSdkConfiguration&)> handler) {
    // Both kinds of subscription draw from one counter that starts at 1, so an id is not shared
    // between the two maps.
    int id = m_NextId++;
    m_InitHandlers[id] = std::move(handler);
    return id;
}

void SimulatedAdNetwork::UnsubscribeInitialized(int id) { m_InitHandlers.erase(id); }

AdSdkConfiguration SimulatedAdNetwork::Configuration() const { return {script.consentDialog, script.country}; }

int SimulatedAdNetwork::Subscribe(AdFormat format, AdEvents events) {
    int id = m_NextId++;
    m_Subscribers[id] = {format, std::move(events)};
    return id;
}

void SimulatedAdNetwork::Unsubscribe(int id) { m_Subscribers.erase(id); }

void SimulatedAdNetwork::CreateBanner(const std::string& unit, AdBannerPlace place) {
    Banner& b = m_Banners[unit];
    b.place = place;
    // The loaded event is sent for the first creation only; creating the banner again just moves
    // it. Banners do not go through Load, so the script's fill, latency and reachable settings do
    // not touch them.
    if (!b.loaded) {
        b.loaded = true;
        Emit(AdFormat::Banner, [unit](const AdEvents& e) {
            if (e.onLoaded) e.onLoaded(unit);
        });
    }
}

void SimulatedAdNetwork::SetBannerBackgroundColor(const std::string& unit, unsigned rgba) {
    // The colour may be set before CreateBanner: the entry made here is not marked loaded, so the
    // creation still sends its event.
    m_Banners[unit].background = rgba;
}

void SimulatedAdNetwork::ShowBanner(const std::string& unit) {
    auto it = m_Banners.find(unit);
    if (it == m_Banners.end()) {
        Log::Warning("Ad network: show of a banner never created: " + unit);
        return;
    }
    // Showing a visible banner again pays nothing; hiding and then showing it pays once more.
    if (it->second.visible) return;
    it->second.visible = true;
    // A banner earns a tenth of the unit's first scripted load, so 0.012 gives 0.0012. The
    // fallbacks serve scripts built in code, as Parse refuses an empty list.
    AdInfo info{unit, UnitScript(unit).loads.empty() ? "SimNetwork" : UnitScript(unit).loads.front().network,
                "banner", UnitScript(unit).loads.empty() ? 0.001 : UnitScript(unit).loads.front().revenue / 10};
    // Kept in the unit's state so that Revenue finds it.
    m_Units[{AdFormat::Banner, unit}].ad = info;
    Emit(AdFormat::Banner, [unit, info](const AdEvents& e) {
        if (e.onRevenuePaid) e.onRevenuePaid(unit, info);
    });
}

void SimulatedAdNetwork::HideBanner(const std::string& unit) {
    auto it = m_Banners.find(unit);
    if (it != m_Banners.end()) it->second.visible = false;
}

bool SimulatedAdNetwork::IsBannerVisible() const {
    for (const auto& [unit, b] : m_Banners)
        if (b.visible) return true;
    return false;
}

// The reference points into the public script, so it must not be held across a change to that.
const AdScript::Unit& SimulatedAdNetwork::UnitScript(const std::string& unit) const {
    auto it = script.units.find(unit);
    return it != script.units.end() ? it->second : script.defaults;
}

void SimulatedAdNetwork::Load(AdFormat format, const std::string& unit) {
    // Recorded before the check below, so the list also shows requests that were ignored because a
    // load was running.
    loadRequests.emplace_back(format, unit);
    UnitState& u = m_Units[{format, unit}];
    if (u.loading) return;
    const AdScript::Unit& us = UnitScript(unit);
    // The index stops at the last entry: with two loads, requests use 0, 1, 1, 1 and so on. An
    // ignored request does not advance it, while an unreachable one does.
    AdScript::Load load = us.loads.empty() ? AdScript::Load{} : us.loads[std::min(u.nextLoad, us.loads.size() - 1)];
    ++u.nextLoad;
    if (!script.reachable) {
        load.fill = false;
        load.code = kCodeUnreachable;
    }
    u.loading = true;
    // A new request gives up an ad that was already loaded.
    u.ready = false;
    u.pending = load;
    // The same unit and request number always wait the same time: runs repeat exactly.
    double spread = 0;
    if (load.jitter > 0) {
        // nextLoad is already advanced, so the first request mixes in 1. The remainder runs from 0
        // to 999, and dividing by 999 makes the spread reach from 0 to the full jitter: with
        // jitter 1.2, a remainder of 333 adds 0.4 seconds.
        std::size_t h = std::hash<std::string>{}(unit) ^ (u.nextLoad * 0x9E3779B97F4A7C15ull);
        spread = load.jitter * static_cast<double>(h % 1000) / 999.0;
    }
    u.dueTime = m_Now() + load.latency + spread;
}

bool SimulatedAdNetwork::IsReady(AdFormat format, const std::string& unit) const {
    auto it = m_Units.find({format, unit});
    return it != m_Units.end() && it->second.ready;
}

// A scripted failure is used up only by a show that could otherwise have gone ahead. An entry of 0
// counts as success, so the list 0, -23 lets the first show through and fails the second.
void SimulatedAdNetwork::Show(AdFormat format, const std::string& unit) {
    UnitState& u = m_Units[{format, unit}];
    const AdScript::Unit& us = UnitScript(unit);
    int code = 0;
    if (!u.ready || m_Showing) code = kCodeNotReady;
    else if (u.nextDisplay < us.displayFailures.size()) code = us.displayFailures[u.nextDisplay++];
    if (code != 0) {
        // A refused show also uses up the loaded ad; the unit has to be loaded again.
        u.ready = false;
        Emit(format, [unit, code](const AdEvents& e) {
            if (e.onDisplayFailed) e.onDisplayFailed(unit, code);
        });
        return;
    }
    u.ready = false;
    double duration = format == AdFormat::Rewarded ? script.rewardedSeconds : script.interstitialSeconds;
    m_Showing = Showing{format, unit, m_Now(), duration, false};
    // Copied because the handlers run later, when a new load may have replaced u.ad.
    AdInfo info = u.ad;
    Emit(format, [unit, info](const AdEvents& e) {
        if (e.onDisplayed) e.onDisplayed(unit);
        if (e.onRevenuePaid) e.onRevenuePaid(unit, info);
    });
}

double SimulatedAdNetwork::Revenue(const std::string& unit) const {
    // The map is ordered by format first, so a unit id used under several formats answers with the
    // earliest one in AdFormat. The value stays after the ad was shown, until the next fill.
    for (const auto& [key, u] : m_Units)
        if (key.second == unit) return u.ad.revenue;
    return 0;
}

double SimulatedAdNetwork::SecondsLeft() const {
    if (!m_Showing) return 0;
    // Started at 10 for 5 seconds, the ad has 3 left at 12 and 0 from 15 on.
    return std::max(0.0, m_Showing->startTime + m_Showing->duration - m_Now());
}

void SimulatedAdNetwork::Close() {
    if (!m_Showing) return;
    Showing s = *m_Showing;
    // Emptied before the event goes out, so an onHidden handler can show the next ad. It also ends
    // the reward check in Tick, which needs a showing ad.
    m_Showing.reset();
    Emit(s.format, [unit = s.unit](const AdEvents& e) {
        if (e.onHidden) e.onHidden(unit);
    });
}

void SimulatedAdNetwork::Tick() {
    // Read once, so all checks of this step use the same time.
    const double now = m_Now();
    if (m_InitDue && now >= *m_InitDue) {
        // Clearing the due time makes this run once per request and lets a later Initialize set it
        // again. IsInitialized is true from here on, before the handlers have run.
        m_InitDue.reset();
        m_Initialized = true;
        AdSdkConfiguration config = Configuration();
        Post([this, config] {
            auto handlers = m_InitHandlers;
            for (auto& [id, h] : handlers)
                if (m_InitHandlers.count(id)) h(config);
        });
    }
    // Emit only queues, so no handler can call Load and alter m_Units during this loop.
    for (auto& [key, u] : m_Units) {
        if (!u.loading || now < u.dueTime) continue;
        u.loading = false;
        const AdFormat format = key.first;
        const std::string unit = key.second;
        if (u.pending.fill) {
            u.ready = true;
            u.ad = AdInfo{unit, u.pending.network, format == AdFormat::Rewarded ? "rewarded" : "interstitial",
                          u.pending.revenue};
            Emit(format, [unit](const AdEvents& e) {
                if (e.onLoaded) e.onLoaded(unit);
            });
        } else {
            int code = u.pending.code;
            Emit(format, [unit, code](const AdEvents& e) {
                if (e.onLoadFailed) e.onLoadFailed(unit, code);
            });
        }
    }
    if (m_Showing) {
        bool runOut = now >= m_Showing->startTime + m_Showing->duration;
        // The ad may stay up long after it ran out, so the flag keeps later ticks from paying
        // again.
        if (runOut && m_Showing->format == AdFormat::Rewarded && !m_Showing->rewarded) {
            m_Showing->rewarded = true;
            Emit(AdFormat::Rewarded, [unit = m_Showing->unit](const AdEvents& e) {
                if (e.onReward) e.onReward(unit, "reward", 1);
            });
        }
        // Done after the reward so that onReward is queued ahead of onHidden.
        if (runOut && script.autoClose) Close();
    }
}

AdNetworkService::AdNetworkService(Runtime& rt) : m_Runtime(rt) {}

AdNetworkService::~AdNetworkService() {
    // The hook captures this and must not outlive the service; the runtime has to be still alive
    // here.
    if (m_Hook) m_Runtime.RemoveHook(m_Hook);
}

void AdNetworkService::Set(std::shared_ptr<AdNetwork> network) {
    m_Network = std::move(network);
    // Null for a network of another kind, which the hook then leaves alone.
    m_Simulated = dynamic_cast<SimulatedAdNetwork*>(m_Network.get());
    // Added once and kept across later calls: it reads m_Simulated each frame, so a replaced
    // network is picked up without a second hook, which would tick twice.
    if (!m_Hook)
        m_Hook = m_Runtime.AddHook(FramePhase::Update, [this](float) {
            if (m_Simulated) m_Simulated->Tick();
        });
}

}  // namespace engine
