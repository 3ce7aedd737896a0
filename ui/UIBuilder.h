#pragma once
// The user interface assembled in code, the way a scene file would lay it out.
namespace engine {
class Entity;
class Scene;
}  // namespace engine

namespace Tarn {

class UIGroup;

// Builds the UI tree as a new canvas object named "UIGroup" (under parent, or a root) on a
// 1080 x 1920 portrait reference: the in-game screen with its top and bottom button rows, the win
// screen with its celebration, the lose screen, the rating popup, the tutorial hand, the number
// labels and the banner strip. Every button's object is named after its field. The group is not
// registered; the dispatcher (or the caller) runs LocateGroup.
UIGroup* BuildUIGroup(engine::Scene& scene, engine::Entity* parent = nullptr);

}  // namespace Tarn
