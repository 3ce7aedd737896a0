#pragma once
// Shared walk of a canvas's tree in drawing order (internal to the UI library).
#include <vector>

namespace engine {

class Canvas;
class Graphic;
class Entity;
struct Mat4;
struct Vector2;

namespace ui_detail {

// Enabled graphics on active objects under the canvas, back to front: parents before children,
// earlier siblings before later ones. Nested canvases that sort on their own (or are disabled)
// are left out.
void CollectGraphics(const Canvas& canvas, std::vector<Graphic*>& out);

// Solves screen = origin + u·X + v·Y for the plane of a local-to-world matrix (projection along
// z); false when the plane is collapsed.
bool ScreenToLocal(const Mat4& m, Vector2 screen, Vector2& local);

}  // namespace ui_detail
}  // namespace engine
