#pragma once
// The UI as a flat list for the renderer: quads and text in drawing order with screen
// rectangles and final colours, so a front end can draw it without knowing the components.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Canvas;
class Scene;

struct UIDrawItem {
    enum class Kind { Quad, Text };
    Kind kind = Kind::Quad;
    // Screen pixels, bottom-left origin, y up. corners are exact (bottom-left, top-left,
    // top-right, bottom-right; rotation included); screenRect is their bounding box.
    Vector3 corners[4];
    Rect screenRect;
    float rotation = 0;    // degrees about z, for renderers that rotate screenRect
    Color color;           // graphic colour × button tint × canvas-group alpha
    float pixelScale = 1;  // screen pixels per local unit (canvas scale × object scale)
    int drawOrder = 0;  // of the canvas it belongs to

    // Quads
    std::string sprite;
    Image::Type imageType = Image::Type::Simple;
    Rect uv{0, 0, 1, 1};  // part of the sprite shown (horizontal and vertical fills crop it)
    Image::FillKind fillKind = Image::FillKind::Horizontal;
    float fillLevel = 1;  // radial fills are left to the renderer
    int fillOrigin = 0;

    // Text: runs carry their final colour; run sizes are in local units (× pixelScale for pixels).
    std::vector<TextRun> runs;
    std::string font;
    int fontSize = 0;
    TextAlign alignment = TextAlign::UpperLeft;
    float lineSpacing = 1;

    std::string objectName;
    Ref<Graphic> source;
};

// One canvas (and the nested canvases that draw with it), back to front. Invisible items
// (inactive, disabled, alpha 0, collapsed, filled to 0) are left out.
std::vector<UIDrawItem> CollectDrawItems(const Canvas& canvas);
// Every drawing canvas of the scene in drawing order.
std::vector<UIDrawItem> CollectDrawItems(const Scene& scene);

}  // namespace engine
