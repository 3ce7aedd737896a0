/*
 * Waits at a point for one particular human and then completes that human's move once.
 * InitDataCheck arms the wait, and either a trigger overlap or the checks in Update lead to
 * Arrive. Arrive stops the human, runs the callback, and then either starts the win dance or
 * refreshes the level and halts the agent. If a next sensor was given, it is armed for the
 * attacked human, who is sent there. Afterwards the sensor clears itself and goes inactive, unless
 * a callback has armed it again.
 */
#include "puzzle/CheckHumanAttacked.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/nav/NavComponents.h"
#include "engine/world/Physics.h"
#include "framework/BaseBehaviourAccessors.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/Human.h"
#include "puzzle/LevelControl.h"

namespace {

// Distance in the ground plane; height is ignored, so a sensor above or below the human's origin
// still matches.
float FlatDistance(engine::Vector3 a, engine::Vector3 b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void CheckHumanAttacked::InitDataCheck(Human* attack, Human* attacked, CheckHumanAttacked* attackedNext,
                                       TypeCheckHuman typeCheck) {
    humanAttack = attack;
    humanAttacked = attacked;
    humanAttackedNext = attackedNext;
    m_TypeCheckHuman = typeCheck;
    // BeginWait derives m_Waiting from humanAttack, so the field has to be assigned first.
    BeginWait();
    entity()->SetActive(true);
}

void CheckHumanAttacked::InitDataCheck(Human* attack, CheckHumanAttacked* attackedNext, engine::Vector3 pos,
                                       TypeCheckHuman typeCheck, std::function<void()> onCompleted) {
    humanAttack = attack;
    m_TypeCheckHuman = typeCheck;
    BeginWait();
    entity()->SetActive(true);
    humanAttackedNext = attackedNext;
    transform().set_position(pos);
    m_OnCompleted = std::move(onCompleted);
}

// Restarts both timers and drops the anchor, so the first Update takes a new one. With no human to
// wait for, the sensor stays idle.
void CheckHumanAttacked::BeginWait() {
    ++m_Generation;
    m_Waiting = humanAttack != nullptr;
    m_Elapsed = 0;
    m_SinceProgress = 0;
    m_HasAnchor = false;
}

void CheckHumanAttacked::OnOverlapBegin(engine::Collider& other) {
    if (!m_Waiting || !humanAttack) return;
    engine::Entity* go = other.entity();
    if (!go || !(layerInteractive & engine::LayerSet::Of(go->layer))) return;
    // Other humans share the layer and may cross the volume; only the awaited one completes the
    // wait.
    if (go != humanAttack->entity()) return;
    Arrive(false);
}

void CheckHumanAttacked::Update() {
    if (!m_Waiting) return;
    // The awaited human was cleared meanwhile: the wait ends without running the arrival or its
    // callback.
    if (!humanAttack) {
        m_Waiting = false;
        return;
    }
    float dt = engine::Time::deltaTime();
    m_Elapsed += dt;
    const engine::Vector3 at = humanAttack->transform().position();
    const float d = FlatDistance(at, transform().position());
    // Progress is movement, not closeness: a path round a wall leads away from the point first.
    if (!m_HasAnchor || FlatDistance(at, m_Anchor) > kProgressStep) {
        m_Anchor = at;
        m_HasAnchor = true;
        m_SinceProgress = 0;
    } else {
        // The anchor stays put here, so slow steps add up against it: at 0.04 per frame the third
        // frame is 0.12 away and resets the timer. Jitter within 0.1 counts as standing still.
        m_SinceProgress += dt;
    }
    if (d <= kArriveDistance) {
        Arrive(true);
    } else if (m_SinceProgress >= kStallSeconds || m_Elapsed >= kMaxWaitSeconds) {
        engine::Log::Info("Arrival without trigger: " + entity()->name() + " " + std::to_string(d) + " from its point");
        Arrive(true);
    }
}

void CheckHumanAttacked::Arrive(bool snap) {
    if (!m_Waiting) return;
    // Cleared before anything else runs, so a nested call returns at the check above.
    m_Waiting = false;
    const int generation = m_Generation;
    // Local copies, because the callback may arm this sensor again and overwrite the fields.
    Human* attack = humanAttack;
    Human* attacked = humanAttacked;
    CheckHumanAttacked* next = humanAttackedNext;
    std::function<void()> onCompleted = std::move(m_OnCompleted);
    m_OnCompleted = nullptr;  // an undo callback must not fire again for a later encounter

    if (attack) {
        if (snap) {
            engine::Vector3 p = transform().position();
            // Takes x and z from the sensor but keeps the human's own height.
            engine::Vector3 at{p.x, attack->transform().position().y, p.z};
            if (auto* a = attack->agent()) a->Warp(at);
            else attack->transform().set_position(at);
        }
        attack->set_isRun(false);
        if (onCompleted) onCompleted();
        if (m_TypeCheckHuman == TypeCheckHuman::MoveEndDancing) {
            attack->DancingWin();
        } else {
            auto* gp = Tarn::_BaseBehaviour::GamePlay();
            if (gp && gp->levelCurrent) {
                gp->levelCurrent->ResetColorHuman();
                gp->levelCurrent->CheckActiveTouch();
            }
            if (auto* a = attack->agent()) a->SetHalted(true);
            if (next) {
                next->entity()->SetActive(true);
                // Armed without a further sensor, so the chain ends at next.
                next->InitDataCheck(attacked, nullptr, nullptr, TypeCheckHuman::MoveEnd);
                if (attacked) attacked->SetDesPoint(next->transform().position());
            }
            // Hidden only after next has been armed and the attacked human sent on.
            if (attack->stateAttack == StateAttack::WaitingDie) attack->entity()->SetActive(false);
        }
    }

    if (generation != m_Generation) return;  // re-initialised by a callback: keep the new wait
    humanAttack = nullptr;
    humanAttacked = nullptr;
    humanAttackedNext = nullptr;
    entity()->SetActive(false);
}
