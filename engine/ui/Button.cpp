/*
 * Fills in a button's missing rect and target graphic on Awake, then lets a press through only
 * when its own state and the canvas groups from its object upwards allow it.
 */
#include "engine/ui/Button.h"

#include "engine/core/Entity.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace engine {

void Button::Awake() {
    if (!entity()->GetComponent<UiRect>()) entity()->AddComponent<UiRect>();
    if (!targetGraphic) targetGraphic = entity()->GetComponent<Graphic>();
}

bool Button::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::AllowsInteraction(entity());
}

bool Button::Press() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    if (onAnyPress) onAnyPress();
    return true;
}

}  // namespace engine
