#pragma once
// Popups: switched on over everything else, with a dark backdrop (the child named "Blur") that
// fades in; the rating popup asks for a store rating.
#include <string>

#include "engine/tween/Tween.h"
#include "engine/ui/UIEvent.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"

namespace engine {
class Button;
class Entity;
class Image;
}  // namespace engine

namespace Tarn {

class BasePopup : public _BaseBehaviour {
public:
    float valueBlur = 0.9f;                 // final opacity of the backdrop
    engine::Button* buttonClose = nullptr;  // optional; closes the popup
    engine::Tween m_BlurImageTween;         // the running backdrop fade
    engine::UIEvent onPopupShow;
    engine::UIEvent onPopupHide;
    bool isHaveShowFirstTime = false;

    static constexpr float BLUR_FADE_TIME = 0.3f;  // seconds

    // Creation: binds buttonClose. Popups are built switched off, so this runs at the first show,
    // after the scene has set the fields.
    void Awake() override;

    virtual void OnEventRaise(const std::string& gameEvent, const EventParam& param) {}
    virtual void Show();
    // Refreshes the content before showing; nothing in the base.
    virtual void OnUpdteUI() {}
    virtual void Hide();
    void ShowEffectBlur();

    // The child named "Blur" (looked up once).
    engine::Entity* BlurImage();
};

class PopupRating : public BasePopup {
public:
    engine::Button* buttonRate = nullptr;
    engine::Button* buttonNoThank = nullptr;

    void Awake() override;
    // Both answers end the prompts for good.
    void OnClickRate();
    void OnClickNoThank();

    static constexpr const char* STORE_PAGE_PREFIX = "market://details?id=";
};

}  // namespace Tarn
