#pragma once
#include "framework/BaseBehaviour.h"
#include "puzzle/PuzzleTypes.h"

class Crowd;

// A key; a green human touching an on-path key takes it to the first locked plug door.
class Key : public BaseBehaviour {
public:
    int layerInteractive = 1 << PuzzleLayers::kHuman;  // layers of human colliders
    Crowd* parentKey = nullptr;
    TypeKey typeKey = TypeKey::InRoad;

    void OnOverlapBegin(engine::Collider& other) override;
};
