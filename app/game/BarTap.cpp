/*
 * Finds bars of the current level by number and taps them in one of two ways, chosen by the
 * constructor: queued on scripted input, or straight to the bar's handler when m_Input is null.
 * Each call looks the level up again, so a bar number refers to the level on at that moment. The
 * expected order is Ready, Tap, then Taken.
 */
#include "app/game/BarTap.h"

#include <utility>

#include "engine/core/Runtime.h"
#include "engine/world/Camera.h"
#include "engine/core/Entity.h"
#include "engine/world/Input.h"
#include "engine/world/Physics.h"
#include "engine/world/PointerEvents.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"

namespace Tarn {

// Keeps a plain pointer to the runtime, which must outlive the tapper.
BarTapper::BarTapper(engine::Runtime& rt, const GameScene& scene, std::shared_ptr<engine::ScriptedInput> input)
    : m_Runtime(&rt), m_Scene(scene), m_Input(std::move(input)) {}

BarTapper::BarTapper(const GameScene& scene) : m_Scene(scene) {}

bool BarTapper::BoardWaits() const {
    LevelControl* level = m_Scene.gamePlay ? m_Scene.gamePlay->levelCurrent : nullptr;
    TouchPlugDoor* touch = m_Scene.touchPlug;
    return level && !level->IsEndGame() && touch && touch->isCanTouch && !level->isCrowdRun;
}

bool BarTapper::Ready() const {
    // Tap projects through the map camera without checking it, so the input path is not ready
    // without one.
    return BoardWaits() && (!m_Input || (m_Scene.mapCamera && m_Input->finished()));
}

bool BarTapper::Taken() const { return !m_Scene.touchPlug || !m_Scene.touchPlug->isCanTouch; }

int BarTapper::barCount() const {
    LevelControl* level = m_Scene.gamePlay ? m_Scene.gamePlay->levelCurrent : nullptr;
    return level ? static_cast<int>(level->plugDoors.size()) : 0;
}

std::vector<engine::Vector2> BarTapper::BarPoints(int bar) const {
    std::vector<engine::Vector2> out;
    // Passing the range check also proves that gamePlay and levelCurrent exist, because barCount
    // gives 0 without them; the next line relies on that.
    if (bar < 1 || bar > barCount() || !m_Scene.mapCamera || !m_Scene.touchPlug) return out;
    PlugDoor* door = m_Scene.gamePlay->levelCurrent->plugDoors[static_cast<std::size_t>(bar - 1)];
    if (!door || !door->beginCylinder || !door->endCylinder) return out;
    const engine::Vector3 a = door->beginCylinder->position(), b = door->endCylinder->position();
    constexpr int kSteps = 20;
    // Samples 21 points, both ends included, 5% of the bar apart; k = 5 is a quarter of the way.
    for (int k = 0; k <= kSteps; ++k) {
        engine::Vector3 s = m_Scene.mapCamera->ProjectToScreen(a + (b - a) * (static_cast<float>(k) / kSteps));
        engine::RaycastHit hit;
        engine::Ray ray = m_Scene.mapCamera->RayThroughScreen({s.x, s.y, 0});
        // A point counts only if the hit object or one of its parents is this bar, so places where
        // the ray meets another bar are left out.
        if (engine::Physics::Raycast(ray, hit, 100.0f, m_Scene.touchPlug->layerPlug) && hit.entity() &&
            hit.entity()->FindUpward<PlugDoor>() == door)
            out.push_back({s.x, s.y});
    }
    return out;
}

std::optional<bool> BarTapper::IsBarOpen(int bar) const {
    if (bar < 1 || bar > barCount()) return std::nullopt;
    PlugDoor* door = m_Scene.gamePlay->levelCurrent->plugDoors[static_cast<std::size_t>(bar - 1)];
    if (!door) return std::nullopt;
    return door->statePlug == StatePlug::Open;
}

BarTapper::Result BarTapper::Tap(int bar) {
    if (bar < 1 || bar > barCount()) return Result::NoSuchBar;
    PlugDoor* door = m_Scene.gamePlay->levelCurrent->plugDoors[static_cast<std::size_t>(bar - 1)];
    if (m_Input && door) {
        engine::Vector3 p = m_Scene.mapCamera->ProjectToScreen(door->transform().position());
        // Queued for the next frame: called in frame 120, the tap is set for 121, so the handler
        // has not run yet when Tap returns.
        m_Input->AtFrame(m_Runtime->frameCount + 1).Tap({p.x, p.y});
    } else if (!m_Input && door) {
        // The handler runs inside this call, with an event that has only its camera filled in.
        engine::PointerEventData data;
        data.camera = m_Scene.mapCamera;
        door->OnPointerDown(data);
    }
    return Result::Sent;
}

}  // namespace Tarn
