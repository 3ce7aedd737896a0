/*
 * Gives AttachPageHooks an empty body, so callers need no platform check.
 */
#include "app/game/PageHooks.h"

namespace Tarn {

void AttachPageHooks(engine::Runtime&, const GameScene&) {}

}  // namespace Tarn
