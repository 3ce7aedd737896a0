#include "app/game/AdsView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/PointerEvents.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/ServicesController.h"
#include "services/ads/ConsentController.h"

namespace Tarn {

namespace {

using namespace engine;

constexpr int kUiLayer = 5;
constexpr Vector2 kReference{1080, 1920};
constexpr Vector2 kCentre{0.5f, 0.5f};
constexpr Color kDim{0.04f, 0.05f, 0.08f, 0.92f};
constexpr Color kCard{0.97f, 0.97f, 0.99f, 1};
constexpr Color kInk{0.15f, 0.17f, 0.22f, 1};
constexpr Color kMuted{0.45f, 0.48f, 0.55f, 1};
constexpr Color kGreen{0.22f, 0.74f, 0.36f, 1};
constexpr Color kBlue{0.25f, 0.55f, 0.95f, 1};
constexpr Color kOrange{0.98f, 0.60f, 0.13f, 1};
constexpr Color kWhite{1, 1, 1, 1};

Entity* Node(Scene& scene, const std::string& name, Entity* parent, bool active = true) {
    Entity* go = active ? scene.CreateObject(name, parent) : scene.CreateInactive(name, parent);
    go->layer = kUiLayer;
    return go;
}

UiRect* Rect(Entity* go) {
    auto* r = go->Get<UiRect>();
    return r ? r : go->Add<UiRect>();
}

UiRect* At(Entity* go, Vector2 anchor, Vector2 pos, Vector2 size) {
    UiRect* r = Rect(go);
    r->anchorLo = r->anchorHi = anchor;
    r->pivot = kCentre;
    r->anchorPos = pos;
    r->sizeOffset = size;
    return r;
}

Image* MakeImage(Scene& scene, const std::string& name, Entity* parent, const std::string& sprite, Color color,
                 Vector2 pos, Vector2 size, bool raycast = false) {
    Entity* go = Node(scene, name, parent);
    At(go, kCentre, pos, size);
    auto* image = go->Add<Image>();
    image->sprite = sprite;
    image->color = color;
    image->hitTarget = raycast;
    return image;
}

Text* MakeText(Scene& scene, const std::string& name, Entity* parent, const std::string& text, int size, Color color,
               Vector2 pos, Vector2 box, bool bold = false) {
    Entity* go = Node(scene, name, parent);
    At(go, kCentre, pos, box);
    auto* label = go->Add<Text>();
    label->text = text;
    label->fontSize = size;
    label->color = color;
    label->fontStyle = bold ? FontStyle::Bold : FontStyle::Normal;
    label->alignment = TextAlign::Centre;
    label->hitTarget = false;
    return label;
}

Button* MakeButton(Scene& scene, const std::string& name, Entity* parent, const std::string& sprite, Color color,
                   Vector2 pos, Vector2 size) {
    Image* face = MakeImage(scene, name, parent, sprite, color, pos, size, true);
    return face->entity()->Add<Button>();
}

Entity* CanvasRoot(Scene& scene, const std::string& name, int order) {
    Entity* root = Node(scene, name, nullptr);
    auto* canvas = root->Add<Canvas>();
    canvas->drawOrder = order;
    auto* scaler = root->Add<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleToReference;
    scaler->designSize = kReference;
    scaler->widthHeightBlend = 0;
    return root;
}

}  // namespace

AdsView* BuildAdsView(Scene& scene, SimulatedAdNetwork* network) {
    Entity* root = CanvasRoot(scene, "CanvasAds", 50);
    auto* view = root->Add<AdsView>();
    view->network = network;

    // The banner: a strip at the very bottom, over the game's white strip.
    Entity* banner = Node(scene, "AdBanner", root, false);
    UiRect* br = Rect(banner);
    br->anchorLo = {0, 0};
    br->anchorHi = {1, 0};
    br->pivot = {0.5f, 0};
    br->anchorPos = {0, 0};
    br->sizeOffset = {0, 130};
    auto* bg = banner->Add<Image>();
    bg->color = {0.93f, 0.95f, 1.0f, 1};
    bg->hitTarget = true;
    MakeImage(scene, "AdBadge", banner, "rounded", kOrange, {-440, 0}, {110, 64});
    MakeText(scene, "AdBadgeText", banner, "AD", 36, kWhite, {-440, 0}, {110, 64}, true);
    MakeText(scene, "AdBannerText", banner, "Sim Network  -  Puzzle Garden: play free now", 38, kInk, {60, 0},
             {820, 100});
    view->banner = banner;

    // The full-screen ad: it covers everything and takes every press.
    Entity* full = Node(scene, "AdFullScreen", root, false);
    Rect(full)->Stretch();
    auto* dim = full->Add<Image>();
    dim->color = kDim;
    dim->hitTarget = true;
    Image* card = MakeImage(scene, "AdCard", full, "rounded", kCard, {0, 40}, {860, 1100});
    Entity* c = card->entity();
    MakeText(scene, "AdLabel", c, "ADVERTISEMENT", 34, kMuted, {0, 470}, {700, 60}, true);
    view->title = MakeText(scene, "AdTitle", c, "", 64, kInk, {0, 360}, {780, 100}, true);
    MakeImage(scene, "AdArt", c, "circle", {0.82f, 0.90f, 1.0f, 1}, {0, 80}, {380, 380});
    MakeImage(scene, "AdArtIcon", c, "icon:play_arrow", kBlue, {0, 80}, {240, 240});
    MakeImage(scene, "AdRingBack", c, "ring", {0.85f, 0.86f, 0.90f, 1}, {0, -270}, {200, 200});
    view->progress = MakeImage(scene, "AdRing", c, "ring", kGreen, {0, -270}, {200, 200});
    view->progress->type = Image::Type::Filled;
    view->progress->fillKind = Image::FillKind::Radial360;
    view->countdown = MakeText(scene, "AdCountdown", c, "", 72, kInk, {0, -270}, {180, 120}, true);
    view->hint = MakeText(scene, "AdHint", c, "", 40, kMuted, {0, -440}, {800, 70});
    view->btnCloseAd = MakeButton(scene, "btnCloseAd", full, "circle", {0.2f, 0.22f, 0.28f, 1}, {400, 760}, {120, 120});
    MakeImage(scene, "Icon", view->btnCloseAd->entity(), "icon:close", kWhite, {0, 0}, {80, 80});
    view->fullScreen = full;
    view->btnCloseAd->onClick.AddListener([view] {
        if (view->network) view->network->Close();
    });
    return view;
}

void AdsView::LateUpdate() {
    if (!network) return;
    if (banner) {
        bool visible = network->IsBannerVisible();
        if (banner->ownActive() != visible) banner->SetActive(visible);
        if (visible) {
            // The banner's own height, in the interface's reference pixels.
            const Device& d = Device::Current();
            float px = d.dpi() / 160.0f * (d.isTablet() ? 90.0f : 50.0f);
            float ref = d.screenHeight() > 0 ? px * kReference.y / d.screenHeight() : px;
            if (strip && strip->sizeOffset.y > 0) ref = std::min(ref, strip->sizeOffset.y);
            Rect(banner)->sizeOffset = {0, ref};
            float inset = d.screenHeight() > 0 ? d.safeArea().bottom * kReference.y / d.screenHeight() : 0.0f;
            Rect(banner)->anchorPos = {0, inset};
        }
    }
    const auto& showing = network->showing();
    bool show = showing.has_value();
    if (fullScreen && fullScreen->ownActive() != show) fullScreen->SetActive(show);
    if (show != m_Blocking) {
        // The game takes no input while an ad is on screen.
        if (show) {
            if (pointer) m_PointerWas = pointer->enabled, pointer->enabled = false;
            if (touchPlug) m_DragWas = touchPlug->isDragEnabled, touchPlug->isDragEnabled = false;
        } else {
            if (pointer) pointer->enabled = m_PointerWas;
            if (touchPlug) touchPlug->isDragEnabled = m_DragWas;
        }
        m_Blocking = show;
    }
    if (!show) return;
    bool rewarded = showing->format == AdFormat::Rewarded;
    double left = network->SecondsLeft();
    int secs = static_cast<int>(std::ceil(left));
    if (title) title->text = rewarded ? "Rewarded video" : "Sponsored";
    if (countdown) countdown->text = left > 0 ? std::to_string(secs) : (rewarded ? "OK" : "0");
    if (progress) progress->fillLevel = showing->duration > 0 ? static_cast<float>(1 - left / showing->duration) : 1;
    if (hint) {
        if (rewarded) hint->text = left > 0 ? "Reward in " + std::to_string(secs) + " s - closing now skips it"
                                            : "Reward earned - close the ad";
        else hint->text = left > 0 ? "The game goes on when you close the ad" : "Close the ad to go on";
    }
}

ConsentController* BuildConsentScreen(Scene& scene) {
    Entity* holder = Node(scene, "ConsentController", nullptr);
    auto* controller = holder->Add<ConsentController>();
    Entity* root = CanvasRoot(scene, "CanvasConsent", 100);
    root->SetActive(false);
    auto* dim = root->Add<Image>();
    dim->color = {0.10f, 0.13f, 0.20f, 0.96f};
    dim->hitTarget = true;
    Rect(root);
    Image* loading = MakeImage(scene, "loadingObj", root, "ring", kWhite, {0, 0}, {160, 160});
    loading->type = Image::Type::Filled;
    loading->fillKind = Image::FillKind::Radial360;
    loading->fillLevel = 0.7f;

    Entity* panel = Node(scene, "panelConsent", root, false);
    At(panel, kCentre, {0, 0}, {900, 1000});
    auto* card = panel->Add<Image>();
    card->sprite = "rounded";
    card->color = kCard;
    MakeImage(scene, "Icon", panel, "icon:lock", kBlue, {0, 360}, {150, 150});
    MakeText(scene, "Title", panel, "Your privacy", 68, kInk, {0, 220}, {800, 100}, true);
    MakeText(scene, "Body1", panel, "We and our ad partners use data from", 40, kMuted, {0, 110}, {820, 60});
    MakeText(scene, "Body2", panel, "this device to show ads that keep", 40, kMuted, {0, 55}, {820, 60});
    MakeText(scene, "Body3", panel, "the game free.", 40, kMuted, {0, 0}, {820, 60});
    Button* url = MakeButton(scene, "btnConsentURL", panel, "pill", {0.90f, 0.92f, 0.97f, 1}, {0, -170}, {600, 120});
    MakeText(scene, "Label", url->entity(), "Privacy policy", 44, kBlue, {0, 0}, {560, 100}, true);
    Button* accept = MakeButton(scene, "btnAccept", panel, "pill", kGreen, {0, -340}, {600, 140});
    MakeText(scene, "Label", accept->entity(), "Accept", 54, kWhite, {0, 0}, {560, 110}, true);

    controller->canvasConsent = root;
    controller->loadingObj = loading->entity();
    controller->panelConsent = panel;
    controller->btnConsentURL = url;
    controller->btnAccept = accept;
    return controller;
}

}  // namespace Tarn
