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

    void OnTriggerEnter(engine::Collider& other) override;

private:
    TypeCheckHuman m_TypeCheckHuman = TypeCheckHuman::MoveEnd;
};
