/*
 * Shows or hides an object, either at once or through a fade on its FadeGroup. The static
 * DoShowHide picks the object's effect for the wanted direction, and the member version plays it.
 * SetUpEffect stops earlier effects and names the new sequence, and that name is how StopEffects
 * finds it later. A fade-out switches the object off only when its sequence completes.
 */
#include "ui/EffectUI.h"

#include <vector>

#include "engine/core/Entity.h"
#include "engine/ui/Canvas.h"

namespace Tarn {

const char* EffectUI::ActionName(ActionType action) { return action == ActionType::SHOW ? "SHOW" : "HIDE"; }

std::string EffectUI::EffectID(ActionType action, const engine::Entity* object) {
    return std::string("EffectUI_") + ActionName(action) + std::to_string(object ? object->ObjectId() : 0);
}

std::string EffectUI::EffectID() const { return EffectID(action, entity()); }

void EffectUI::StopEffects(const engine::Entity* object) {
    if (!object) return;
    // Both directions are stopped, since the effect still running may be the opposite of the one
    // about to start.
    engine::Tween::KillById(EffectID(ActionType::SHOW, object), false);
    engine::Tween::KillById(EffectID(ActionType::HIDE, object), false);
}

void EffectUI::DoShowHide(engine::Entity* object, bool isShow) {
    if (!object) return;
    const ActionType wanted = isShow ? ActionType::SHOW : ActionType::HIDE;
    std::vector<EffectUI*> effects;
    object->GetAll<EffectUI>(effects);
    EffectUI* chosen = nullptr;
    for (EffectUI* e : effects)
        if (e->action == wanted) chosen = e;
    if (chosen) {
        chosen->DoShowHide(isShow);
        return;
    }
    // A fade-out left running would switch the object off again after it had been shown here.
    StopEffects(object);
    object->SetActive(isShow);
}

void EffectUI::DoShowHide(bool isShow) {
    engine::Entity* object = entity();
    // Hiding what is already off must not switch it on for a fade-out nobody asked to see.
    if (!isShow && !object->ownActive()) {
        StopEffects(object);
        return;
    }
    if (effect == EffectType::INSTANTLY) {
        StopEffects(object);
        object->SetActive(isShow);
        return;
    }
    engine::Sequence sequence = SetUpEffect();
    // GroupCanvasFade comes first because it adds the FadeGroup if there is none. The flag is set
    // for shows too: a hide stopped half way never reached the step that turns blocksRaycasts back
    // on.
    if (effect == EffectType::GROUP_CANVAS_FADE) {
        sequence.Append(isShow ? GroupCanvasFade(0, 1, time, ease) : GroupCanvasFade(1, 0, time, ease));
        // A screen on its way out takes no more presses.
        if (auto* group = object->Get<engine::FadeGroup>()) group->blocksRaycasts = isShow;
    }
    if (!isShow) {
        engine::Ref<engine::Entity> ref(object);
        sequence.OnComplete([ref] {
            if (!ref) return;
            ref->SetActive(false);
            // Back to opaque and clickable, so switching it on later at once shows it.
            if (auto* group = ref->Get<engine::FadeGroup>()) {
                group->alpha = 1;
                group->blocksRaycasts = true;
            }
        });
    }
}

engine::Sequence EffectUI::SetUpEffect() {
    StopEffects(entity());
    // A fade-in needs the object active from its first frame, not at its end.
    if (!entity()->ownActive()) entity()->SetActive(true);
    engine::Sequence sequence = engine::Tween::NewSequence();
    sequence.SetId(EffectID()).SetTarget(entity());
    return sequence;
}

engine::Tween EffectUI::GroupCanvasFade(float from, float to, float duration, engine::Ease easing) {
    auto* group = entity()->Get<engine::FadeGroup>();
    if (!group) group = entity()->Add<engine::FadeGroup>();
    // Set at once, so the object does not appear at its old opacity before the tween's first step.
    group->alpha = from;
    return engine::Tween::To(group, group->alpha, to, duration).Easing(easing);
}

}  // namespace Tarn
