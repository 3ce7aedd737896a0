/*
 * Settles whether the player has consented to personalised ads before the caller's start-up
 * continues. StartGetConsent picks a consent service and starts its check; the answer, or the
 * timeout in Update, reaches OnState, which either finishes at once or opens the panel with its
 * buttons. Finish closes the screen and runs the stored continuation. m_State guards these steps,
 * so late answers and repeated clicks are ignored, while the two preference keys carry the
 * player's choice over to later runs.
 */
#include "services/ads/ConsentController.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "services/ServicesConfig.h"
#include "services/ads/MediationModule.h"

namespace Tarn {

// The opposite key is deleted before the new one is written, so a player who changes their mind
// leaves just one answer in the store.
void StoreAcceptConsent() {
    engine::Prefs::DeleteKey(IS_DECLINE_CONSENT);
    engine::Prefs::SetInt(MediationConsentModule::IS_ACCEPT_CONSENT, 1);
    engine::Prefs::Store().Save();
}

void StoreDeclineConsent() {
    engine::Prefs::DeleteKey(MediationConsentModule::IS_ACCEPT_CONSENT);
    engine::Prefs::SetInt(IS_DECLINE_CONSENT, 1);
    engine::Prefs::Store().Save();
}

bool HasStoredConsent() { return engine::Prefs::HasKey(MediationConsentModule::IS_ACCEPT_CONSENT); }
// Acceptance wins if both keys are present.
bool HasDeclinedConsent() { return !HasStoredConsent() && engine::Prefs::HasKey(IS_DECLINE_CONSENT); }

MediationConsentModule::~MediationConsentModule() {
    // The subscription captures this, so it must not outlive the module. OnSdkInitCallback sets
    // m_Sub to 0, which marks that nothing is left to remove.
    if (m_Sub) m_Network.UnsubscribeInitialized(m_Sub);
}

// Stored consent is answered at once, without starting the SDK; otherwise the answer comes from
// OnSdkInitCallback once the network reports that it is initialised.
void MediationConsentModule::CheckConsent(std::function<void(bool)> cb) {
    if (IsHaveConsent()) {
        if (cb) cb(true);
        return;
    }
    // A reference into m_MediationConfig, so the trimmed ID is written back to the module's own
    // copy.
    AdsPlatformConfig& config = PlatformAdsConfig(m_MediationConfig);
    config.appID = TrimAdsId(config.appID);
    m_OnConsentState = std::move(cb);
    if (config.appID.empty()) {
        engine::Log::Error("Mediation ID null, cannot init SDK for Consent");
        if (m_OnConsentState) m_OnConsentState(false);
        return;
    }
    m_Network.SetSdkKey(config.appID);
    m_Network.Initialize();
    m_Sub = m_Network.SubscribeInitialized([this](const engine::AdSdkConfiguration& c) { OnSdkInitCallback(c); });
}

void MediationConsentModule::OnSdkInitCallback(const engine::AdSdkConfiguration& sdkConfiguration) {
    m_Network.UnsubscribeInitialized(m_Sub);
    m_Sub = 0;
    // Moved to a local first, so the member is already clear when the callback runs.
    auto cb = std::move(m_OnConsentState);
    m_OnConsentState = nullptr;
    if (static_cast<int>(sdkConfiguration.consentDialogState) > 1) {
        SetAcceptConsent();
        if (cb) cb(true);
    } else if (cb) {
        cb(false);
    }
}

// An earlier decline ends here without a check or a panel, and onGetDone then runs before this
// method returns. Otherwise a service set in consentService takes precedence over the automatic
// choice.
void ConsentController::StartGetConsent(std::function<void()> onGetDone) {
    m_OnGetDone = std::move(onGetDone);
    if (canvasConsent) canvasConsent->SetActive(true);
    if (panelConsent) panelConsent->SetActive(false);
    if (loadingObj) loadingObj->SetActive(true);
    if (privacyPolicyUrl.empty()) privacyPolicyUrl = ServicesSettings::Current().Get("privacyPolicyUrl");
    if (HasDeclinedConsent()) {
        engine::Log::Warning("Consent declined earlier: non-personalised ads");
        Finish();
        return;
    }
    if (consentService) {
        m_ConsentService = consentService;
    } else if (engine::Application::isEditor()) {
        m_ConsentService = std::make_shared<ConsentMock>();
    } else {
        std::shared_ptr<engine::AdNetwork> network = engine::Runtime::Get().Service<engine::AdNetworkService>().shared();
        if (network) {
            auto module = std::make_shared<MediationConsentModule>(network);
            module->Init(mediationConfig);
            m_ConsentService = module;
        } else {
            m_ConsentService = std::make_shared<ConsentMock>();
        }
    }
    // Must be set before CheckConsent: a service may answer inside that call, as ConsentMock does,
    // and OnState drops any answer that arrives outside Checking.
    m_State = State::Checking;
    m_CheckStart = engine::Time::realSeconds();
    // The callback holds a Ref instead of this and checks it, because the component may be
    // destroyed before the SDK answers.
    engine::Ref<ConsentController> self(this);
    m_ConsentService->CheckConsent([self](bool accepted) {
        if (ConsentController* c = self.get()) c->OnState(accepted);
    });
}

void ConsentController::OnState(bool accepted) {
    if (m_State != State::Checking) return;  // the player was asked already (timeout)
    if (accepted) {
        // Also stores consent when the service merely reported it, so the next run finds the key.
        m_ConsentService->SetAcceptConsent();
        Finish();
        return;
    }
    m_State = State::Asking;
    if (panelConsent) panelConsent->SetActive(true);
    if (loadingObj) loadingObj->SetActive(false);
    engine::Ref<ConsentController> self(this);
    if (btnConsentURL) {
        // Clears listeners from an earlier run, so one click does not trigger the action twice.
        btnConsentURL->onClick.RemoveAllListeners();
        std::string url = privacyPolicyUrl;
        // No address set: no link to a page that does not exist.
        btnConsentURL->entity()->SetActive(!url.empty());
        btnConsentURL->onClick.AddListener([url] { engine::Device::Current().OpenUrl(url); });
    }
    if (btnDecline) {
        btnDecline->onClick.RemoveAllListeners();
        btnDecline->onClick.AddListener([self] {
            ConsentController* c = self.get();
            // Only a click made while the panel is asking counts; after the first answer the state
            // is Done and further clicks do nothing.
            if (!c || c->m_State != State::Asking) return;
            engine::Log::Warning("Consent declined: non-personalised ads");
            StoreDeclineConsent();
            c->Finish();
        });
    }
    if (btnAccept) {
        btnAccept->onClick.RemoveAllListeners();
        btnAccept->onClick.AddListener([self] {
            ConsentController* c = self.get();
            if (!c || c->m_State != State::Asking) return;
            c->m_ConsentService->SetAcceptConsent();
            c->Finish();
        });
    }
}

void ConsentController::Finish() {
    m_State = State::Done;
    if (canvasConsent) canvasConsent->SetActive(false);
    // The continuation is taken out and cleared before it is called, so it runs once and may
    // itself call StartGetConsent without its new callback being wiped.
    auto done = std::move(m_OnGetDone);
    m_OnGetDone = nullptr;
    if (done) done();
}

void ConsentController::Update() {
    if (m_State == State::Checking) {
        if (loadingObj) loadingObj->transform().Rotate({0, 0, -150.0f * engine::Time::rawDeltaTime()});
        // An SDK that never reports back must not keep the game behind the spinner.
        if (engine::Time::realSeconds() - m_CheckStart >= checkTimeoutSeconds) {
            engine::Log::Warning("Consent check timed out: asking the player");
            OnState(false);
        }
    }
}

}  // namespace Tarn
