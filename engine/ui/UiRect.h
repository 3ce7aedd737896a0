#pragma once
// Rectangles of the UI. A UiRect places its object's rectangle inside the parent's by
// anchors (fractions of the parent rectangle), a pivot (fraction of its own rectangle), the pivot's
// offset from the anchor point and the size beyond the anchors. The object's Transform supplies
// rotation, scale and z; the position is derived here (write anchorPos, or set_position).
//
// Coordinates: for a screen-space overlay canvas, world space is screen pixels with the origin at
// the bottom left and y up, the same as the cameras' screen points. A rectangle's local space has
// its origin at its pivot; rect() is in that space.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;
class Camera;

class UiRect : public Component {
public:
    Vector2 anchorLo{0.5f, 0.5f};
    Vector2 anchorHi{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchorPos{0, 0};  // pivot relative to the anchor reference point
    Vector2 sizeOffset{100, 100};     // size minus the size the anchors span

    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left, Right, Top, Bottom };

    // The rectangle in local space: (-pivot × size, size).
    Rect rect() const;
    Vector2 size() const;
    // The parent's rect() (in the parent's local space); empty without a parent rectangle.
    Rect parentRect() const;
    // Where the pivot sits in the parent's local space.
    Vector2 localPivotPosition() const;
    // This rectangle in the parent's local space, ignoring its own rotation and scale.
    Rect rectInParentSpace() const;

    // Edges relative to the anchors (stretch layouts): lower-left and upper-right corner offsets.
    Vector2 cornerLo() const { return anchorPos - Vector2{sizeOffset.x * pivot.x, sizeOffset.y * pivot.y}; }
    Vector2 cornerHi() const {
        return anchorPos + Vector2{sizeOffset.x * (1 - pivot.x), sizeOffset.y * (1 - pivot.y)};
    }
    void SetCornerLo(Vector2 v);
    void SetCornerHi(Vector2 v);
    // Sets the size along one axis keeping the anchors (sizeOffset absorbs the difference).
    void SetSizeAlong(Axis axis, float size);
    // Anchors both ends of an axis to one parent edge, inset from it, with the given size.
    void PinToEdge(Edge edge, float inset, float size);
    // Shorthand for anchors and offsets filling the parent.
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

    // Local-to-world matrix built from the parent rectangles (not from the Transform's position).
    Mat4 localToWorldMatrix() const;
    // World position of the pivot, and moving the pivot to a world point (changes anchorPos).
    Vector3 position() const;
    void set_position(Vector3 world);
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vector3 out[4]) const;
    // Axis-aligned screen rectangle around the world corners (pixels, bottom-left origin).
    Rect screenRect() const;

    // The parent's UiRect, or null.
    UiRect* parentUiRect() const;
    // Writes the derived position (and a root canvas's scale) into the Transform, so code reading
    // transform().position sees the layout. Canvas::ForceUpdateCanvases does it for every tree.
    void ApplyToTransform();

    // Conversions between screen points and rectangles. Screen points are pixels, bottom-left origin.
    // The point in the rectangle's local space (pivot origin) under a screen point; false when the
    // rectangle is collapsed (scale 0) so no point maps into it.
    static bool ScreenToLocal(const UiRect& rect, Vector2 screenPoint, Vector2& localPoint);
    // Whether the screen point lies inside the rectangle (edges included), rotation and scale honoured.
    static bool ContainsScreenPoint(const UiRect& rect, Vector2 screenPoint);
    // Puts the rectangle's pivot over a screen point, plus an offset in the parent's units (e.g.
    // {0, 20} is 20 canvas units upwards). For labels that follow 3D objects.
    static void PlaceAtScreenPoint(UiRect& rect, Vector2 screenPoint, Vector2 offset = {0, 0});
    // The screen point in the local space of a canvas's root rectangle (pivot at the centre).
    static Vector2 ScreenToCanvasPoint(const Canvas& canvas, Vector2 screenPoint);

    // The root Canvas on this very object, or null.
    Canvas* rootCanvasHere() const;

private:
    // The layout asks for these several times per rectangle per frame; they only change when the
    // scene's objects or components do, which the scene's structure version tells.
    struct Links {
        std::uint64_t version = ~std::uint64_t{0};
        UiRect* parent = nullptr;
        Canvas* rootCanvas = nullptr;
    };
    const Links& links() const;
    mutable Links m_Links;
};

}  // namespace engine
