#pragma once
// The little people: a figure of rigid parts (head, body, arms, legs) posed procedurally from the
// animator's parameters and state, so the game only sets what the model would be told.
#include <string>
#include <vector>

#include "app/desktop/SceneDraw.h"

namespace Tarn::Desktop {

// What drives one figure's pose this frame.
struct FigureState {
    enum class Motion { Idle, AltIdle, Run, Dance, Hit };
    Motion motion = Motion::Idle;
    int dance = 0;            // 0..3 for Dance
    double stateTime = 0;     // seconds since the state began (dance, hit)
    double time = 0;          // game seconds, for idles
    float runPhase = 0;       // radians along the stride, advanced by distance travelled
    float speed = 0;          // metres per second over the ground
    int seed = 0;             // per figure, so a crowd does not move in lockstep
};

// Motion from the animator's parameters: running wins over dancing, dancing over idling.
FigureState::Motion FigureMotion(bool isRunning, const std::string& state, int idleId, bool hit, int& dance);

// Appends the parts of one figure standing at `root` (feet at its origin, facing +z), the body in
// `color`, each part also drawn as a dark back-face shell for the outline.
void AddFigure(std::vector<DrawItem>& out, const engine::Mat4& root, engine::Color color, const FigureState& s);

// Parts a figure draws (body parts plus their outlines), for budgets and tests.
int FigurePartCount();

}  // namespace Tarn::Desktop

namespace engine {
class ParticleSystem;
}

namespace Tarn::Desktop {

// Appends the particles of a playing effect at `age` seconds into its play (seed: per effect).
void AddParticles(std::vector<DrawItem>& out, const engine::ParticleSystem& ps, engine::Vector3 origin, double age, int seed);

}  // namespace Tarn::Desktop
