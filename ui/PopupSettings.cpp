/*
 * Shows the player's stored consent answer as a green or grey button, flips it on a press, and
 * opens the privacy policy. The display is redrawn by reading the answer back through
 * IsPersonalised.
 */
#include "ui/PopupSettings.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "services/ServicesConfig.h"
#include "services/ServicesController.h"
#include "services/ads/ConsentController.h"
#include "ui/UIBuilder.h"

namespace Tarn {

namespace {
std::string PrivacyPolicyUrl() { return ServicesSettings::Current().Get("privacyPolicyUrl"); }
constexpr engine::Color kOff{0.72f, 0.74f, 0.79f, 1};
}  // namespace

bool PopupSettings::IsPersonalised() { return !HasDeclinedConsent(); }

void PopupSettings::Awake() {
    BasePopup::Awake();
    if (btnConsent) btnConsent->onClick.AddListener([this] { OnClickConsent(); });
    if (btnPrivacy) btnPrivacy->onClick.AddListener([this] { OnClickPrivacy(); });
}

void PopupSettings::OnUpdteUI() {
    const bool on = IsPersonalised();
    if (txtConsent) txtConsent->text = on ? "On" : "Off";
    if (imgConsent) imgConsent->color = on ? UiKit::kGreen : kOff;
    // The whole button object goes, face and label included, so no press can open an empty
    // address.
    if (btnPrivacy) btnPrivacy->entity()->SetActive(!PrivacyPolicyUrl().empty());
}

void PopupSettings::OnClickConsent() {
    const bool accept = !IsPersonalised();
    engine::Log::Warning(std::string("Consent changed in settings: ") + (accept ? "accepted" : "declined"));
    if (ServicesController* services = Services()) services->SetConsentChoice(accept);
    // Redrawn from IsPersonalised, not from accept, so the button shows the answer in force even
    // when there was no controller to take the new one.
    OnUpdteUI();
}

void PopupSettings::OnClickPrivacy() {
    if (ServicesController* services = Services()) services->OpenUrl(PrivacyPolicyUrl());
}

}  // namespace Tarn
