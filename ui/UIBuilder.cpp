/*
 * Builds the whole UI tree in code and wires it into one UIGroup. BuildUIGroup makes the canvas
 * object, then calls one helper per screen or popup; the helpers put their objects together from
 * Builder's pieces, and Builder makes its objects through Node so that they land on the UI layer.
 * Siblings are stacked in the order they are made, so moving a call also moves what it builds in
 * front of or behind the rest. Result screens, popups and the tutorial are made switched off.
 * Press handlers are not attached here: the helpers only fill the fields through which the buttons
 * are reached.
 */
#include "ui/UIBuilder.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "ui/BasePopup.h"
#include "ui/ConfettiBurst.h"
#include "ui/CrowdNumberGroup.h"
#include "ui/EffectUI.h"
#include "ui/PopupSettings.h"
#include "ui/ScreenUI.h"
#include "ui/TutorialUIGroup.h"
#include "ui/UIGroup.h"

namespace Tarn {

namespace UiKit {

using namespace engine;

// An object that must start switched off is created that way instead of being switched off
// afterwards, so components added to it later do not start up while the tree is still being built.
Entity* Builder::Node(const std::string& name, Entity* parent, bool isActive) {
    Entity* go = isActive ? m_Scene.CreateObject(name, parent) : m_Scene.CreateInactive(name, parent);
    go->layer = kLayer;
    return go;
}

Entity* Builder::CanvasRoot(const std::string& name, int order) {
    Entity* root = Node(name, nullptr);
    root->Add<Canvas>()->drawOrder = order;
    auto* scaler = root->Add<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleToReference;
    scaler->designSize = kReference;
    // The whole reference layout stays on every shape: the width rules portrait, the height landscape.
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    return root;
}

// Reusing a rectangle lets At and Fill follow one another on the same object. The backdrops rely
// on it: MakeImage places them with a zero size, then Fill stretches that same rectangle.
UiRect* Builder::RectOf(Entity* go) {
    auto* rect = go->Get<UiRect>();
    return rect ? rect : go->Add<UiRect>();
}

// Both anchors are the same point, so size is the plain width and height and pos runs from the
// anchor to the pivot, y upwards. With kTopLeft, {115, -130} and a 150 px square, the centre is
// 115 right of and 130 below the corner, leaving margins of 40 and 55.
UiRect* Builder::At(Entity* go, Vector2 anchor, Vector2 pos, Vector2 size, Vector2 pivot) {
    auto* rect = RectOf(go);
    rect->anchorLo = rect->anchorHi = anchor;
    rect->pivot = pivot;
    rect->anchorPos = pos;
    rect->sizeOffset = size;
    return rect;
}

UiRect* Builder::Fill(Entity* go) {
    auto* rect = RectOf(go);
    rect->Stretch();
    return rect;
}

Image* Builder::MakeImage(const std::string& name, Entity* parent, const std::string& sprite, Color color,
                          Vector2 anchor, Vector2 pos, Vector2 size, bool isHitTarget) {
    Entity* go = Node(name, parent);
    At(go, anchor, pos, size);
    auto* image = go->Add<Image>();
    image->sprite = sprite;
    image->color = color;
    image->hitTarget = isHitTarget;
    return image;
}

// Adds the "icon:" prefix itself, so callers pass the bare name: "vibration" becomes
// "icon:vibration", the form used in the sprite pairs of ScreenInGame.
Image* Builder::Icon(const std::string& name, Entity* parent, const std::string& icon, float size, Color color,
                     Vector2 pos) {
    return MakeImage(name, parent, "icon:" + icon, color, kCentre, pos, {size, size});
}

Text* Builder::MakeText(const std::string& name, Entity* parent, const std::string& text, int fontSize, Color color,
                        Vector2 anchor, Vector2 pos, Vector2 size, bool isBold) {
    Entity* go = Node(name, parent);
    At(go, anchor, pos, size);
    auto* label = go->Add<Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->fontStyle = isBold ? FontStyle::Bold : FontStyle::Normal;
    label->alignment = TextAlign::Centre;
    // Labels sit on top of button faces; as hit targets they would take the press meant for the
    // button below.
    label->hitTarget = false;
    return label;
}

Button* Builder::MakeButton(const std::string& name, Entity* parent, const std::string& sprite, Color color,
                            Vector2 anchor, Vector2 pos, Vector2 size) {
    // The face has to be a hit target, which MakeImage leaves off by default, or the button would
    // get no presses.
    Image* face = MakeImage(name, parent, sprite, color, anchor, pos, size, true);
    return face->entity()->Add<Button>();
}

Button* Builder::RoundButton(const std::string& name, Entity* parent, Color color, Vector2 anchor, Vector2 pos,
                             float size, const std::string& icon, const std::string& caption, bool hasVideoBadge) {
    Button* button = MakeButton(name, parent, "circle", color, anchor, pos, {size, size});
    Entity* go = button->entity();
    Icon("Icon", go, icon, size * 0.6f);
    // The caption's centre is 30 px below the button's edge: for size 180 it is at -120 and, being
    // 54 high, covers 3 to 57 px under the circle. It adds to the space a row needs.
    if (!caption.empty()) MakeText("Caption", go, caption, 38, kWhite, kCentre, {0, -(size / 2 + 30)}, {260, 54}, true);
    // 0.36 of the size on both axes puts the badge's centre about on the rim: for size 180 that is
    // 64.8 each way, some 92 px from the centre against a radius of 90.
    if (hasVideoBadge) VideoBadge("VideoBadge", go, {size * 0.36f, size * 0.36f});
    return button;
}

Entity* Builder::VideoBadge(const std::string& name, Entity* parent, Vector2 pos) {
    Image* badge = MakeImage(name, parent, "circle", kOrange, kCentre, pos, {70, 70});
    Icon("Icon", badge->entity(), "ondemand_video", 44);
    return badge->entity();
}

Entity* Builder::WaitMark(Entity* button, Vector2 pos) {
    // An existing group is kept, so the button never gets a second one from here.
    if (!button->Get<FadeGroup>()) button->Add<FadeGroup>();
    Image* mark = MakeImage("WaitMark", button, "circle", kInk, kCentre, pos, {72, 72});
    mark->entity()->Add<FadeGroup>()->ignoreParentGroups = true;
    Icon("Icon", mark->entity(), "hourglass_empty", 48);
    mark->entity()->SetActive(false);
    return mark->entity();
}

Button* Builder::PillButton(const std::string& name, Entity* parent, Color color, Vector2 pos, Vector2 size,
                            const std::string& label, int fontSize, Color labelColor, const std::string& icon) {
    Button* button = MakeButton(name, parent, "pill", color, kCentre, pos, size);
    Entity* go = button->entity();
    // The icon's size follows the button's height, and the label moves left by 0.45 of it to make
    // room. For 560 x 170 the icon is 93.5 px, the label shifts by about 42, and the icon's centre
    // lies at 280 - 84 = 196, which leaves about 37 px to the right end.
    const float iconSize = size.y * 0.55f;
    const float shift = icon.empty() ? 0 : -iconSize * 0.45f;
    MakeText("Text", go, label, fontSize, labelColor, kCentre, {shift, 0}, {size.x - 60, size.y}, true);
    if (!icon.empty()) Icon("Icon", go, icon, iconSize, labelColor, {size.x / 2 - iconSize * 0.9f, 0});
    return button;
}

// An EffectUI carries a single action, so each direction needs a component of its own. Nothing
// here checks for earlier ones: call it once per object.
void Builder::Fades(Entity* go) {
    go->Add<FadeGroup>();
    for (auto action : {EffectUI::ActionType::SHOW, EffectUI::ActionType::HIDE}) {
        auto* effect = go->Add<EffectUI>();
        effect->action = action;
        effect->effect = EffectUI::EffectType::GROUP_CANVAS_FADE;
    }
}

}  // namespace UiKit

namespace {

using namespace engine;
using namespace UiKit;

constexpr float kBannerHeight = 150;  // px, the strip under the banner until ads size it
constexpr float kStripMost = 200;     // the highest the ads ever make that strip

// Small fixed sequence for the confetti layout, so every run and every test looks the same and
// the game's random generator is left alone.
struct Scatter {
    std::uint32_t state = 0x2545F491u;
    float Next() {  // [0, 1)
        // The unsigned state wraps at 32 bits by design. Next drops the low 8 bits and divides the
        // remaining 24 by 2^24, which a float holds exactly, so the largest result is 16777215 /
        // 16777216 and 1 is never reached.
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

ScreenInGame* BuildScreenInGame(Builder& b, Entity* root) {
    Entity* go = b.Node("ScreenInGame", root);
    Builder::Fill(go);
    Builder::Fades(go);
    auto* screen = go->Add<ScreenInGame>();

    // Top row: restart and vibration at the left, skip level at the right; the title below.
    screen->btnRestart = b.RoundButton("btnRestart", go, kShade, kTopLeft, {115, -130}, 150, "replay", "", false);
    screen->btnVibration = b.MakeButton("btnVibration", go, "circle", kShade, kTopLeft, {285, -130}, {150, 150});
    screen->imgVibration = b.Icon("imgVibration", screen->btnVibration->entity(), "vibration", 90);
    // Starts with entry 0 of the screen's own pair, the "on" sprite, so an edit to that pair also
    // changes the first picture.
    screen->imgVibration->sprite = screen->onOffVibration[0];
    // Sound sits beside restart, or beside vibration when that is shown (UIController moves it).
    screen->btnSound = b.MakeButton("btnSound", go, "circle", kShade, kTopLeft, {285, -130}, {150, 150});
    screen->imgSound = b.Icon("imgSound", screen->btnSound->entity(), "volume_up", 90);
    screen->imgSound->sprite = screen->onOffSound[0];
    // The pill covers 35 to 275 px from the right edge. The settings button, centred at 385 and
    // 150 wide, begins at 310, so widening either one eats into a gap of 35. The video badge and
    // the wait mark take opposite upper corners and can show together.
    screen->btnNextLevel = b.MakeButton("btnNextLevel", go, "pill", kOrange, kTopRight, {-155, -130}, {240, 150});
    b.Icon("Icon", screen->btnNextLevel->entity(), "skip_next", 100, kWhite, {-18, 0});
    b.VideoBadge("VideoBadge", screen->btnNextLevel->entity(), {92, 48});
    b.WaitMark(screen->btnNextLevel->entity(), {-92, 48});

    // Settings, left of skip level.
    screen->btnSettings = b.MakeButton("btnSettings", go, "circle", kShade, kTopRight, {-385, -130}, {150, 150});
    b.Icon("Icon", screen->btnSettings->entity(), "settings", 90);

    screen->txtLevel = b.MakeText("txtLevel", go, "Level 1", 84, kWhite, kTop, {0, -290}, {760, 120}, true);

    // Bottom row above the banner strip at its highest, captions included. Undo and convert-colour
    // share the left place.
    const float rowY = kStripMost + 160;
    // rowY is 360, so the 180 px buttons reach down to 270 and their captions to 360 - 120 - 27 =
    // 213, just clear of the 200 px strip. A larger button or caption needs a higher row.
    screen->btnUndo = b.RoundButton("btnUndo", go, kBlue, kBottom, {-300, rowY}, 180, "undo", "Undo", false);
    Entity* undo = screen->btnUndo->entity();
    Image* countBadge = b.MakeImage("CountBadge", undo, "circle", kRed, kCentre, {64, 64}, {70, 70});
    screen->txtUndoCount = b.MakeText("txtUndoCount", countBadge->entity(), "1", 40, kWhite, kCentre, {0, 0}, {70, 70}, true);
    // Same place and size as the count badge and made after it, so switching it on covers the
    // number without having to hide it.
    screen->undoVideoIcon = b.VideoBadge("undoVideoIcon", undo, {64, 64});  // over the count
    screen->undoVideoIcon->SetActive(false);
    // Made after undo at the same spot, so it lies in front of undo while both are switched on.
    screen->btnConvertColor =
        b.RoundButton("btnConvertColor", go, kBlue, kBottom, {-300, rowY}, 180, "swap_horiz", "Swap", true);
    screen->btnKillEnemy = b.RoundButton("btnKillEnemy", go, kRed, kBottom, {0, rowY}, 180, "close", "Kill 1", true);
    screen->btnAddAlly = b.RoundButton("btnAddAlly", go, kGreen, kBottom, {300, rowY}, 180, "person_add", "Ally +1", true);
    // The marks go to the upper left because the upper right already holds the video badge or the
    // undo count. Undo is in the list since it too can cost an ad.
    for (Button* rewarded : {screen->btnConvertColor, screen->btnKillEnemy, screen->btnAddAlly, screen->btnUndo})
        b.WaitMark(rewarded->entity(), {-64, 64});

    // Debug endings, for authoring builds only.
    Entity* debug = b.Node("Debug", go, Application::isEditor());
    // Both buttons are built in every case, so their fields are set even outside the editor, where
    // the switched-off parent hides them.
    Builder::Fill(debug);
    screen->btnLevelWin = b.RoundButton("btnLevelWin", debug, kGreen, kLeft, {100, 130}, 140, "emoji_events", "WIN", false);
    screen->btnLevelLose = b.RoundButton("btnLevelLose", debug, kRed, kLeft, {100, -110}, 140, "block", "LOSE", false);
    return screen;
}

// Lays 28 confetti pieces and then 6 stars at origin, and records for each the point on a
// surrounding ring it belongs to, with its spin. The stars are made last and so lie in front of
// the confetti.
ConfettiBurst* BuildCelebration(Builder& b, Entity* parent, Vector2 origin) {
    Entity* go = b.Node("Celebration", parent);
    Builder::Fill(go);
    auto* burst = go->Add<ConfettiBurst>();
    burst->origin = origin;
    const Color colours[] = {kRed, kGreen, kBlue, kGold, kOrange, {0.75f, 0.40f, 0.95f, 1}};
    constexpr int kConfetti = 28, kStars = 6;
    constexpr float kPi = 3.14159265f;
    // A fresh sequence for each build, starting from the fixed state. Every draw moves it on, so
    // adding or removing a call to Next changes the layout of all pieces after it.
    Scatter scatter;
    for (int i = 0; i < kConfetti + kStars; ++i) {
        const bool isStar = i >= kConfetti;
        const int n = isStar ? kStars : kConfetti;
        // Numbering restarts for the stars, so i = 28 gives Star0, and names and angles count
        // within one kind.
        const int k = isStar ? i - kConfetti : i;
        // Each piece has its own slot of the circle and strays by less than half of it: for
        // confetti a slot is about 12.9 degrees and the stray under 6.4, so neighbours stay at
        // least half a slot apart. The extra 0.3 rad turns the star ring by about 17 degrees.
        float angle = 2 * kPi * (k + 0.5f * scatter.Next()) / n + (isStar ? 0.3f : 0);
        // Stars end 330 to 450 px out, confetti 260 to 560, so the stars fall inside the
        // confetti's band.
        float radius = isStar ? 330 + 120 * scatter.Next() : 260 + 300 * scatter.Next();
        Image* piece = isStar ? b.Icon("Star" + std::to_string(k), go, "star", 56 + 28 * scatter.Next(), kGold, origin)
                              : b.MakeImage("Confetti" + std::to_string(k), go, "", colours[k % 6], kCentre, origin,
                                            {18, 32});
        float spin = (isStar ? 60 : 100 + 70 * scatter.Next()) * (scatter.Next() < 0.5f ? -1 : 1);
        burst->pieces.push_back(
            {piece->uiRect(), piece, origin + Vector2{std::cos(angle) * radius, std::sin(angle) * radius}, spin});
    }
    return burst;
}

ScreenLevelWin* BuildScreenLevelWin(Builder& b, Entity* root) {
    Entity* go = b.Node("ScreenLevelWin", root, false);
    Builder::Fill(go);
    Builder::Fades(go);
    auto* screen = go->Add<ScreenLevelWin>();
    // The backdrop is a hit target over the full screen, so presses do not reach the in-game
    // buttons behind it. Its zero size is only a placeholder, as Fill replaces it.
    Builder::Fill(b.MakeImage("Backdrop", go, "", {0.04f, 0.06f, 0.10f, 0.78f}, kCentre, {0, 0}, {0, 0}, true)
                          ->entity());
    const Vector2 trophy{0, 430};
    // Shares the trophy's position and is made before it, so the pieces start hidden behind the
    // trophy.
    screen->celebration = BuildCelebration(b, go, trophy);
    b.Icon("Trophy", go, "emoji_events", 280, kGold, trophy);
    screen->txtLevel = b.MakeText("txtLevel", go, "Level 1", 120, kWhite, kCentre, {0, 160}, {900, 150}, true);
    b.MakeText("txtComplete", go, "Complete!", 64, {0.55f, 0.95f, 0.60f, 1}, kCentre, {0, 40}, {800, 90}, true);
    screen->btnNext = b.PillButton("btnNext", go, kGreen, {0, -380}, {560, 170}, "Next", 76, kWhite, "arrow_forward");
    return screen;
}

ScreenLevelLose* BuildScreenLevelLose(Builder& b, Entity* root) {
    Entity* go = b.Node("ScreenLevelLose", root, false);
    Builder::Fill(go);
    Builder::Fades(go);
    auto* screen = go->Add<ScreenLevelLose>();
    // Catches presses over the full screen as on the win screen, here with a reddish tint.
    Builder::Fill(b.MakeImage("Backdrop", go, "", {0.10f, 0.04f, 0.05f, 0.78f}, kCentre, {0, 0}, {0, 0}, true)
                          ->entity());
    screen->txtLevel = b.MakeText("txtLevel", go, "Level 1", 120, kWhite, kCentre, {0, 220}, {900, 150}, true);
    b.MakeText("txtFailed", go, "Failed", 64, {1, 0.55f, 0.50f, 1}, kCentre, {0, 90}, {800, 90}, true);
    screen->btnRetry = b.PillButton("btnRetry", go, kOrange, {0, -300}, {560, 170}, "Retry", 76, kWhite, "replay");
    return screen;
}

PopupRating* BuildPopupRating(Builder& b, Entity* root) {
    // Built switched off: its creation call, which binds the buttons, runs at the first show.
    Entity* go = b.Node("PopupRating", root, false);
    Builder::Fill(go);
    // Fully clear, so it shows nothing, yet still a hit target: it keeps presses beside the panel
    // from reaching the screen below.
    Builder::Fill(b.MakeImage("Blur", go, "", Color::Clear(), kCentre, {0, 0}, {0, 0}, true)->entity());
    Image* panelFace = b.MakeImage("Panel", go, "rounded", kWhite, kCentre, {0, 0}, {860, 820}, true);
    Entity* panel = panelFace->entity();
    // Only the panel fades, and only on showing; no hide effect is added.
    panel->Add<FadeGroup>();
    auto* fade = panel->Add<EffectUI>();
    fade->action = EffectUI::ActionType::SHOW;
    fade->effect = EffectUI::EffectType::GROUP_CANVAS_FADE;

    b.MakeText("txtTitle", panel, "Enjoying Tarn?", 68, kInk, kCentre, {0, 290}, {760, 100}, true);
    b.MakeText("txtBody", panel, "Would you rate it on the store?", 40, {0.40f, 0.42f, 0.48f, 1}, kCentre, {0, 195},
               {760, 70});
    Entity* stars = b.Node("Stars", panel);
    Builder::At(stars, kCentre, {0, 60}, {660, 120});
    // Decoration without a press target, at x = -240, -120, 0, 120 and 240, centred in the 660 px
    // row.
    for (int i = 0; i < 5; ++i) b.Icon("Star" + std::to_string(i), stars, "star", 110, kGold, {-240.0f + 120 * i, 0});

    auto* popup = go->Add<PopupRating>();
    popup->buttonRate = b.PillButton("buttonRate", panel, kGreen, {0, -130}, {580, 150}, "Rate", 64, kWhite, "thumb_up");
    popup->buttonNoThank =
        b.PillButton("buttonNoThank", panel, {0.86f, 0.87f, 0.91f, 1}, {0, -300}, {580, 130}, "No thanks", 50, kInk);
    // Starts the panel's fade at each show. Capturing the bare pointer works because the panel is
    // a child of the popup's own object.
    popup->onPopupShow.AddListener([panel] { EffectUI::DoShowHide(panel, true); });
    return popup;
}

PopupSettings* BuildPopupSettings(Builder& b, Entity* root) {
    Entity* go = b.Node("PopupSettings", root, false);
    Builder::Fill(go);
    Builder::Fill(b.MakeImage("Blur", go, "", Color::Clear(), kCentre, {0, 0}, {0, 0}, true)->entity());
    Entity* panel = b.MakeImage("Panel", go, "rounded", kWhite, kCentre, {0, 0}, {860, 800}, true)->entity();
    auto* popup = go->Add<PopupSettings>();
    b.MakeText("txtTitle", panel, "Settings", 68, kInk, kCentre, {0, 300}, {760, 100}, true);

    // The consent answer: personalised ads on or off.
    b.MakeText("txtConsentLabel", panel, "Personalised ads", 48, kInk, kCentre, {-120, 160}, {520, 80}, true);
    // Green and "On" are only the starting look; PopupSettings::OnUpdteUI writes both from the
    // stored answer.
    popup->btnConsent = b.MakeButton("btnConsent", panel, "pill", kGreen, kCentre, {270, 160}, {220, 110});
    // MakeButton put the face image on the button's own object, so it is fetched from there to be
    // recoloured.
    popup->imgConsent = popup->btnConsent->entity()->Get<Image>();
    popup->txtConsent = b.MakeText("txtConsent", popup->btnConsent->entity(), "On", 48, kWhite, kCentre, {0, 0},
                                   {200, 100}, true);
    b.MakeText("txtConsentNote", panel, "Off: ads are not chosen from your data", 34, kMuted, kCentre, {0, 70},
               {780, 60});

    popup->btnPrivacy = b.PillButton("btnPrivacy", panel, {0.90f, 0.92f, 0.97f, 1}, {0, -90}, {600, 120},
                                     "Privacy policy", 44, kBlue, "");
    // Goes into the close field inherited from BasePopup, since PopupSettings declares none of its
    // own.
    popup->buttonClose = b.PillButton("btnSettingsDone", panel, kGreen, {0, -270}, {600, 140}, "Done", 58, kWhite, "");
    return popup;
}

TutorialUIGroup* BuildTutorial(Builder& b, Entity* root) {
    Entity* go = b.Node("TutorialUIGroup", root, false);
    Builder::Fill(go);
    auto* tutorial = go->Add<TutorialUIGroup>();
    // Rings and hand are children of this one rectangle, so moving handTrans carries all three
    // while their own tweens only scale and turn them.
    Entity* hand = b.Node("handTrans", go);
    tutorial->handTrans = Builder::At(hand, kCentre, {0, 0}, {220, 220});
    tutorial->roundBig = b.MakeImage("roundBig", hand, "ring", {1, 1, 1, 0.85f}, kCentre, {0, 0}, {220, 220});
    tutorial->roundSmall = b.MakeImage("roundSmall", hand, "ring", kWhite, kCentre, {0, 0}, {130, 130});
    // The fingertip is the pivot: the hand hangs below the point it taps and turns about it.
    tutorial->handView = b.Icon("handView", hand, "touch_app", 180);
    // With the position left at zero, moving the pivot moves the picture: at 180 px its middle
    // ends up about 14 right of and 76 below the tapped point.
    tutorial->handView->uiRect()->pivot = {0.42f, 0.92f};
    return tutorial;
}

}  // namespace

// Sets up its canvas by hand because CanvasRoot can only make objects without a parent.
UIGroup* BuildUIGroup(Scene& scene, Entity* parent) {
    Builder b(scene);
    Entity* root = b.Node("UIGroup", parent);
    auto* canvas = root->Add<Canvas>();
    auto* scaler = root->Add<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleToReference;
    scaler->designSize = kReference;
    // The same rule as every other root canvas (CanvasRoot), so the ads' strip and the banner agree.
    scaler->screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
    auto* group = root->Add<UIGroup>();
    group->canvas = canvas;
    group->canvasScaler = scaler;

    // Back to front.
    ScreenInGame* inGame = BuildScreenInGame(b, root);

    Image* strip = b.MakeImage("bottomAds", root, "", kWhite, kBottom, {0, 0}, {0, kBannerHeight});
    // Anchored to both bottom corners, so the zero width means the full canvas width, and the
    // bottom pivot makes a change of height grow the strip upwards from the edge.
    strip->uiRect()->anchorLo = {0, 0};
    strip->uiRect()->anchorHi = {1, 0};
    strip->uiRect()->pivot = {0.5f, 0};
    group->bottomAds = strip->uiRect();

    group->textHello = b.MakeText("textHello", root, "Hello Tarn", 30, {1, 1, 1, 0.6f}, kTop, {0, -30}, {700, 50});
    group->textSaveNotice = b.MakeText("txtSaveNotice", root, kSaveNotice, 34, {1, 0.82f, 0.45f, 1}, kTop,
                                       {0, -80}, {1000, 50}, true);
    group->textSaveNotice->entity()->SetActive(false);
    group->textNoVideo = b.MakeText("txtNoVideo", root, kNoVideoNotice, 40, kWhite, kCentre, {0, -470}, {1000, 60}, true);
    group->textNoVideo->entity()->SetActive(false);

    // Both labels start empty and switched off, so a text has to be written and the object
    // switched on before anything shows.
    auto makeNumber = [&](const char* name) {
        Text* label = b.MakeText(name, root, "", 96, kWhite, kCentre, {0, 0}, {220, 130}, true);
        label->entity()->SetActive(false);
        return label;
    };
    group->numberBegin = makeNumber("numberBegin");
    group->numberEnd = makeNumber("numberEnd");
    group->crowdNumberGroup = BuildCrowdNumberGroup(scene, root);

    group->tutorialUIGroup = BuildTutorial(b, root);
    ScreenLevelWin* win = BuildScreenLevelWin(b, root);
    ScreenLevelLose* lose = BuildScreenLevelLose(b, root);
    // The popups come after the result screens so that they lie in front: ScreenLevelWin::Show can
    // open the rating popup while the win screen is up.
    group->popupRating = BuildPopupRating(b, root);
    group->popupSettings = BuildPopupSettings(b, root);

    group->eventSystem = b.Node("EventSystem", root)->Add<EventSystem>();

    // A new level drops the result screen at once; a result fades the in-game screen out.
    inGame->listHideNoEffect = {win, lose};
    // Linked here because the lists hold pointers to the other screens, which must all have been
    // built first.
    win->listHideHaveEffect = {inGame};
    lose->listHideHaveEffect = {inGame};
    group->screenInGame = inGame;
    group->screenLevelWin = win;
    group->screenLevelLose = lose;
    return group;
}

}  // namespace Tarn
