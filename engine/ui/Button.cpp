/*
 * Gives a button its rectangle and a default graphic on waking, and gates each press on the
 * button's own flag, its active state and the fade groups on or above it.
 */
#include "engine/ui/Button.h"

#include "engine/core/Entity.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace engine {

void Button::Awake() {
    if (!entity()->Get<UiRect>()) entity()->Add<UiRect>();
    if (!targetGraphic) targetGraphic = entity()->Get<Graphic>();
}

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && FadeGroup::AllowsInteraction(entity());
}

bool Button::Press() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    if (onAnyPress) onAnyPress();
    return true;
}

}  // namespace engine
