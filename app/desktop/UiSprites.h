#pragma once
// The sprite vocabulary of engine::Image::sprite (listed in engine/ui/Graphic.h) drawn into a
// Dear ImGui draw list: shapes built as polygons in the image's own rectangle, so rotated and
// mirrored images keep their shape, and icons as glyphs of the icon font baked into the atlas.
// Both renderers consume the resulting draw data, so they draw the same pixels.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ImDrawList;
struct ImFont;
struct ImVec2;

namespace engine {
struct UIDrawItem;
}

namespace Tarn::Desktop {

// The icon font's ligature names the UI may use, with their codepoints.
const std::vector<std::pair<std::string_view, unsigned>>& IconTable();
// Codepoint of an icon name; 0 when the table has no such name.
unsigned IconCodepoint(std::string_view name);

class UiSprites {
public:
    // icons: the icon font in the atlas, or null when it could not be loaded (icons draw nothing).
    explicit UiSprites(ImFont* icons) : m_Icons(icons) {}

    // One quad item. corners: the item's corners in ImGui points (bottom-left, top-left,
    // top-right, bottom-right of the image as UIDrawItem orders them).
    void Draw(ImDrawList* dl, const engine::UIDrawItem& item, const ImVec2 corners[4]);

private:
    void WarnOnce(const std::string& what);

    ImFont* m_Icons;
    std::set<std::string> m_Warned;
};

}  // namespace Tarn::Desktop
