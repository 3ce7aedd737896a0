#pragma once
// Buttons and the pointer-handler interfaces the UI event system calls.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;

// Components that react to a pointer pressed on their object or a child of it.
class IUIPointerDownHandler {
public:
    virtual ~IUIPointerDownHandler() = default;
    virtual void OnUIPointerDown(Vector2 screenPoint) = 0;
};
// Pressed and released over the same handler.
class IUIPointerClickHandler {
public:
    virtual ~IUIPointerClickHandler() = default;
    virtual void OnUIPointerClick(Vector2 screenPoint) = 0;
};

class Button : public Component, public IUIPointerClickHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // tinted by the state colours; defaults to a graphic on the object
    UIEvent onClick;

    // Tints multiplied into the target graphic's colour when drawn.
    Color normalColor = Color::White();
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void Awake() override;
    // interactable, enabled, active, and no canvas group above forbids interaction.
    bool IsInteractable() const;
    // Runs onClick when interactable (what a click does); true when it ran.
    bool Press();
    void OnUIPointerClick(Vector2 screenPoint) override { Press(); }

    // Runs after any button's onClick (the game's press sound, so a press that turns sound on is
    // heard); none by default.
    static inline std::function<void()> onAnyPress;
};

}  // namespace engine
