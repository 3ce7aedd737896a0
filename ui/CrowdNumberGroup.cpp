/*
 * Shows crowd sizes in two ways, both made by copying hidden templates. DoStartEffect rebuilds the
 * labels and bubbles, pulses the backdrop, then switches the group off and calls back; it does not
 * switch the group on itself, so that is left to the caller. ShowMessageBubbles later switches the
 * group on again and uses the two bubbles left over from that step. The copies are held as Refs
 * that are tested before use, because their objects can be destroyed while a list or callback
 * still points at them.
 */
#include "ui/CrowdNumberGroup.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "framework/Game.h"
#include "puzzle/Crowd.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "ui/UIBuilder.h"

namespace Tarn {

namespace {

// Holds the part that images and texts share, so both branches of the tree copy treat colour,
// touch and enabled state alike.
void CopyGraphic(const engine::Graphic& from, engine::Graphic& to) {
    to.color = from.color;
    to.hitTarget = from.hitTarget;
    to.set_enabled(from.enabled());
}

// Copies a UI object (rectangle, transform pose, image, text, canvas) and its children under
// parent. The copy keeps the source's own active flag.
engine::Entity* CopyUiTree(engine::Scene& scene, const engine::Entity& from, engine::Entity* parent) {
    // Created inactive and switched on only at the end, once its components and children are in
    // place, so a half-built copy is never active.
    engine::Entity* to = scene.CreateInactive(from.name(), parent);
    to->layer = from.layer;
    to->tag = from.tag;
    to->transform().SetRot(from.transform().rot());
    to->transform().SetScale(from.transform().scale());
    if (auto* r = from.Get<engine::UiRect>()) {
        auto* c = to->Add<engine::UiRect>();
        c->anchorLo = r->anchorLo;
        c->anchorHi = r->anchorHi;
        c->pivot = r->pivot;
        c->anchorPos = r->anchorPos;
        c->sizeOffset = r->sizeOffset;
    }
    if (auto* canvas = from.Get<engine::Canvas>()) {
        auto* c = to->Add<engine::Canvas>();
        c->drawOrder = canvas->drawOrder;
        c->overrideSorting = canvas->overrideSorting;
        c->scaleFactor = canvas->scaleFactor;
    }
    if (auto* image = from.Get<engine::Image>()) {
        auto* c = to->Add<engine::Image>();
        CopyGraphic(*image, *c);
        c->sprite = image->sprite;
        c->type = image->type;
        c->fillKind = image->fillKind;
        c->fillLevel = image->fillLevel;
        c->fillOrigin = image->fillOrigin;
        c->preserveAspect = image->preserveAspect;
    }
    if (auto* text = from.Get<engine::Text>()) {
        auto* c = to->Add<engine::Text>();
        CopyGraphic(*text, *c);
        c->text = text->text;
        c->font = text->font;
        c->fontSize = text->fontSize;
        c->fontStyle = text->fontStyle;
        c->alignment = text->alignment;
        c->richText = text->richText;
        c->lineSpacing = text->lineSpacing;
    }
    // Children are copied in their original order. Counterpart depends on this, since it finds an
    // object in the copy by its child indices alone.
    for (const auto& child : from.children()) CopyUiTree(scene, *child, to);
    if (from.ownActive()) to->SetActive(true);
    return to;
}

// The object at the same place below copyRoot as `node` is below sourceRoot.
engine::Entity* Counterpart(const engine::Entity* sourceRoot, const engine::Entity* node, engine::Entity* copyRoot) {
    // Walks up from node collecting child indices, then follows them down from copyRoot. The
    // second child of the first child gives {0, 1}. If node is sourceRoot itself, the path is
    // empty and copyRoot is returned.
    std::vector<int> path;
    for (const engine::Entity* e = node; e && e != sourceRoot; e = e->parent()) {
        if (!e->parent()) return nullptr;  // not below sourceRoot
        // The walk goes upwards, so each index is put in front to make the path read from the root
        // down.
        path.insert(path.begin(), e->transform().IndexInParent());
    }
    engine::Entity* e = copyRoot;
    for (int i : path) {
        if (i >= e->transform().childCount()) return nullptr;
        e = e->transform().GetChild(i)->entity();
    }
    return e;
}

MessageBubble* CopyBubble(engine::Scene& scene, const MessageBubble& bubbleTemplate, engine::Entity* parent) {
    const engine::Entity& source = *bubbleTemplate.entity();
    engine::Entity* copy = CopyUiTree(scene, source, parent);
    // CopyUiTree copies only the UI components, so the MessageBubble is added here and its
    // pointers are set to the copy's own text and canvas. Pointers taken from the template would
    // make both bubbles write into the template's text.
    auto* bubble = copy->Add<MessageBubble>();
    if (bubbleTemplate.txtMes)
        if (engine::Entity* text = Counterpart(&source, bubbleTemplate.txtMes->entity(), copy))
            bubble->txtMes = text->Get<engine::Text>();
    bubble->canvasMessage = copy->Get<engine::Canvas>();
    copy->SetActive(false);
    return bubble;
}

engine::Scene& SceneOf(const engine::Component& c) {
    // Falls back to the runtime's current scene when the component's object belongs to none.
    return c.entity()->scene() ? *c.entity()->scene() : engine::Runtime::Get().scene();
}

}  // namespace

void CrowdNumberGroup::DoStartEffect(std::function<void()> onCompleted) {
    CreateNumber();
    // Clearing the old level's labels also clears the bubbles; the encounters of this level still
    // need theirs.
    CreateMesageBubble();

    // Drops a running effect without completing it, so the onCompleted given to that earlier call
    // is not run.
    m_StartEffect.Kill(false);
    // The group is held as a Ref because it may be gone when the tween ends; onCompleted is
    // outside that test and still runs.
    auto finish = [self = engine::Ref<CrowdNumberGroup>(this), onCompleted = std::move(onCompleted)] {
        if (self) {
            if (self->Game()->isMessageBubble)
                for (auto& bubble : self->listMessageBubble)
                    if (bubble) bubble->entity()->SetActive(false);
            // The labels belong to the effect; the group comes back on for the bubbles.
            for (auto& label : self->listTxtNum)
                if (label) label->entity()->SetActive(false);
            self->entity()->SetActive(false);
        }
        if (onCompleted) onCompleted();
    };
    // 0.5 s times 4 passes gives 2 s. Without a backdrop a plain wait of the same length keeps the
    // callback's timing.
    const float total = kBackdropFadeSeconds * kBackdropPasses;
    if (!background) {
        m_StartEffect = engine::Tween::NewSequence().ThenWait(total).SetTarget(this).OnComplete(finish);
        return;
    }
    // Always from clear, so an effect restarted half way still pulses the same.
    background->color.a = 0;
    background->hitTarget = true;
    engine::Image* image = background;
    // Yoyo reverses every other pass, so alpha goes 0, 0.7, 0, 0.7, 0. The number of passes has to
    // stay even: an odd one would end at 0.7 and leave the screen dark when the bubbles bring the
    // group back.
    m_StartEffect = engine::Tween::Fade(
                        image, [image] { return image->color.a; }, [image](float a) { image->color.a = a; },
                        kBackdropAlpha, kBackdropFadeSeconds)
                        .Repeat(kBackdropPasses, engine::RepeatMode::Yoyo)
                        .OnComplete(finish);
}

void CrowdNumberGroup::CreateNumber() {
    // Runs before the checks, so the old labels go even when there is no current level. It also
    // removes the bubbles while the variant is on, so a caller that needs them must call
    // CreateMesageBubble afterwards.
    ClearNumber();
    GamePlayGroup* gamePlay = GamePlay();
    if (!txtSample || !gamePlay || !gamePlay->levelCurrent) return;
    engine::Scene& scene = SceneOf(*this);
    engine::Entity* parent = txtSample->entity()->parent();
    for (Crowd* crowd : gamePlay->levelCurrent->crowds) {
        if (!crowd) continue;
        engine::Entity* copy = CopyUiTree(scene, *txtSample->entity(), parent);
        auto* label = copy->Get<engine::Text>();
        label->text = std::to_string(crowd->listHuman.size());
        gamePlay->SetPosNumberCrowd(&crowd->transform(), label->uiRect());
        // Grey crowds are labelled red: at the start both are the player's opponents.
        label->color = crowd->colorHumanGroup == ColorHuman::Green ? engine::Color{0, 1, 0, 1}
                                                                   : engine::Color{1, 0, 0, 1};
        // The copy takes over the template's active flag, and ClearNumber has just switched the
        // template off, so the label must be switched on here.
        copy->SetActive(true);
        listTxtNum.emplace_back(label);
    }
}

void CrowdNumberGroup::ClearNumber() {
    engine::Scene& scene = SceneOf(*this);
    if (txtSample) txtSample->entity()->SetActive(false);
    for (auto& label : listTxtNum) {
        if (!label) continue;
        // Switched off first, so the label disappears at once whenever Destroy actually frees it.
        label->entity()->SetActive(false);
        scene.Destroy(label->entity());
    }
    listTxtNum.clear();
    // With the variant off, the bubble list is left untouched.
    if (!Game()->isMessageBubble) return;
    for (auto& bubble : listMessageBubble) {
        if (!bubble) continue;
        bubble->entity()->SetActive(false);
        scene.Destroy(bubble->entity());
    }
    listMessageBubble.clear();
}

void CrowdNumberGroup::CreateMesageBubble() {
    // Bubbles already in the list are kept, so repeated calls do not add more.
    if (!listMessageBubble.empty() || !Game()->isMessageBubble || !messageBubble) return;
    engine::Scene& scene = SceneOf(*this);
    for (int i = 0; i < 2; ++i) listMessageBubble.emplace_back(CopyBubble(scene, *messageBubble, entity()));
}

bool CrowdNumberGroup::ShowMessageBubbles(const InfoCrowd& begin, const InfoCrowd& end, std::function<void()> done) {
    // Returns before anything has changed or done has been moved from, so on false the caller has
    // to carry on by itself.
    if (listMessageBubble.size() < 2 || !listMessageBubble[0] || !listMessageBubble[1]) return false;
    // The start effect ends by switching the group off, and the bubbles are its children, so they
    // could not be seen without this.
    entity()->SetActive(true);
    // The backdrop (clear by now) holds touches off the screen while the bubbles grow.
    if (background) background->hitTarget = true;
    engine::Ref<MessageBubble> first = listMessageBubble[0], second = listMessageBubble[1];
    // Both bubbles grow for the same time, so only the second carries the callback; the first gets
    // an empty one.
    first->ShowMessage(std::to_string(begin.number), begin.colorCrowd, begin.positionShow, {});
    second->ShowMessage(std::to_string(end.number), end.colorCrowd, end.positionShow,
                        [self = engine::Ref<CrowdNumberGroup>(this), first, second, done = std::move(done)] {
                            // Runs while both bubbles are still up. The Refs are tested after it
                            // because done may destroy the bubbles or the group.
                            if (done) done();
                            if (first) first->Hiden();
                            if (second) second->Hiden();
                            if (self && self->background) self->background->hitTarget = false;
                        });
    return true;
}

CrowdNumberGroup* BuildCrowdNumberGroup(engine::Scene& scene, engine::Entity* uiRoot) {
    using namespace engine;
    UiKit::Builder b(scene);
    Entity* root = b.Node("CrowdNumberGroup", uiRoot);
    root->Add<UiRect>()->Stretch();
    auto* group = root->Add<CrowdNumberGroup>();

    // Made as the first child, so the labels and bubbles, which are later siblings, are drawn over
    // it.
    Entity* backdrop = b.Node("Background", root);
    backdrop->Add<UiRect>()->Stretch();
    auto* image = backdrop->Add<Image>();
    image->color = {0, 0, 0, 0};
    image->hitTarget = true;
    group->background = image;

    Entity* sample = b.Node("txtSample", root);
    sample->Add<UiRect>()->sizeOffset = {220, 130};
    auto* sampleText = sample->Add<Text>();
    sampleText->fontSize = 96;
    sampleText->fontStyle = FontStyle::Bold;
    sampleText->alignment = TextAlign::Centre;
    sampleText->hitTarget = false;
    sample->SetActive(false);
    group->txtSample = sampleText;

    // The bubble's tail tip is its pivot, so it stands on the crowd and grows out of it.
    Entity* bubbleGo = b.Node("MessageBubble", root);
    auto* bubbleRect = bubbleGo->Add<UiRect>();
    bubbleRect->sizeOffset = {230, 180};
    bubbleRect->pivot = {0.5f, 0.0f};
    auto* bubbleImage = bubbleGo->Add<Image>();
    bubbleImage->sprite = "bubble";
    bubbleImage->color = Color::White();
    bubbleImage->hitTarget = false;
    // Must sit on the same object as the MessageBubble, because CopyBubble looks for the canvas on
    // the root of the copy.
    auto* bubbleCanvas = bubbleGo->Add<Canvas>();
    auto* bubble = bubbleGo->Add<MessageBubble>();
    bubble->canvasMessage = bubbleCanvas;

    Entity* mesGo = b.Node("txtMes", bubbleGo);
    mesGo->Add<UiRect>()->Stretch(10, 40, 10, 10);  // above the tail
    auto* mes = mesGo->Add<Text>();
    mes->fontSize = 100;
    mes->fontStyle = FontStyle::Bold;
    mes->alignment = TextAlign::Centre;
    mes->hitTarget = false;
    bubble->txtMes = mes;
    bubbleGo->SetActive(false);
    group->messageBubble = bubble;

    root->SetActive(false);
    return group;
}

}  // namespace Tarn
