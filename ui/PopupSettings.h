#pragma once
// The settings popup, opened from the in-game gear: the player's answer to the consent question
// can be changed here at any time (stored under the same keys as the consent screen's answers;
// the ad network and the analytics modules are told at once), and the privacy policy opened when
// the build gives its address.
#include "ui/BasePopup.h"

namespace engine {
class Text;
}

namespace Tarn {

class PopupSettings : public BasePopup {
public:
    engine::Button* btnConsent = nullptr;  // personalised ads on or off
    engine::Image* imgConsent = nullptr;   // its face: green when on
    engine::Text* txtConsent = nullptr;    // "On" or "Off"
    engine::Button* btnPrivacy = nullptr;  // hidden while no privacy-policy address is set

    void Awake() override;
    // The consent line as stored now, and the policy link when there is an address.
    void OnUpdteUI() override;
    // Accepted (or never asked) becomes declined, declined becomes accepted.
    void OnClickConsent();
    void OnClickPrivacy();

    // Personalised ads: on unless the player declined.
    static bool IsPersonalised();
};

}  // namespace Tarn
