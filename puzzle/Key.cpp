/*
 * Hands the key's crowd to the current level's MoveKeyToLock when a green human enters the
 * trigger, and ignores other contacts.
 */
#include "puzzle/Key.h"

#include "engine/core/Entity.h"
#include "engine/world/Physics.h"
#include "framework/BaseBehaviourAccessors.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/Human.h"
#include "puzzle/LevelControl.h"

void Key::OnTriggerEnter(engine::Collider& other) {
    engine::Entity* go = other.entity();
    if (!go || !(layerInteractive & engine::LayerMask::Of(go->layer))) return;
    Human* human = go->GetComponent<Human>();
    // The collider may sit on a child of the human, so the parents are searched too.
    if (!human) human = go->GetComponentInParent<Human>();
    if (!human || human->colorHuman != ColorHuman::Green) return;
    auto* gp = Tarn::_BaseBehaviour::GamePlay();
    if (!gp || !gp->levelCurrent || !parentKey) return;
    gp->levelCurrent->MoveKeyToLock(parentKey);
}
