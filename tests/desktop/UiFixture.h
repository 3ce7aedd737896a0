#pragma once
// A small UI built in its own file: engine/ui's Image (a graphic) and engine/platform's Image
// (pixels) share a name, so one file cannot include both.
namespace engine {
class Scene;
}

namespace desktop_test {

// A root canvas at 1:1 scale: a red panel over the top-left quarter and a white "Level 1" label
// centred in a strip along the bottom edge (100 px high); everything else is left empty.
void BuildUiFixture(engine::Scene& scene);

}  // namespace desktop_test
