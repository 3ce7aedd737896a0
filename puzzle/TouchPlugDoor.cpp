#include "puzzle/TouchPlugDoor.h"

// Placeholder bodies; replaced by the real behaviour.
void TouchPlugDoor::SetCanTouch() {}
void TouchPlugDoor::Update() {}
