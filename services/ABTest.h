#pragma once
// A/B tests drawn on the device: each configured test is validated, one variant is drawn by
// weight once per installation and kept in the plain store, and the game switches follow it.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/DataService.h"
#include "framework/Events.h"
#include "services/ServicesConfig.h"

namespace Tarn {

class IAnalyticABTestService {
public:
    virtual ~IAnalyticABTestService() = default;
    virtual void SetUpTest(const ABTestConfig& config, int versionCode, bool isNewInstall,
                           std::function<void(const std::string&)> actionLog) = 0;
    virtual bool IsActive(const std::string& keyNameAB) = 0;
    virtual bool HasValue(const std::string& keyNameAB) = 0;
    virtual int GetValue(const std::string& keyNameAB, int defaultValue) = 0;
    virtual const ABTestConfig* GetConfig(const std::string& keyNameAB) = 0;
};

class AnalyticABTestModule : public IAnalyticABTestService {
public:
    explicit AnalyticABTestModule(IDataService* data, std::uint32_t seed = std::random_device{}())
        : m_Data(data), m_Rng(seed) {}
    // An invalid test is logged ("AB " + reason) and skipped; the run goes on.
    void SetUpTest(const ABTestConfig& config, int versionCode, bool isNewInstall,
                   std::function<void(const std::string&)> actionLog) override;
    bool IsActive(const std::string& key) override;
    bool HasValue(const std::string& key) override { return m_Data->HasKey(key); }
    // A forced value as it stands; a stored non-negative one modulo the number of variants, a
    // negative one unchanged.
    int GetValue(const std::string& key, int defaultValue) override;
    const ABTestConfig* GetConfig(const std::string& key) override;

    // Index by weight: r uniform in [0, sum], the first running total >= r; weights <= 0 never win.
    int GetRandomIndexByRatioList(const std::vector<int>& ratio, int itemLength);
    void Seed(std::uint32_t seed) { m_Rng.seed(seed); }
    // v as an index into the variants; out of range (a forced or stored value the variants do not
    // hold) it is logged and the default variant (or the first) is used.
    static int VariantIndex(const ABTestConfig& c, int v);

private:
    bool Validate(const ABTestConfig& c);
    IDataService* m_Data;
    std::map<std::string, ABTestConfig> m_Configs;
    bool m_IsNewInstall = false;
    std::mt19937 m_Rng;
};

class ABTestController : public _BaseBehaviour,
                         public IController,
                         public IEventListener,
                         public IEventAwake,
                         public IEventStart {
public:
    static constexpr const char* CONSOLE_GROUP = "AB Test";
    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourAwake() override {}
    void BehaviourStart() override;
    void OnEventRaise(const std::string&, const EventParam&) override {}

    // The in-game vibration button follows Game.isVibrationPlug; the UI sets this hook.
    std::function<void(bool visible)> showVibrationButton;
    // Runs after the A/B-driven switches are set before the first frame (a developer's explicit
    // switches are applied here, so they win over the tests).
    std::function<void()> afterApply;

    // The variant operation the test's key names, or none: a key holding "FullAds" names
    // UpdateAbFullAds, a key ending in an operation's eight-digit date names that operation
    // ("ab_level_20210128" -> UpdateAbValue20210128).
    std::function<void(int)> VariantOperation(const std::string& key);

    void UpdateUI();
    void UpdateAbFullAds(int v);
    void ResultAbValue20210113();
    void ResultAbValue20210118();
    void ResultAbValue20210128();
    void ResultAbValue20210205();
    void UpdateAbValue20210113(int v);
    void UpdateAbValue20210118(int v);
    void UpdateAbValue20210122(int v);
    void UpdateAbValue20210128(int v);
    void UpdateAbValue20210129(int v);
    void UpdateAbValue20210205(int v);
    void UpdateAbValue20210209(int v);
    void UpdateAbValue20210219(int v);
};

}  // namespace Tarn
