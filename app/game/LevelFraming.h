#pragma once
// Keeps the play field and the UI usable at every screen shape (16:9 to 20:9 phones, tablets,
// landscape windows). The level camera sits at a fixed distance on its rig, so on a narrow screen
// a wide level would lose its outer walls; instead its vertical field of view is chosen so the
// current level, seen from where the level-start move leaves the camera, fits between the UI's top
// and bottom bands, whose size follows the UI's scale (every root canvas matches the screen width in
// portrait and its height on shapes wider than the reference).
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class Camera;
class CanvasScaler;
class Entity;
}  // namespace engine

namespace Tarn {

class GamePlayGroup;

// Pixels kept free at the screen's edges.
struct FramingBands {
    float top = 0, bottom = 0, side = 0;
};

// The vertical field of view (degrees) at which a perspective camera at `position` looking along
// `rotation` sees every corner of `bounds` on a screen of `screen` pixels inside the bands;
// clamped to [minFov, maxFov] (maxFov too when a corner is behind the camera or the bands leave
// no room).
float FitFieldOfView(engine::Vector3 position, engine::Quaternion rotation, const engine::Bounds& bounds,
                     engine::Vector2 screen, const FramingBands& bands, float minFov = 20, float maxFov = 100);

// World bounds of what the level draws around its crowds (walls, floor, bars); crowds and their
// humans are left out. nullopt when the level draws nothing.
std::optional<engine::Bounds> LevelBounds(const engine::Entity& level);

class LevelFraming : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;        // the level camera, on this rig
    engine::Ref<engine::Camera> sameEye;       // a camera drawn from the level camera's eye (the start effect's door camera)
    GamePlayGroup* gamePlay = nullptr;         // whose levelCurrent is framed
    engine::Ref<engine::CanvasScaler> scaler;  // the UI's scaler; its scale sizes the bands
    float framedLocalZ = -6.46f;               // camera local z where the level-start move ends
    engine::Vector2 minimumExtent{11, 11};     // x and z world units framed at least, so small levels are not blown up
    // Kept free, in the UI's reference units (1080 x 1920): the title and top buttons, the bottom
    // buttons and the banner, and a margin at each side.
    float topBand = 230, bottomBand = 367, sideMargin = 36;

    void LateUpdate() override { Apply(); }
    // Sets the camera's field of view for the current screen and level.
    void Apply();
    // The bands in screen pixels for the current UI scale.
    FramingBands Bands(engine::Vector2 screen) const;

private:
    int m_LevelId = 0;
    engine::Bounds m_Bounds;
};

}  // namespace Tarn
