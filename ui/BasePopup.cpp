/*
 * Switches popups on and off and fades in their backdrop. Show refreshes the content before the
 * popup becomes active, then brings it to the front, fires onPopupShow and starts the fade, while
 * Hide switches it off and fires onPopupHide. The rating popup adds two answers that record
 * haveAlreadyRate before hiding through the same path.
 */
#include "ui/BasePopup.h"

#include <limits>

#include "engine/core/Entity.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "services/ServicesController.h"
#include "ui/UITracking.h"

namespace Tarn {

void BasePopup::Awake() {
    if (buttonClose) buttonClose->onClick.AddListener([this] { Hide(); });
}

engine::Entity* BasePopup::BlurImage() {
    return SingleCreateIfNotExist("Blur", [this]() -> engine::Entity* {
        engine::Transform* blur = transform().Find("Blur");
        return blur ? blur->entity() : nullptr;
    });
}

void BasePopup::Show() {
    OnUpdteUI();
    entity()->SetActive(true);
    transform().SetIndexInParent(std::numeric_limits<int>::max());  // drawn over its siblings
    onPopupShow.Invoke();
    isHaveShowFirstTime = true;
    ShowEffectBlur();
}

void BasePopup::ShowEffectBlur() {
    engine::Entity* blur = BlurImage();
    engine::Image* image = blur ? blur->Get<engine::Image>() : nullptr;
    if (!image) return;
    // A popup shown again within 0.3 s still has a fade running, and two tweens would write the
    // same alpha. The old one is dropped, then the image restarts from clear and rises to
    // valueBlur.
    m_BlurImageTween.Kill(false);
    image->color = engine::Color::Clear();
    m_BlurImageTween = engine::Tween::To(image, image->color.a, valueBlur, BLUR_FADE_TIME);
}

void BasePopup::Hide() {
    entity()->SetActive(false);
    onPopupHide.Invoke();
}

void PopupRating::Awake() {
    // Binds buttonClose, which this override would otherwise leave without a listener.
    BasePopup::Awake();
    if (buttonRate) buttonRate->onClick.AddListener([this] { OnClickRate(); });
    if (buttonNoThank) buttonNoThank->onClick.AddListener([this] { OnClickNoThank(); });
}

void PopupRating::OnClickNoThank() {
    PushLevelEvent("rate_no_thank");
    PlayerData()->haveAlreadyRate = true;
    Hide();
}

void PopupRating::OnClickRate() {
    PushLevelEvent("rate_love_it");
    PlayerData()->haveAlreadyRate = true;
    if (ServicesController* services = Services()) {
        if (Game()->isInAppRating) services->RequestInAppReview(nullptr);
        else services->OpenUrl(std::string(STORE_PAGE_PREFIX) + engine::Application::identifier());
    }
    Hide();
}

}  // namespace Tarn
