#pragma once
// The arrival sensor: a trigger volume at the point a running human must reach.
#include <functional>

#include "engine/core/Math.h"
#include "framework/BaseBehaviour.h"
#include "puzzle/PuzzleTypes.h"

class Human;

class CheckHumanAttacked : public BaseBehaviour {
public:
    Human* humanAttack = nullptr;
    Human* humanAttacked = nullptr;
    int layerInteractive = 1 << PuzzleLayers::kHuman;
    CheckHumanAttacked* humanAttackedNext = nullptr;
    std::function<void()> m_OnCompleted;
    TypeCheckHuman typeCheckHuman() const { return m_TypeCheckHuman; }

    void InitDataCheck(Human* humanAttack, Human* humanAttacked, CheckHumanAttacked* humanAttackedNext,
                       TypeCheckHuman typeCheck);
    void InitDataCheck(Human* humanAttack, CheckHumanAttacked* humanAttackedNext, engine::Vector3 pos,
                       TypeCheckHuman typeCheck, std::function<void()> onCompleted);

    void OnOverlapBegin(engine::Collider& other) override;
    // Fallback for a trigger that never comes (the human was jostled off the point, or stopped
    // short): completes the arrival when the human is within kArriveDistance, has made no
    // progress (moved less than kProgressStep) for kStallSeconds, or kMaxWaitSeconds have passed
    // (game time).
    void Update() override;

    // True from InitDataCheck until the arrival was handled.
    bool isWaiting() const { return m_Waiting; }

    static constexpr float kArriveDistance = 0.12f;
    static constexpr float kStallSeconds = 1.5f;
    static constexpr float kProgressStep = 0.1f;
    static constexpr float kMaxWaitSeconds = 10.0f;

private:
    void BeginWait();
    // Runs the arrival once; snap puts the human onto the sensor first (fallback paths).
    void Arrive(bool snap);

    TypeCheckHuman m_TypeCheckHuman = TypeCheckHuman::MoveEnd;
    bool m_Waiting = false;
    int m_Generation = 0;  // bumped by every InitDataCheck, so a re-init from a callback survives
    float m_Elapsed = 0;
    float m_SinceProgress = 0;
    engine::Vector3 m_Anchor;  // where the human was when it last made progress
    bool m_HasAnchor = false;
};
