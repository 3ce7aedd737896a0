/*
 * Builds the ad canvas and the consent screen in code, then keeps the ad canvas in step with the
 * ad network. BuildAdsView creates the widgets and stores their pointers in the view; LateUpdate
 * polls the network, shows or hides the banner and the full-screen ad, and holds game input from
 * the moment an ad appears until it is gone. The close button only tells the network, and the card
 * disappears once LateUpdate finds nothing showing. The caller sets pointer, touchPlug and strip
 * afterwards; each may stay null. BuildConsentScreen passes its widgets to a ConsentController in
 * the same way.
 */
#include "app/game/AdsView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Checked.h"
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
#include "ui/UIBuilder.h"

namespace Tarn {

using namespace engine;
using namespace UiKit;

namespace {

// The banner's contents at full size, laid out for a banner kFullHeight high; a lower banner
// shrinks them so they stay inside it.
constexpr float kFullHeight = 100;
// LateUpdate multiplies these by its shrink factor, so the builder and the per-frame layout must
// keep using the same constants.
constexpr Vector2 kBadge{110, 64};
constexpr int kBadgeFont = 36, kBannerFont = 38;

}  // namespace

AdsView* BuildAdsView(Scene& scene, SimulatedAdNetwork* network) {
    Builder b(scene);
    Entity* root = b.CanvasRoot("CanvasAds", 50);
    auto* view = root->Add<AdsView>();
    view->network = network;

    // The banner: a strip at the very bottom, over the game's white strip.
    Entity* banner = b.Node("AdBanner", root, false);
    // Anchored to both bottom corners, so the width follows the canvas and the zero x offset adds
    // nothing. The height of 130 is only a starting value: LateUpdate replaces it whenever the
    // banner is visible.
    UiRect* br = Builder::RectOf(banner);
    br->anchorLo = {0, 0};
    br->anchorHi = {1, 0};
    br->pivot = {0.5f, 0};
    br->anchorPos = {0, 0};
    br->sizeOffset = {0, 130};
    auto* bg = banner->Add<Image>();
    bg->color = {0.93f, 0.95f, 1.0f, 1};
    bg->hitTarget = true;
    view->badge = b.MakeImage("AdBadge", banner, "rounded", kOrange, kCentre, {-440, 0}, kBadge)->uiRect();
    view->badgeText = b.MakeText("AdBadgeText", banner, "AD", kBadgeFont, kWhite, kCentre, {-440, 0}, kBadge, true);
    view->bannerText = b.MakeText("AdBannerText", banner, "Sim Network  -  Puzzle Garden: play free now", kBannerFont,
                                  kInk, kCentre, {60, 0}, {820, 100});
    view->banner = banner;

    // The full-screen ad: it covers everything and takes every press.
    Entity* full = b.Node("AdFullScreen", root, false);
    Builder::RectOf(full)->Stretch();
    auto* dim = full->Add<Image>();
    dim->color = kDim;
    dim->hitTarget = true;
    Image* card = b.MakeImage("AdCard", full, "rounded", kCard, kCentre, {0, 40}, {860, 1100});
    Entity* c = card->entity();
    b.MakeText("AdLabel", c, "ADVERTISEMENT", 34, kMuted, kCentre, {0, 470}, {700, 60}, true);
    view->title = b.MakeText("AdTitle", c, "", 64, kInk, kCentre, {0, 360}, {780, 100}, true);
    b.MakeImage("AdArt", c, "circle", {0.82f, 0.90f, 1.0f, 1}, kCentre, {0, 80}, {380, 380});
    b.Icon("AdArtIcon", c, "play_arrow", 240, kBlue, {0, 80});
    b.MakeImage("AdRingBack", c, "ring", {0.85f, 0.86f, 0.90f, 1}, kCentre, {0, -270}, {200, 200});
    view->progress = b.MakeImage("AdRing", c, "ring", kGreen, kCentre, {0, -270}, {200, 200});
    // The green ring lies exactly over AdRingBack; LateUpdate moves its fillLevel from 0 to 1 as
    // the ad plays.
    view->progress->type = Image::Type::Filled;
    view->progress->fillKind = Image::FillKind::Radial360;
    view->countdown = b.MakeText("AdCountdown", c, "", 72, kInk, kCentre, {0, -270}, {180, 120}, true);
    view->hint = b.MakeText("AdHint", c, "", 40, kMuted, kCentre, {0, -440}, {800, 70});
    // A child of the full-screen node, not of the card, so its position is measured from the
    // screen's centre and it sits above the card's top edge.
    view->btnCloseAd = b.MakeButton("btnCloseAd", full, "circle", {0.2f, 0.22f, 0.28f, 1}, kCentre, {400, 760}, {120, 120});
    b.Icon("Icon", view->btnCloseAd->entity(), "close", 80);
    view->fullScreen = full;
    // Hides nothing itself: the network drops the ad, and LateUpdate then hides the screen and
    // gives the input back.
    view->btnCloseAd->onClick.AddListener([view] {
        if (view->network) view->network->Close();
    });
    return view;
}

namespace {

int FontSize(int full, float k) { return std::max(8, static_cast<int>(std::lround(full * k))); }

}  // namespace

void AdsView::LateUpdate() {
    if (!network) return;
    if (banner) {
        bool visible = network->IsBannerVisible();
        // SetActive is called only when the state differs, not on every frame the banner stays up.
        if (banner->ownActive() != visible) banner->SetActive(visible);
        if (visible) {
            // The banner's own height in pixels, in this canvas's units; the strip's canvas has the
            // same scale (one rule for every root canvas), so the strip's height caps it directly.
            const Device& d = Device::Current();
            // 50 density-independent units on a phone, 90 on a tablet, where one unit is one pixel
            // at 160 dpi. A 480 dpi phone gives 3 * 50 = 150 pixels; at a canvas scale of 2 that
            // is 75 canvas units.
            float px = d.dpi() / 160.0f * (d.isTablet() ? 90.0f : 50.0f);
            const Canvas* canvas = entity()->Get<Canvas>();
            float scale = canvas ? canvas->effectiveScaleFactor() : 1.0f;
            float ref = px / scale;
            // A strip without a height is ignored, since capping to it would flatten the banner to
            // nothing.
            if (strip && strip->sizeOffset.y > 0) ref = std::min(ref, strip->sizeOffset.y);
            Builder::RectOf(banner)->sizeOffset = {0, ref};
            // Lifts the banner clear of the screen's unsafe bottom edge; the inset is divided by
            // the same scale as the height.
            Builder::RectOf(banner)->anchorPos = {0, d.safeArea().bottom / scale};
            // Contents only shrink. A height of 75 gives 0.75, so the badge becomes 82.5 by 48 and
            // its font 27; a height of 130 still gives 1.
            float k = std::min(1.0f, ref / kFullHeight);
            if (badge) badge->sizeOffset = kBadge * k;
            if (badgeText) badgeText->uiRect()->sizeOffset = kBadge * k, badgeText->fontSize = FontSize(kBadgeFont, k);
            if (bannerText) bannerText->fontSize = FontSize(kBannerFont, k);
        }
    }
    const auto& showing = network->showing();
    bool show = showing.has_value();
    if (fullScreen && fullScreen->ownActive() != show) fullScreen->SetActive(show);
    // Acts on the change only. Saving on every frame would overwrite the remembered values with
    // the disabled ones, and the game would stay without input after the ad.
    if (show != m_Blocking) {
        // The game takes no input while an ad is on screen.
        if (show) {
            if (pointer) m_PointerWas = pointer->enabled, pointer->enabled = false;
            if (touchPlug) m_DragWas = touchPlug->isDragEnabled, touchPlug->isDragEnabled = false;
        } else {
            // Puts back what was found rather than switching on, so input that was already off
            // before the ad stays off.
            if (pointer) pointer->enabled = m_PointerWas;
            if (touchPlug) touchPlug->isDragEnabled = m_DragWas;
        }
        m_Blocking = show;
    }
    // Everything below reads the shown ad, so it must stay behind this return.
    if (!show) return;
    bool rewarded = showing->format == AdFormat::Rewarded;
    double left = network->SecondsLeft();
    // Rounded up, so 4.2 seconds left reads 5 and the count does not reach 0 while time remains.
    int secs = engine::Checked<int>(std::ceil(left), 0, 86400, 0, "ad seconds left");
    if (title) title->text = rewarded ? "Rewarded video" : "Sponsored";
    if (countdown) countdown->text = left > 0 ? std::to_string(secs) : (rewarded ? "OK" : "0");
    // A 30 second ad with 7.5 left fills 1 - 0.25 = 0.75 of the ring. An ad without a duration
    // shows a full ring and avoids the division by zero.
    if (progress) progress->fillLevel = showing->duration > 0 ? static_cast<float>(1 - left / showing->duration) : 1;
    if (hint) {
        if (rewarded) hint->text = left > 0 ? "Reward in " + std::to_string(secs) + " s - closing now skips it"
                                            : "Reward earned - close the ad";
        else hint->text = left > 0 ? "The game goes on when you close the ad" : "Close the ad to go on";
    }
}

ConsentController* BuildConsentScreen(Scene& scene) {
    Builder b(scene);
    Entity* holder = b.Node("ConsentController", nullptr);
    auto* controller = holder->Add<ConsentController>();
    Entity* root = b.CanvasRoot("CanvasConsent", 100);
    // Hidden from the start. The controller sits on its own holder instead of under this root, so
    // hiding the canvas does not switch it off.
    root->SetActive(false);
    auto* dim = root->Add<Image>();
    dim->color = {0.10f, 0.13f, 0.20f, 0.96f};
    dim->hitTarget = true;
    Builder::RectOf(root);
    Image* loading = b.MakeImage("loadingObj", root, "ring", kWhite, kCentre, {0, 0}, {160, 160});
    loading->type = Image::Type::Filled;
    loading->fillKind = Image::FillKind::Radial360;
    // An open arc covering 70% of the circle, not a progress value.
    loading->fillLevel = 0.7f;

    Entity* panel = b.Node("panelConsent", root, false);
    Builder::At(panel, kCentre, {0, 0}, {900, 1000});
    auto* card = panel->Add<Image>();
    card->sprite = "rounded";
    card->color = kCard;
    b.Icon("Icon", panel, "lock", 150, kBlue, {0, 360});
    b.MakeText("Title", panel, "Your privacy", 68, kInk, kCentre, {0, 220}, {800, 100}, true);
    // One paragraph split by hand into rows 55 units apart; new wording has to be split again to
    // fit the 820 width.
    b.MakeText("Body1", panel, "We and our ad partners use data from", 40, kMuted, kCentre, {0, 110}, {820, 60});
    b.MakeText("Body2", panel, "this device to show ads that keep", 40, kMuted, kCentre, {0, 55}, {820, 60});
    b.MakeText("Body3", panel, "the game free.", 40, kMuted, kCentre, {0, 0}, {820, 60});
    Button* url = b.MakeButton("btnConsentURL", panel, "pill", {0.90f, 0.92f, 0.97f, 1}, kCentre, {0, -170}, {600, 120});
    b.MakeText("Label", url->entity(), "Privacy policy", 44, kBlue, kCentre, {0, 0}, {560, 100}, true);
    // Consent that cannot be refused is no consent: "No thanks" beside Accept, as easy to press.
    Button* decline = b.MakeButton("btnDecline", panel, "pill", {0.90f, 0.92f, 0.97f, 1}, kCentre, {-215, -340}, {380, 140});
    b.MakeText("Label", decline->entity(), "No thanks", 48, kInk, kCentre, {0, 0}, {350, 110}, true);
    // Same height and row as decline: that one spans -405 to -25 and this one 5 to 405, leaving a
    // gap of 30.
    Button* accept = b.MakeButton("btnAccept", panel, "pill", kGreen, kCentre, {205, -340}, {400, 140});
    b.MakeText("Label", accept->entity(), "Accept", 54, kWhite, kCentre, {0, 0}, {370, 110}, true);

    // No click listeners are added here; the controller gets the widgets it works with through
    // these fields.
    controller->canvasConsent = root;
    controller->loadingObj = loading->entity();
    controller->panelConsent = panel;
    controller->btnConsentURL = url;
    controller->btnAccept = accept;
    controller->btnDecline = decline;
    return controller;
}

}  // namespace Tarn
