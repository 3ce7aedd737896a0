#pragma once
// The win celebration: small pieces (confetti quads and stars) that burst out from one point to
// their places, then fall and fade. Played by the win screen every time it is shown.
#include <vector>

#include "engine/core/Math.h"
#include "engine/tween/Tween.h"
#include "framework/BaseBehaviourAccessors.h"

namespace engine {
class Graphic;
class UiRect;
}  // namespace engine

namespace Tarn {

class ConfettiBurst : public _BaseBehaviour {
public:
    struct Piece {
        engine::UiRect* rect = nullptr;
        engine::Graphic* graphic = nullptr;
        engine::Vector2 target;  // where the burst throws it, canvas units from the anchor
        float spin = 0;          // degrees turned over the whole flight
    };
    std::vector<Piece> pieces;
    engine::Vector2 origin{0, 0};  // where every piece starts
    float burstTime = 0.6f;        // seconds out to the targets
    float fallTime = 1.4f;         // seconds falling and fading afterwards
    float fallDistance = 360;      // canvas units fallen

    // Starts again from the origin (a running burst is stopped first).
    void Play();
    void Stop() { m_Sequence.Kill(false); }

private:
    engine::Sequence m_Sequence;
};

}  // namespace Tarn
