#pragma once
// What the browser page learns from the running game (PageHooksWeb.cpp; nothing on the desktop):
// window.tarnState() for tests and support, window.tarnLayout() with where the bars and buttons
// are on the page, the "tarn-first-draw" performance mark once the first level is on screen, and
// a sync of the page's storage after every save.
namespace engine {
class Runtime;
}

namespace Tarn {

struct GameScene;

void AttachPageHooks(engine::Runtime& rt, const GameScene& scene);

}  // namespace Tarn
