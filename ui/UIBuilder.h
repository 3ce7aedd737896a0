#pragma once
// The user interface assembled in code, the way a scene file would lay it out, and the kit every
// screen is made with: UI objects on the UI layer, placed rectangles, images, texts and buttons
// in one palette, on canvases of the 1080 x 1920 portrait reference.
#include <string>

#include "engine/core/Math.h"

namespace engine {
class Entity;
class Scene;
class UiRect;
class Image;
class Text;
class Button;
}  // namespace engine

namespace Tarn {

class UIGroup;

namespace UiKit {

// The layer every UI object is on: the UI camera draws it and only it.
inline constexpr int kLayer = 5;
inline constexpr engine::Vector2 kReference{1080, 1920};  // px, portrait

// Anchors
inline constexpr engine::Vector2 kCentre{0.5f, 0.5f};
inline constexpr engine::Vector2 kTopLeft{0, 1};
inline constexpr engine::Vector2 kTopRight{1, 1};
inline constexpr engine::Vector2 kTop{0.5f, 1};
inline constexpr engine::Vector2 kBottom{0.5f, 0};
inline constexpr engine::Vector2 kLeft{0, 0.5f};

// Palette
inline constexpr engine::Color kShade{0.09f, 0.11f, 0.16f, 0.62f};
inline constexpr engine::Color kDim{0.04f, 0.05f, 0.08f, 0.92f};
inline constexpr engine::Color kCard{0.97f, 0.97f, 0.99f, 1};
inline constexpr engine::Color kGreen{0.22f, 0.74f, 0.36f, 1};
inline constexpr engine::Color kOrange{0.98f, 0.60f, 0.13f, 1};
inline constexpr engine::Color kRed{0.90f, 0.26f, 0.25f, 1};
inline constexpr engine::Color kBlue{0.25f, 0.55f, 0.95f, 1};
inline constexpr engine::Color kGold{1.0f, 0.80f, 0.18f, 1};
inline constexpr engine::Color kInk{0.15f, 0.17f, 0.22f, 1};
inline constexpr engine::Color kMuted{0.45f, 0.48f, 0.55f, 1};
inline constexpr engine::Color kWhite{1, 1, 1, 1};

class Builder {
public:
    explicit Builder(engine::Scene& scene) : m_Scene(scene) {}
    engine::Scene& scene() { return m_Scene; }

    // An object on the UI layer.
    engine::Entity* Node(const std::string& name, engine::Entity* parent, bool isActive = true);
    // A root object with a canvas drawn in `order` and a scaler to the reference size.
    engine::Entity* CanvasRoot(const std::string& name, int order);
    // The object's rectangle, added when it has none.
    static engine::UiRect* RectOf(engine::Entity* go);
    static engine::UiRect* At(engine::Entity* go, engine::Vector2 anchor, engine::Vector2 pos, engine::Vector2 size,
                              engine::Vector2 pivot = kCentre);
    static engine::UiRect* Fill(engine::Entity* go);
    // Images are decoration unless told otherwise: they let presses through.
    engine::Image* MakeImage(const std::string& name, engine::Entity* parent, const std::string& sprite,
                             engine::Color color, engine::Vector2 anchor, engine::Vector2 pos, engine::Vector2 size,
                             bool isHitTarget = false);
    engine::Image* Icon(const std::string& name, engine::Entity* parent, const std::string& icon, float size,
                        engine::Color color = kWhite, engine::Vector2 pos = {0, 0});
    engine::Text* MakeText(const std::string& name, engine::Entity* parent, const std::string& text, int fontSize,
                           engine::Color color, engine::Vector2 anchor, engine::Vector2 pos, engine::Vector2 size,
                           bool isBold = false);
    engine::Button* MakeButton(const std::string& name, engine::Entity* parent, const std::string& sprite,
                               engine::Color color, engine::Vector2 anchor, engine::Vector2 pos, engine::Vector2 size);
    // A round booster button: icon, caption below, and the video badge of a rewarded ad.
    engine::Button* RoundButton(const std::string& name, engine::Entity* parent, engine::Color color,
                                engine::Vector2 anchor, engine::Vector2 pos, float size, const std::string& icon,
                                const std::string& caption, bool hasVideoBadge);
    engine::Entity* VideoBadge(const std::string& name, engine::Entity* parent, engine::Vector2 pos);
    // The mark a rewarded button shows while no ad is ready (switched off; UIController shows it
    // and dims the button through the fade group added here; the mark itself stays undimmed).
    engine::Entity* WaitMark(engine::Entity* button, engine::Vector2 pos);
    // A wide labelled button with an icon at its right end.
    engine::Button* PillButton(const std::string& name, engine::Entity* parent, engine::Color color,
                               engine::Vector2 pos, engine::Vector2 size, const std::string& label, int fontSize,
                               engine::Color labelColor, const std::string& icon = {});
    // A canvas group with a fade for each direction.
    static void Fades(engine::Entity* go);

private:
    engine::Scene& m_Scene;
};

}  // namespace UiKit

// Builds the UI tree as a new canvas object named "UIGroup" (under parent, or a root) on a
// 1080 x 1920 portrait reference: the in-game screen with its top and bottom button rows, the win
// screen with its celebration, the lose screen, the rating popup, the tutorial hand, the number
// labels and the banner strip. Every button's object is named after its field. The group is not
// registered; the dispatcher (or the caller) runs LocateGroup.
UIGroup* BuildUIGroup(engine::Scene& scene, engine::Entity* parent = nullptr);

}  // namespace Tarn
