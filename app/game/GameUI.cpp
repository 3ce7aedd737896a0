/*
 * Wraps BuildUIGroup so that callers need only a forward-declared UIGroup.
 */
#include "app/game/GameUI.h"

#include "ui/UIGroup.h"

namespace Tarn {
UIGroup* BuildGameUI(engine::Scene& scene) { return BuildUIGroup(scene); }
}  // namespace Tarn
