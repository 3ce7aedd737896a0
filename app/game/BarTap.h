#pragma once
// Taps bars of the current level as a player does: once the board takes input (a level on that
// has not ended, touch open, no crowd running), one tap at a time. The game's --taps, its scripts
// and the level simulator all tap through this.
#include <memory>
#include <optional>
#include <vector>

#include "app/game/GameScene.h"
#include "engine/core/Math.h"

namespace engine {
class Runtime;
class ScriptedInput;
}  // namespace engine

namespace Tarn {

class BarTapper {
public:
    // Through the input system at the bar's place on screen (the real pointer path), with taps
    // queued on `input`.
    BarTapper(engine::Runtime& rt, const GameScene& scene, std::shared_ptr<engine::ScriptedInput> input);
    // Straight to the bar's press handler: no screen, no hit test (the level simulator).
    explicit BarTapper(const GameScene& scene);

    // The board waits for the player: a level on that has not ended, touch open, no crowd running.
    bool BoardWaits() const;
    // The board waits, and the last tap queued has been delivered.
    bool Ready() const;
    // The tap was taken: input closed since.
    bool Taken() const;
    // Bars of the current level; 0 without one.
    int barCount() const;

    // Screen points along bar n (1-based) of the current level, from one end to the other, where
    // a ray from the level's camera meets that bar; empty without such a bar (or a screen).
    std::vector<engine::Vector2> BarPoints(int bar) const;
    // Whether bar n of the current level is open; nothing without such a bar.
    std::optional<bool> IsBarOpen(int bar) const;

    enum class Result { Sent, NoSuchBar };
    // Taps bar n (1-based) of the current level; callers wait for Ready first.
    Result Tap(int bar);

private:
    engine::Runtime* m_Runtime = nullptr;
    GameScene m_Scene;
    std::shared_ptr<engine::ScriptedInput> m_Input;
};

}  // namespace Tarn
