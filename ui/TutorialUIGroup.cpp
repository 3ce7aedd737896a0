/*
 * Runs the tutorial hand: two endless tween sequences pulse the rings and tap the hand, while
 * LateUpdate moves their common parent over the target every frame.
 */
#include "ui/TutorialUIGroup.h"

#include "engine/core/Entity.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "puzzle/GamePlayGroup.h"

namespace Tarn {

void TutorialUIGroup::DoAnimTutorial() {
    // Pulses started over running ones would start from mid-pulse scales and drift.
    StopAnimTutorial();
    if (roundSmall && roundBig) {
        roundSmall->transform().SetScale(engine::Vector3::One());
        roundBig->transform().SetScale(engine::Vector3::One());
        m_Rounds = engine::Tween::NewSequence();
        // The rings move together, small to 0.7 and big to 1.2 in 0.2 s, then back, so a full
        // pulse takes 0.4 s.
        m_Rounds.Append(engine::Tween::Scale(roundSmall, 0.7f, ROUND_TIME))
            .Join(engine::Tween::Scale(roundBig, 1.2f, ROUND_TIME))
            .Repeat(-1, engine::RepeatMode::Yoyo);
    }
    if (handView) {
        handView->transform().SetAngles({0, 0, 0});
        m_Hand = engine::Tween::NewSequence();
        m_Hand.Insert(HAND_DELAY, engine::Tween::RotateLocal(handView, engine::Vector3{0, 0, 7}, HAND_TIME))
            .Repeat(-1, engine::RepeatMode::Yoyo);
    }
}

void TutorialUIGroup::StopAnimTutorial() {
    m_Rounds.Kill(false);
    m_Hand.Kill(false);
}

void TutorialUIGroup::PlaceOver(engine::Transform* target) {
    // Null clears the target: Place then returns early and the hand stays where it was.
    m_Target = target ? target->entity() : nullptr;
    Place();
}

void TutorialUIGroup::LateUpdate() {
    if (m_Target) Place();
}

void TutorialUIGroup::Place() {
    GamePlayGroup* gamePlay = GamePlay();
    if (!m_Target || !handTrans || !gamePlay) return;
    gamePlay->SetPosUIToObject(&m_Target->transform(), handTrans, {0, HAND_OFFSET_UP});
}

}  // namespace Tarn
