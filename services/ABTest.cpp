/*
 * Draws and stores one variant per configured test, then turns the last configured test's variant
 * into switches on the shared Game object. SetUpTest checks a configuration, remembers it and
 * draws by weight unless the store already holds a value for its key; GetValue and GetConfig
 * answer from what it remembered. At start the controller sets fixed defaults, lets afterApply
 * override them, applies the variant and runs afterApply again. It also adds a console entry that
 * applies and stores another variant by hand.
 */
#include "services/ABTest.h"

#include <map>
#include <set>

#include "engine/core/Log.h"
#include "framework/ConsoleEntries.h"
#include "framework/Controllers.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace Tarn {

// An empty or repeated key and lists of unequal length end the check at once, while faults of
// single events or ratios are only noted in ok, so one run logs them all. Ratios {1, -1, 2} fail
// on the negative entry although their sum is 2.
bool AnalyticABTestModule::Validate(const ABTestConfig& c) {
    auto fail = [](const std::string& m) {
        engine::Log::Error("AB " + m);
        return false;
    };
    if (c.KeyName.empty()) return fail("Key name is empty");
    if (m_Configs.count(c.KeyName)) return fail("Duplicate key name");
    bool ok = true;
    std::set<std::string> seen;
    for (const auto& e : c.ListEventsAB) {
        if (e.empty()) ok = fail("event name is empty:" + c.KeyName);
        else if (!seen.insert(e).second) ok = fail("Duplicate event name:" + c.KeyName);
    }
    if (c.ListRandomRatio.size() != c.ListEventsAB.size())
        return fail("Event array and ratio array are not same size:" + c.KeyName);
    long long sum = 0;
    for (std::size_t i = 0; i < c.ListRandomRatio.size(); ++i) {
        int w = c.ListRandomRatio[i];
        if (w == 0) engine::Log::Warning("AB ratio = 0: " + c.KeyName + "," + c.ListEventsAB[i] + " (warning)");
        if (w < 0) ok = fail("ratio < 0:" + c.KeyName);
        sum += w;
    }
    if (sum <= 0) ok = fail("Sum ratio = 0:" + c.KeyName);
    return ok;
}

// With three variants and DefaultValue 1, v = 5 gives 1; a DefaultValue that is itself out of
// range gives 0. An empty list also gives 0, which is no valid index, so the callers here rule out
// an empty list first.
int AnalyticABTestModule::VariantIndex(const ABTestConfig& c, int v) {
    const int n = static_cast<int>(c.ListEventsAB.size());
    if (v >= 0 && v < n) return v;
    const int d = c.DefaultValue >= 0 && c.DefaultValue < n ? c.DefaultValue : 0;
    engine::Log::Warning("AB value out of range:" + c.KeyName + "," + std::to_string(v) + "; variant " +
                         std::to_string(d) + " used");
    return d;
}

// Ratios {1, 0, 3} sum to 4, with running totals 1 and 4: r = 0.5 picks index 0 and r = 2.5 picks
// index 2.
int AnalyticABTestModule::GetRandomIndexByRatioList(const std::vector<int>& ratio, int itemLength) {
    if (!ratio.empty()) {
        float sum = 0;
        for (int w : ratio) sum += static_cast<float>(w);
        // [0, sum] with both ends included.
        std::uniform_real_distribution<float> dist(0.0f, std::nextafter(sum, sum + 1.0f));
        // The distribution's upper bound lies just above sum, so the draw is capped; an r above
        // the last total would match no entry.
        float r = std::min(dist(m_Rng), sum);
        float total = 0;
        for (std::size_t i = 0; i < ratio.size(); ++i) {
            // Without this skip, r = 0 would pick a leading entry of weight 0, as its total of 0
            // already reaches r.
            if (ratio[i] <= 0) continue;
            total += static_cast<float>(ratio[i]);
            if (total >= r) return static_cast<int>(i);
        }
    }
    if (itemLength <= 0) return 0;
    return std::uniform_int_distribution<int>(0, itemLength - 1)(m_Rng);
}

void AnalyticABTestModule::SetUpTest(const ABTestConfig& config, int versionCode, bool isNewInstall,
                                     std::function<void(const std::string&)> actionLog) {
    if (!Validate(config)) {
        engine::Log::Error("AB test skipped: " + (config.KeyName.empty() ? std::string("(no key)") : config.KeyName));
        return;
    }
    // Stored before the checks below, so GetConfig and GetValue know a test that is inactive or
    // limited to new installs.
    m_Configs[config.KeyName] = config;
    const ABTestConfig& c = m_Configs[config.KeyName];
    if (!c.IsActive || c.ListEventsAB.empty() || (c.IsOnlyNewInstall && !isNewInstall)) return;
    if (c.IsOverride && m_Data->HasKey("Ver" + c.KeyName)) (void)m_Data->GetInt("Ver" + c.KeyName, 0);
    // A stored value ends the set-up: the variant drawn for an installation stays the same on
    // later runs, even when the ratios change.
    if (m_Data->HasKey(c.KeyName)) return;
    const int n = static_cast<int>(c.ListEventsAB.size());
    int drawn = GetRandomIndexByRatioList(c.ListRandomRatio, n);
    int value = c.IsForceValue ? c.ForceValue : drawn % n;
    m_Data->SetInt(c.KeyName, value);
    m_Data->SetInt("Ver" + c.KeyName, versionCode);
    if (actionLog) actionLog(c.ListEventsAB[VariantIndex(c, value)]);
    engine::Log::Info("AB Test: " + c.KeyName);
    engine::Log::Info("AB Value: " + std::to_string(value));
}

bool AnalyticABTestModule::IsActive(const std::string& key) {
    auto it = m_Configs.find(key);
    return it != m_Configs.end() && it->second.IsActive;
}

// The order of precedence is the forced value, the stored value, then the configuration's own
// default; the caller's default counts only for an unknown key. A stored 5 with three variants
// gives 2.
int AnalyticABTestModule::GetValue(const std::string& key, int defaultValue) {
    auto it = m_Configs.find(key);
    if (it == m_Configs.end()) return defaultValue;
    const ABTestConfig& c = it->second;
    if (c.IsForceValue) return c.ForceValue;
    const int v = m_Data->GetInt(key, c.DefaultValue);
    const int n = static_cast<int>(c.ListEventsAB.size());
    return v >= 0 && n > 0 ? v % n : v;
}

// The pointer leads into m_Configs, whose nodes stay put when other tests are added, so it lives
// as long as the module.
const ABTestConfig* AnalyticABTestModule::GetConfig(const std::string& key) {
    auto it = m_Configs.find(key);
    return it == m_Configs.end() ? nullptr : &it->second;
}

// ---- controller ----

void ABTestController::LocateController() { Controllers::Add<ABTestController>(this); }

void ABTestController::BehaviourStart() {
    Tarn::Game* game = Pool::Get<Tarn::Game>();
    if (!game) return;
    game->timeDelayFullAds = 30;
    game->isVibrationPlug = true;
    // The order matters: the first call sets levelVer to 3 and the second to 5, so 5 stands unless
    // afterApply or a variant changes it.
    ResultAbValue20210118();
    ResultAbValue20210128();
    ResultAbValue20210205();
    if (afterApply) {
        afterApply();
        UpdateUI();
    }

    ServicesController* services = Services();
    if (!services || !services->config || services->config->abTestConfigs.empty()) return;
    const ABTestConfig& last = services->config->abTestConfigs.back();
    IAnalyticABTestService* ab = services->ABTest();
    int current = ab->GetValue(last.KeyName, 0);
    auto apply = VariantOperation(last.KeyName);
    if (apply) {
        apply(current);
        engine::Log::Info("AB applied: " + last.KeyName + " = " + std::to_string(current));
        if (afterApply) afterApply();  // the developer's switches still win
    }
    UpdateUI();
    if (last.ListEventsAB.empty()) return;
    // Copied because the action below outlives this call.
    const std::string key = last.KeyName;
    ConsoleEntry entry;
    entry.name = key;
    entry.group = CONSOLE_GROUP;
    entry.help = "Variant of the A/B test " + key;
    entry.argument = ConsoleArgument::Choice;
    entry.options = last.ListEventsAB;
    entry.selected = AnalyticABTestModule::VariantIndex(last, current);
    // The argument is read as a variant index in decimal text; it is applied, stored under the
    // test's key and announced with RESET_CONFIG.
    entry.action = [this, key, apply](const std::string& argument) {
        int index = std::stoi(argument);
        if (apply) apply(index);
        UpdateUI();
        if (ServicesController* s = Services()) s->DataNormal()->SetInt(key, index);
        EventController::RaiseEvent(EventList::GamePlay::RESET_CONFIG);
    };
    ConsoleEntries::Shared().Add(std::move(entry));
}

std::function<void(int)> ABTestController::VariantOperation(const std::string& key) {
    if (key.find("FullAds") != std::string::npos) return [this](int v) { UpdateAbFullAds(v); };
    // Position of the first trailing digit. For a key made of digits alone find_last_not_of gives
    // npos, and adding 1 wraps to 0. A run of digits that is not exactly eight long names no
    // operation.
    const std::size_t digits = key.find_last_not_of("0123456789") + 1;
    const std::string date = key.size() - digits == 8 ? key.substr(digits) : std::string();
    static const std::map<std::string, void (ABTestController::*)(int)> byDate = {
        {"20210113", &ABTestController::UpdateAbValue20210113}, {"20210118", &ABTestController::UpdateAbValue20210118},
        {"20210122", &ABTestController::UpdateAbValue20210122}, {"20210128", &ABTestController::UpdateAbValue20210128},
        {"20210129", &ABTestController::UpdateAbValue20210129}, {"20210205", &ABTestController::UpdateAbValue20210205},
        {"20210209", &ABTestController::UpdateAbValue20210209}, {"20210219", &ABTestController::UpdateAbValue20210219},
    };
    auto it = byDate.find(date);
    if (it == byDate.end()) return nullptr;
    return [this, op = it->second](int v) { (this->*op)(v); };
}

// Only switches the player's vibration off; turning isVibrationPlug on leaves the player's own
// setting alone.
void ABTestController::UpdateUI() {
    Tarn::Game* game = Pool::Get<Tarn::Game>();
    if (!game) return;
    if (!game->isVibrationPlug)
        if (PlayerSecret* p = Pool::Get<PlayerSecret>()) p->vibration = false;
    if (showVibrationButton) showVibrationButton(game->isVibrationPlug);
}

void ABTestController::UpdateAbFullAds(int v) { Pool::Get<Tarn::Game>()->timeDelayFullAds = v != 0 ? 60 : 30; }
void ABTestController::ResultAbValue20210113() { Pool::Get<Tarn::Game>()->isVibrationPlug = true; }
void ABTestController::ResultAbValue20210118() {
    Tarn::Game* g = Pool::Get<Tarn::Game>();
    g->levelVer = 3;
    g->isShakePin = true;
    g->isFastForwardPull = true;
}
void ABTestController::ResultAbValue20210128() {
    Tarn::Game* g = Pool::Get<Tarn::Game>();
    g->levelVer = 5;
    g->isShakePin = true;
    g->isFastForwardPull = true;
}
void ABTestController::ResultAbValue20210205() {
    Pool::Get<Tarn::Game>()->isHaveTutorial = true;
    UpdateUI();
}
void ABTestController::UpdateAbValue20210113(int v) {
    Pool::Get<Tarn::Game>()->isVibrationPlug = v == 1;
    UpdateUI();
}
// Variants 0 and 1 take levelVer 2, variant 2 takes 3 and variant 3 takes 4; only variant 1 turns
// on the other two switches.
void ABTestController::UpdateAbValue20210118(int v) {
    Tarn::Game* g = Pool::Get<Tarn::Game>();
    g->isShakePin = g->isFastForwardPull = v == 1;
    g->levelVer = v == 3 ? 4 : v == 2 ? 3 : 2;
    UpdateUI();
}
void ABTestController::UpdateAbValue20210122(int v) {
    Tarn::Game* g = Pool::Get<Tarn::Game>();
    g->isHaveUndo = v == 1;
    g->isAllGreenWin = v == 2;
    g->isHaveStartEffect = v == 3;
    UpdateUI();
}
void ABTestController::UpdateAbValue20210128(int v) {
    Tarn::Game* g = Pool::Get<Tarn::Game>();
    g->levelVer = v == 1 ? 5 : v == 3 ? 6 : 3;
    g->isDirectionPlug = v == 2;
    UpdateUI();
}
void ABTestController::UpdateAbValue20210129(int) { UpdateUI(); }
// Variants other than 1 keep the levelVer already set, which is 5 after BehaviourStart's defaults.
void ABTestController::UpdateAbValue20210205(int v) {
    Tarn::Game* g = Pool::Get<Tarn::Game>();
    if (v == 1) g->levelVer = 7;
    g->isLevelNoDecor = v == 2;
    g->isHaveTutorial = v == 3;
    UpdateUI();
}
void ABTestController::UpdateAbValue20210209(int v) {
    Tarn::Game* g = Pool::Get<Tarn::Game>();
    if (v == 2) g->levelVer = 9;
    else if (v == 1) g->levelVer = 8;
    g->isMessageBubble = v == 3;
    g->isUseAltIdle = v == 4;
    UpdateUI();
}
void ABTestController::UpdateAbValue20210219(int) { UpdateUI(); }

}  // namespace Tarn
