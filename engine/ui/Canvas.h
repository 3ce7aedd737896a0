#pragma once
// Canvases, the scaler that fits a reference resolution to the real screen, and canvas groups.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Scene;
class Entity;

// Screen size for the UI: the engine's Screen (pixels), set by the front end.
struct UIScreen {
    static Vector2 size();
};

// Root of a UI tree. A canvas with no canvas above it is a root canvas: it covers the screen,
// scaled by its CanvasScaler. A nested canvas belongs to its root unless overrideSorting is set,
// in which case it is drawn (and hit) in its own place by drawOrder.
class Canvas : public Component {
public:
    int drawOrder = 0;         // higher draws over lower
    bool overrideSorting = false;  // nested canvases only
    float scaleFactor = 1;        // used when the object has no CanvasScaler

    void Awake() override;  // adds the UiRect when missing; starts the UIEventSystem
    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // Screen pixels per canvas unit.
    float effectiveScaleFactor() const;
    // Size of the root rectangle in canvas units: the screen divided by the scale.
    Vector2 canvasSize() const;
    // The sorting order this canvas draws with (a nested canvas without override: its root's).
    int effectiveDrawOrder() const;

    // Canvases that draw on their own (roots and override-sorting nested ones, active and
    // enabled), in drawing order: drawOrder ascending, scene order among equals.
    static std::vector<Canvas*> DrawingOrder(const Scene& scene);
    // Writes every UI rectangle's layout into its Transform (see UiRect::ApplyToTransform).
    static void ForceUpdateCanvases(const Scene& scene);
};

class CanvasScaler : public Component {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleToReference };
    enum class ScreenMatchMode { BlendWidthHeight, Expand, Shrink };
    ScaleMode uiScaleMode = ScaleMode::ScaleToReference;
    ScreenMatchMode screenMatchMode = ScreenMatchMode::BlendWidthHeight;
    Vector2 designSize{1080, 1920};
    float widthHeightBlend = 0;  // 0 = match width, 1 = match height, blended logarithmically
    float scaleFactor = 1;         // ConstantPixelSize

    float ComputeScaleFactor(Vector2 screenSize) const;
};

// Fades and switches a subtree: alpha multiplies down the tree; interactable false disables the
// buttons below; blocksRaycasts false lets pointers pass through the subtree's graphics.
class FadeGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Over the enabled groups on the object and its ancestors (stopping after one that ignores
    // its parents).
    static float EffectiveAlpha(const Entity* go);
    static bool AllowsInteraction(const Entity* go);
    static bool AllowsRaycasts(const Entity* go);
};

}  // namespace engine
