#include "puzzle/Key.h"

// Placeholder body; replaced by the real behaviour.
void Key::OnTriggerEnter(engine::Collider&) {}
