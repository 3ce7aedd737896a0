/*
 * Turns a human's touch into a key pickup: the collider is filtered by layer, a green Human is
 * looked up on or above it, and the key's crowd goes to LevelControl::MoveKeyToLock.
 */
#include "puzzle/Key.h"

#include "engine/core/Entity.h"
#include "engine/world/Physics.h"
#include "framework/BaseBehaviourAccessors.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/Human.h"
#include "puzzle/LevelControl.h"

void Key::OnOverlapBegin(engine::Collider& other) {
    engine::Entity* go = other.entity();
    if (!go || !(layerInteractive & engine::LayerSet::Of(go->layer))) return;
    Human* human = go->Get<Human>();
    if (!human) human = go->FindUpward<Human>();
    if (!human || human->colorHuman != ColorHuman::Green) return;
    auto* gp = Tarn::_BaseBehaviour::GamePlay();
    if (!gp || !gp->levelCurrent || !parentKey) return;
    gp->levelCurrent->MoveKeyToLock(parentKey);
}
