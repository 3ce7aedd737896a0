/*
 * Flattens canvases into draw items. For each graphic that CollectGraphics yields, Collect
 * multiplies its colour by the button tint and the fade-group alpha, takes corners, scale and
 * rotation from its rectangle, then fills in either text runs or sprite data. Items that would
 * show nothing are dropped along the way, and the list runs back to front. The scene overload
 * appends canvas after canvas in DrawingOrder.
 */
#include "engine/ui/DrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UITree.h"

namespace engine {
namespace {

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// The tint of the button (on the object or above) that targets this graphic.
Color ButtonTint(const Graphic& g) {
    // The search goes upwards because the graphic may sit on a child of its button. The nearest
    // button that targets it wins, so tints from two buttons don't multiply.
    for (const Entity* o = g.entity(); o; o = o->parent()) {
        std::vector<Button*> buttons;
        o->GetAll<Button>(buttons);
        for (auto* b : buttons)
            if (b->targetGraphic.get() == &g) return b->IsInteractable() ? b->normalColor : b->disabledColor;
    }
    return Color::White();
}

Vector3 LerpV(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }

void SetBounds(UIDrawItem& item) {
    float x0 = item.corners[0].x, x1 = x0, y0 = item.corners[0].y, y1 = y0;
    for (auto& p : item.corners) {
        x0 = std::min(x0, p.x); x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
    }
    item.screenRect = {x0, y0, x1 - x0, y1 - y0};
}

// Crops the quad for horizontal and vertical fills; false when nothing is left to draw.
bool ApplyFill(UIDrawItem& item, const Image& img) {
    item.fillKind = img.fillKind;
    item.fillOrigin = img.fillOrigin;
    item.fillLevel = std::clamp(img.fillLevel, 0.0f, 1.0f);
    // The fill fields are copied before this test, so the item carries them for unfilled images
    // too, with fillLevel clamped to 0..1.
    if (img.type != Image::Type::Filled) return true;
    float a = item.fillLevel;
    if (a <= 0) return false;
    Vector3* c = item.corners;  // bl, tl, tr, br
    if (img.fillKind == Image::FillKind::Horizontal) {
        // Origin 0 keeps the left edge and pulls the right corners in along the quad's own edges,
        // so rotation is respected. At a = 0.25 a quad 200 pixels wide shrinks to its left 50 and
        // uv to {0, 0, 0.25, 1}. The other branch keeps the right edge, with uv starting at 0.75.
        if (img.fillOrigin == 0) {
            c[2] = LerpV(c[1], c[2], a);
            c[3] = LerpV(c[0], c[3], a);
            item.uv = {0, 0, a, 1};
        } else {
            c[1] = LerpV(c[2], c[1], a);
            c[0] = LerpV(c[3], c[0], a);
            item.uv = {1 - a, 0, a, 1};
        }
    } else if (img.fillKind == Image::FillKind::Vertical) {
        // Same scheme vertically: origin 0 keeps the bottom edge, otherwise the top.
        if (img.fillOrigin == 0) {
            c[1] = LerpV(c[0], c[1], a);
            c[2] = LerpV(c[3], c[2], a);
            item.uv = {0, 0, 1, a};
        } else {
            c[0] = LerpV(c[1], c[0], a);
            c[3] = LerpV(c[2], c[3], a);
            item.uv = {0, 1 - a, 1, a};
        }
    }
    // Other fill kinds arrive here with the full quad and uv.
    return true;
}

void Collect(const Canvas& canvas, std::vector<UIDrawItem>& out) {
    std::vector<Graphic*> graphics;
    ui_detail::CollectGraphics(canvas, graphics);
    int order = canvas.effectiveDrawOrder();
    for (Graphic* g : graphics) {
        auto* rt = g->uiRect();
        if (!rt) continue;
        float alpha = FadeGroup::EffectiveAlpha(g->entity());
        Color color = Mul(g->color, ButtonTint(*g));
        color.a *= alpha;
        if (color.a <= 0) continue;

        UIDrawItem item;
        item.color = color;
        item.drawOrder = order;
        item.objectName = g->entity()->name();
        item.source = g;
        rt->GetWorldCorners(item.corners);
        Mat4 m = rt->localToWorldMatrix();
        // The first matrix column is the local x axis in pixels: its length is the scale and its
        // angle the rotation. A column of (0, 2) gives scale 2 and 90 degrees.
        item.pixelScale = std::sqrt(m.at(0, 0) * m.at(0, 0) + m.at(1, 0) * m.at(1, 0));
        item.rotation = std::atan2(m.at(1, 0), m.at(0, 0)) * kRad2Deg;
        if (item.pixelScale <= 1e-6f) continue;

        if (auto* text = dynamic_cast<Text*>(g)) {
            item.kind = UIDrawItem::Kind::Text;
            RichTextStyle base;
            base.size = text->fontSize;
            base.color = color;
            base.bold = text->fontStyle == FontStyle::Bold || text->fontStyle == FontStyle::BoldAndItalic;
            base.italic = text->fontStyle == FontStyle::Italic || text->fontStyle == FontStyle::BoldAndItalic;
            item.runs = ParseRichText(text->text, base, text->richText);
            if (item.runs.empty()) continue;
            item.font = text->font;
            item.fontSize = text->fontSize;
            item.alignment = text->alignment;
            item.lineSpacing = text->lineSpacing;
        } else {
            item.kind = UIDrawItem::Kind::Quad;
            if (auto* img = dynamic_cast<Image*>(g)) {
                item.sprite = img->sprite;
                item.imageType = img->type;
                if (!ApplyFill(item, *img)) continue;
            }
        }
        // Bounds come after ApplyFill, which moves the corners.
        SetBounds(item);
        // Only quads are dropped for an empty box; text is kept whatever its rectangle's size.
        if (item.kind == UIDrawItem::Kind::Quad && (item.screenRect.width <= 0 || item.screenRect.height <= 0)) continue;
        out.push_back(std::move(item));
    }
}

}  // namespace

std::vector<UIDrawItem> CollectDrawItems(const Canvas& canvas) {
    std::vector<UIDrawItem> out;
    Collect(canvas, out);
    return out;
}

std::vector<UIDrawItem> CollectDrawItems(const Scene& scene) {
    std::vector<UIDrawItem> out;
    for (auto* c : Canvas::DrawingOrder(scene)) Collect(*c, out);
    return out;
}

}  // namespace engine
