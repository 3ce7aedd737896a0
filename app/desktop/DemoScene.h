#pragma once
// A stand-in level for the front end until the game registers its own scene: a walled floor with
// two yellow bars, crowds of green, red and grey figures, a tilted portrait camera and a
// "Level 1" title.
namespace engine {
class Runtime;
}

namespace Tarn::Desktop {

void BuildDemoScene(engine::Runtime& rt);

}  // namespace Tarn::Desktop
