#pragma once
// The consent screen the dispatcher waits for: a spinner while the ad network's own consent
// check runs, then either closed at once (consent stored, or not required for this player) or a
// panel with the privacy-policy link and an accept button. Consent is kept in the preference
// store under "IS_ACCEPT_CONSENT".
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/platform/AdNetwork.h"
#include "framework/Events.h"
#include "services/ads/AdsTypes.h"

namespace engine {
class Entity;
class Button;
}  // namespace engine

namespace Tarn {

class IConsentService {
public:
    virtual ~IConsentService() = default;
    virtual void CheckConsent(std::function<void(bool)> onConsentState) = 0;
    virtual bool IsHaveConsent() = 0;
    virtual void SetAcceptConsent() = 0;
};

// Both implementations write the key straight into the preference store and save it at once.
// "IS_ACCEPT_CONSENT" present: accepted. A decline ("No thanks") is kept under a key of its own,
// so the panel is not shown again and the game runs with non-personalised ads; each answer
// removes the other's key.
inline constexpr const char* IS_DECLINE_CONSENT = "IS_DECLINE_CONSENT";
void StoreAcceptConsent();
void StoreDeclineConsent();
bool HasStoredConsent();
bool HasDeclinedConsent();

class MediationConsentModule : public IConsentService {
public:
    static constexpr const char* IS_ACCEPT_CONSENT = "IS_ACCEPT_CONSENT";
    explicit MediationConsentModule(std::shared_ptr<engine::AdNetwork> network) : m_Keep(std::move(network)), m_Network(*m_Keep) {}
    ~MediationConsentModule() override;
    void Init(const AdsConfig& config) { m_MediationConfig = config; }
    void CheckConsent(std::function<void(bool)> onConsentState) override;
    bool IsHaveConsent() override { return HasStoredConsent(); }
    void SetAcceptConsent() override { StoreAcceptConsent(); }

private:
    void OnSdkInitCallback(const engine::AdSdkConfiguration& sdkConfiguration);

    std::shared_ptr<engine::AdNetwork> m_Keep;
    engine::AdNetwork& m_Network;
    AdsConfig m_MediationConfig;
    std::function<void(bool)> m_OnConsentState;
    int m_Sub = 0;
};

class ConsentMock : public IConsentService {
public:
    static constexpr const char* IS_ACCEPT_CONSENT = "IS_ACCEPT_CONSENT";
    void CheckConsent(std::function<void(bool)> cb) override {
        if (cb) cb(IsHaveConsent());
    }
    bool IsHaveConsent() override { return HasStoredConsent(); }
    void SetAcceptConsent() override { StoreAcceptConsent(); }
};

class ConsentController : public engine::Component, public IConsentGate {
public:
    // Scene fields.
    engine::Entity* canvasConsent = nullptr;
    engine::Entity* loadingObj = nullptr;
    engine::Entity* panelConsent = nullptr;
    engine::Button* btnConsentURL = nullptr;
    engine::Button* btnAccept = nullptr;
    engine::Button* btnDecline = nullptr;
    // Settings: the mediation identifiers, the privacy-policy page (empty: the "privacyPolicyUrl"
    // setting; none set: the link is hidden), and how long the check may take before the player
    // is asked anyway (an SDK that never reports it is initialised).
    AdsConfig mediationConfig;
    std::string privacyPolicyUrl;
    double checkTimeoutSeconds = 8;
    // Null: the mock in the editor, the ad network's check elsewhere.
    std::shared_ptr<IConsentService> consentService;

    void StartGetConsent(std::function<void()> onGetDone) override;
    void Update() override;

    bool IsAsking() const { return m_State == State::Asking; }
    bool IsChecking() const { return m_State == State::Checking; }

private:
    enum class State { Idle, Checking, Asking, Done };
    void OnState(bool accepted);
    void Finish();

    std::shared_ptr<IConsentService> m_ConsentService;
    std::function<void()> m_OnGetDone;
    State m_State = State::Idle;
    double m_CheckStart = 0;
};

}  // namespace Tarn
