#pragma once
// The UI part of the game scene, in its own file: the UI toolkit's Image and the platform's image
// record share the name engine::Image, so UI headers and the services headers cannot meet in one
// source file.
namespace engine {
class Scene;
}
namespace Tarn {
class UIGroup;
// The minimal UI group (see ui/UIGroup.h) as a root canvas of the scene.
UIGroup* BuildGameUI(engine::Scene& scene);
}  // namespace Tarn
