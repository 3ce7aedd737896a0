/*
 * Checks the flat list of draw items collected from a scene or from a single canvas: its order,
 * what is left out, and the colours, rectangles and text runs it carries. Each test builds a tree
 * with the fixture, collects, then changes a field and collects again, because a list already
 * returned is a separate result. Items are found by index, so the order in which siblings are
 * created matters.
 */
#include "UiFixture.h"
#include "engine/ui/DrawList.h"

using namespace uitest;

namespace {

std::vector<std::string> Names(const std::vector<UIDrawItem>& items) {
    std::vector<std::string> out;
    for (auto& i : items) out.push_back(i.objectName);
    return out;
}

}  // namespace

TEST_F(UiTest, DrawListIsInDrawingOrderAcrossCanvases) {
    // The canvas with the higher drawOrder is created first, so creation order alone would put
    // Popup at the front and fail the test.
    auto* top = MakeCanvas("Top", 5);
    auto* bottom = MakeCanvas("Bottom", 0);
    MakeImage("Popup", top);
    auto* panel = MakeImage("Panel", bottom);
    MakeImage("Icon", panel->entity());
    MakeImage("Later", bottom);
    // Two separate ways to drop out of the list: an inactive object and a disabled component.
    MakeImage("Hidden", bottom)->entity()->SetActive(false);
    MakeImage("Off", bottom)->set_enabled(false);
    EXPECT_EQ(Names(CollectDrawItems(scene)), (std::vector<std::string>{"Panel", "Icon", "Later", "Popup"}));
    EXPECT_EQ(Names(CollectDrawItems(*top->Get<Canvas>())), (std::vector<std::string>{"Popup"}));
}

TEST_F(UiTest, FadeGroupAlphaMultipliesDownTheTree) {
    auto* canvas = MakeCanvas("Canvas");
    auto* outer = MakeRect("Outer", canvas)->entity();
    outer->Add<FadeGroup>()->alpha = 0.5f;
    auto* inner = MakeRect("Inner", outer)->entity();
    auto* innerGroup = inner->Add<FadeGroup>();
    innerGroup->alpha = 0.5f;
    auto* img = MakeImage("Img", inner);
    img->color = {1, 0, 0, 0.8f};
    auto* txt = MakeRect("Txt", inner)->entity()->Add<Text>();
    // The tag splits the text into two runs; its last two hex digits, 80, are an alpha of 128 out
    // of 255.
    txt->text = "a<color=#00ff0080>b</color>";

    auto items = CollectDrawItems(scene);
    // Asserted rather than expected, since the lines below index into the list.
    ASSERT_EQ(items.size(), 2u);
    // Both groups apply: 0.5 * 0.5 = 0.25, and the image's own 0.8 brings it to 0.2.
    EXPECT_NEAR(items[0].color.a, 0.8f * 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(items[0].color.r, 1);
    ASSERT_EQ(items[1].runs.size(), 2u);
    EXPECT_NEAR(items[1].runs[0].color.a, 0.25f, 1e-5f);
    EXPECT_NEAR(items[1].runs[1].color.a, (128 / 255.f) * 0.25f, 1e-5f);

    innerGroup->ignoreParentGroups = true;  // the outer fade no longer reaches it
    // Only the inner 0.5 is left, so the alpha rises from 0.2 to 0.4.
    EXPECT_NEAR(CollectDrawItems(scene)[0].color.a, 0.8f * 0.5f, 1e-5f);
    innerGroup->alpha = 0;  // faded out: nothing to draw
    EXPECT_TRUE(CollectDrawItems(scene).empty());
}

TEST_F(UiTest, DrawItemsCarryScreenRectanglesSpritesAndText) {
    Screen::SetResolution(540, 960);  // half scale
    auto* canvas = MakeCanvas("Canvas");
    auto* img = MakeImage("Bar", canvas, {0, 0}, {400, 40});
    img->sprite = "progress";
    img->type = Image::Type::Filled;
    img->fillLevel = 0.25f;
    auto* txt = MakeRect("Title", canvas, {0, 200}, {600, 100})->entity()->Add<Text>();
    txt->text = "<b>Level</b> 3";
    txt->fontSize = 60;
    txt->alignment = TextAlign::Centre;
    auto b = MakeButton("Locked", canvas, {0, -200});
    b.button->interactable = false;

    auto items = CollectDrawItems(scene);
    ASSERT_EQ(items.size(), 3u);
    const UIDrawItem& bar = items[0];
    EXPECT_EQ(bar.kind, UIDrawItem::Kind::Quad);
    EXPECT_EQ(bar.sprite, "progress");
    // The centre is at (270, 480) and 400 by 40 units become 200 by 20 pixels, so the full bar
    // starts at (170, 470); a quarter of 200 is 50. The uv is cut by the same share, so the sprite
    // is cropped, not squeezed.
    ExpectRect(bar.screenRect, 170, 470, 50, 20, "left quarter of the bar");
    ExpectRect(bar.uv, 0, 0, 0.25f, 1, "uv");

    const UIDrawItem& title = items[1];
    EXPECT_EQ(title.kind, UIDrawItem::Kind::Text);
    EXPECT_FLOAT_EQ(title.pixelScale, 0.5f);
    ASSERT_EQ(title.runs.size(), 2u);
    EXPECT_TRUE(title.runs[0].bold);
    EXPECT_EQ(title.runs[1].text, " 3");
    // Run sizes stay in canvas units; pixelScale turns 60 into 30 pixels.
    EXPECT_EQ(title.runs[1].size * title.pixelScale, 30);

    EXPECT_EQ(items[2].color, b.button->disabledColor);  // disabled tint on its graphic

    // An empty fill yields no item at all, leaving the title and the button.
    img->fillLevel = 0;
    EXPECT_EQ(CollectDrawItems(scene).size(), 2u);
}
