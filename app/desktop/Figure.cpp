/*
 * Turns animation state into lists of draw items: figures built from capsules and spheres, and the
 * particles of an effect. FigureMotion chooses a motion, PoseOf turns motion and time into joint
 * angles, and AddFigure chains those angles into matrices from the root through hips and torso to
 * the limbs and head. AddParticles works out each particle directly from the effect's age and a
 * seed. Nothing is simulated from frame to frame, so the same input gives the same picture. Items
 * hold pointers to the shared primitive meshes, which must outlive the list.
 */
#include "app/desktop/Figure.h"

#include <algorithm>
#include <cmath>

#include "app/desktop/Meshes.h"

namespace Tarn::Desktop {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Quaternion;
using engine::Vector3;

constexpr float kPi = 3.14159265f;

// Joint angles in degrees; pitch is about x (positive swings a limb forward), roll about z
// (positive lifts an arm away from the body).
struct Pose {
    // bob and sway are not angles but offsets of the hips, up and sideways, in the figure's own
    // units.
    float bob = 0, sway = 0, lean = 0, yaw = 0, bodyRoll = 0;
    float legL = 0, legR = 0, legSpreadL = 0, legSpreadR = 0;
    float armL = 0, armR = 0, raiseL = 8, raiseR = 8;
    float headYaw = 0, headPitch = 0;
};

// hz is in cycles a second, phase in radians; the result stays within -1..1.
float Wave(double t, float hz, float phase = 0) { return std::sin(static_cast<float>(t) * hz * 2 * kPi + phase); }

Pose PoseOf(const FigureState& s) {
    Pose p;
    // Shifts the waves by seed so that a crowd does not move in step: seed 10 gives 3.7 radians.
    // Seeds 97 apart share an offset.
    float off = static_cast<float>(s.seed % 97) * 0.37f;
    using M = FigureState::Motion;
    switch (s.motion) {
        case M::Idle: {
            float b = Wave(s.time, 0.55f, off);
            p.bob = 0.008f * b;
            p.raiseL = p.raiseR = 9 + 3 * b;
            p.armL = p.armR = 4 * b;
            break;
        }
        case M::AltIdle: {  // weight on one leg, looking about
            float b = Wave(s.time, 0.35f, off);
            p.sway = 0.02f * b;
            p.bodyRoll = -4 * b;
            p.headYaw = 35 * Wave(s.time, 0.22f, off * 2);
            p.raiseL = 12 + 4 * b;
            p.raiseR = 12 - 4 * b;
            p.legSpreadL = p.legSpreadR = 5;
            break;
        }
        case M::Run: {
            // The stride grows with speed up to a full run; the cycle itself is advanced by
            // distance, so the feet do not slide whatever the agent's speed.
            float k = std::clamp(s.speed / 4.0f, 0.25f, 1.0f);
            // Each arm swings against the leg on its own side. At speed 2, k is 0.5, so the legs
            // reach 22.5 degrees either way and the arms 25.
            float c = std::sin(s.runPhase);
            p.legL = 45 * k * c;
            p.legR = -45 * k * c;
            p.armL = -50 * k * c;
            p.armR = 50 * k * c;
            p.raiseL = p.raiseR = 10;
            // The body is highest when the legs pass each other (sine 0, cosine 1) and lowest at
            // full stride; the absolute value gives two rises a cycle, one for each step.
            p.bob = 0.04f * k * std::abs(std::cos(s.runPhase));
            p.lean = 12 * k;
            p.yaw = 6 * k * c;
            break;
        }
        case M::Dance: {
            double t = s.stateTime;
            // A short jump with both arms up first: the victory moment.
            if (t < 0.6) {
                // Half a sine wave: the jump peaks at 0.3 s and is back on the ground at 0.6 s,
                // where the routine takes over.
                float j = std::sin(static_cast<float>(t / 0.6) * kPi);
                p.bob = 0.18f * j;
                p.raiseL = p.raiseR = 160;
                p.legL = 15 * j;
                p.legR = -15 * j;
                // Leaves the outer switch, so no routine is mixed into the jump.
                break;
            }
            // The mask keeps any number within the four routines; 5, for example, dances routine
            // 1.
            switch (s.dance & 3) {
                case 0: {  // arms up, swaying side to side
                    float w = Wave(t, 1.2f, off);
                    p.raiseL = 150 + 20 * w;
                    p.raiseR = 150 - 20 * w;
                    p.sway = 0.05f * w;
                    p.bodyRoll = 10 * w;
                    p.headPitch = -8;
                    break;
                }
                case 1: {  // jumping, fists pumping
                    float w = Wave(t, 2.0f, off);
                    p.bob = 0.12f * std::abs(w);
                    p.raiseL = 95 + 60 * std::abs(w);
                    p.raiseR = 95 + 60 * std::abs(w);
                    p.legSpreadL = p.legSpreadR = 10 * std::abs(w);
                    break;
                }
                case 2: {  // spinning with arms out
                    // At 300 degrees a second a turn takes 1.2 s. The remainder is taken in
                    // double, before narrowing to float, so the angle stays precise after a long
                    // time.
                    p.yaw = static_cast<float>(std::fmod(t * 300.0 + off * 50, 360.0));
                    p.raiseL = p.raiseR = 88;
                    p.bob = 0.03f * std::abs(Wave(t, 1.6f, off));
                    break;
                }
                default: {  // arms wave alternately, knees pumping
                    float w = Wave(t, 1.6f, off);
                    p.raiseL = 100 + 60 * w;
                    p.raiseR = 100 - 60 * w;
                    p.armL = 20 * w;
                    p.armR = -20 * w;
                    // Only one leg lifts at a time: the left while w is positive, the right while
                    // it is negative.
                    p.legL = 20 * std::max(0.0f, w);
                    p.legR = 20 * std::max(0.0f, -w);
                    p.bob = 0.03f * std::abs(w);
                    p.headYaw = 15 * w;
                    break;
                }
            }
            break;
        }
        case M::Hit: {  // the convert moment: flung back, arms up
            // The clamp holds j at 1 once 0.3 s have passed, so e returns to about 0 and the
            // figure stands upright with its arms at 30 degrees. Halfway, at 0.15 s, it leans back
            // 20 degrees with the arms at 140.
            float j = std::clamp(static_cast<float>(s.stateTime / 0.3), 0.0f, 1.0f);
            float e = std::sin(j * kPi);
            p.lean = -20 * e;
            p.raiseL = p.raiseR = 30 + 110 * e;
            p.bob = 0.06f * e;
            p.legL = 10 * e;
            p.legR = -10 * e;
            p.headPitch = -20 * e;
            break;
        }
    }
    return p;
}

Color Outline(Color c) { return {c.r * 0.3f, c.g * 0.3f, c.b * 0.3f, c.a}; }

struct Emit {
    std::vector<DrawItem>& out;
    Color color;
    // Adds two items, the part and its outline. The outline is the same mesh slightly enlarged
    // with only its back faces drawn, so it shows as a dark rim around the part. Its colour comes
    // from the figure's colour, not from c, so the paler head gets the same rim as the body.
    void Part(const MeshData& mesh, const Mat4& m, Color c, float shell) {
        DrawItem body;
        body.mesh = &mesh;
        body.model = m;
        body.color = c;
        out.push_back(body);
        DrawItem line = body;
        // The shell scale is applied first, in the mesh's own space, so the rim grows around the
        // part's centre and follows its proportions.
        line.model = m * Mat4::TRS({}, {}, {shell, shell, shell});
        line.color = Outline(color);
        line.backFacesOnly = true;
        out.push_back(line);
    }
};

}  // namespace

// The checks are in order of priority: a hit beats running, running beats dancing, and dancing
// beats both idles. dance is written on every path and is 0 unless a dance was chosen.
FigureState::Motion FigureMotion(bool isRunning, const std::string& state, int idleId, bool hit, int& dance) {
    dance = 0;
    if (hit) return FigureState::Motion::Hit;
    if (isRunning) return FigureState::Motion::Run;
    // Accepts exactly "Dance0" to "Dance3"; "Dance4" or "Dance10" falls through to an idle.
    if (state.size() == 6 && state.rfind("Dance", 0) == 0 && state[5] >= '0' && state[5] <= '3') {
        dance = state[5] - '0';
        return FigureState::Motion::Dance;
    }
    return idleId == 1 ? FigureState::Motion::AltIdle : FigureState::Motion::Idle;
}

// Two legs, two arms, torso and head make six parts, each with a body and an outline, plus the
// shadow: 13 items. This must change together with AddFigure.
int FigurePartCount() { return 2 * 6 + 1; }

void AddFigure(std::vector<DrawItem>& out, const Mat4& root, Color color, const FigureState& s) {
    Pose p = PoseOf(s);
    const MeshData& capsule = PrimitiveMesh("capsule");
    const MeshData& sphere = PrimitiveMesh("sphere");
    Emit e{out, color};
    // A soft dark disc under the feet stands in for a contact shadow.
    DrawItem shadow;
    shadow.mesh = &sphere;
    // Placed from the root and not from the hips, so it stays on the ground while the body bobs or
    // jumps.
    shadow.model = root * Mat4::TRS({0, 0.012f, 0}, {}, {0.42f, 0.004f, 0.42f});
    shadow.color = {0, 0, 0, 0.28f * color.a};
    shadow.unlit = true;
    out.push_back(shadow);
    // A quarter of the way to white; the target carries the same alpha, so the figure's
    // transparency is kept.
    Color skin = Color::Lerp(color, {1, 1, 1, color.a}, 0.25f);
    // Pelvis frame: bob, sway, turn.
    Mat4 hips = root * Mat4::TRS({p.sway, 0.42f + p.bob, 0}, Quaternion::Euler(0, p.yaw, p.bodyRoll), {1, 1, 1});
    // Legs hang from the hips: a capsule 0.42 long, pivot at its top.
    auto limb = [&](const Mat4& frame, Vector3 pivot, Quaternion rot, float len, float width, Color c) {
        // The mesh is first scaled and moved down by half its length, then turned, so the turn is
        // about the limb's top end rather than its middle.
        Mat4 m = frame * Mat4::TRS(pivot, rot, {1, 1, 1}) *
                      Mat4::TRS({0, -len * 0.5f, 0}, {}, {width, len * 0.5f, width});
        e.Part(capsule, m, c, 1.18f);
    };
    // The pitch is negated because a leg points down: the turn that tips the torso forward would
    // carry a hanging limb back. The roll has opposite signs on the two sides, so a positive
    // spread opens both legs outwards.
    limb(hips, {-0.075f, 0.02f, 0}, Quaternion::Euler(-p.legL, 0, -p.legSpreadL), 0.44f, 0.12f, color);
    limb(hips, {0.075f, 0.02f, 0}, Quaternion::Euler(-p.legR, 0, p.legSpreadR), 0.44f, 0.12f, color);
    // Torso leans forward from the hips.
    Mat4 torso = hips * Mat4::TRS({}, Quaternion::Euler(p.lean, 0, 0), {1, 1, 1});
    e.Part(capsule, torso * Mat4::TRS({0, 0.2f, 0}, {}, {0.28f, 0.2f, 0.2f}), color, 1.1f);
    // Arms from the shoulders: swing forward and back, raise sideways.
    limb(torso, {-0.155f, 0.34f, 0}, Quaternion::Euler(-p.armL, 0, -p.raiseL), 0.34f, 0.09f, color);
    limb(torso, {0.155f, 0.34f, 0}, Quaternion::Euler(-p.armR, 0, p.raiseR), 0.34f, 0.09f, color);
    // Head, a little larger than life so a crowd reads as people from afar.
    Mat4 head = torso * Mat4::TRS({0, 0.52f, 0}, Quaternion::Euler(p.headPitch, p.headYaw, 0), {1, 1, 1});
    // The head hangs on the torso frame, so it follows the lean as well as the turn of the hips.
    e.Part(sphere, head * Mat4::TRS({}, {}, {0.27f, 0.27f, 0.27f}), skin, 1.1f);
}

}  // namespace Tarn::Desktop

#include "engine/render/Render.h"

namespace Tarn::Desktop {
namespace {

// A stable pseudo-random number in [0, 1) for particle i of an effect.
float Hash01(int seed, int i, int salt) {
    // Unsigned arithmetic wraps on overflow by definition, so large or negative seeds still give a
    // defined result.
    auto h = static_cast<unsigned>(seed) * 73856093u ^ static_cast<unsigned>(i) * 19349663u ^ static_cast<unsigned>(salt) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the largest value stays below 1 and does not round up to it.
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

}  // namespace

// Appends one item for each of ps.count particles. Age is in seconds since the effect began, and
// the seed has to stay the same over its life, or the particles would jump between frames.
void AddParticles(std::vector<DrawItem>& out, const engine::ParticleSystem& ps, Vector3 origin, double age, int seed) {
    using Shape = engine::ParticleSystem::Shape;
    const MeshData& sphere = PrimitiveMesh("sphere");
    const MeshData& box = PrimitiveMesh("box");
    // The lower bound keeps the divisions by dur defined for an effect with zero duration.
    float dur = std::max(0.05f, ps.duration);
    auto t = static_cast<float>(age);
    for (int i = 0; i < ps.count; ++i) {
        DrawItem d;
        d.unlit = true;
        // The three salts give each particle separate values for its direction or place, its
        // timing and its speed.
        float a = Hash01(seed, i, 1), b = Hash01(seed, i, 2), c = Hash01(seed, i, 3);
        if (ps.shape == Shape::Burst) {
            float k = std::clamp(t / dur, 0.0f, 1.0f);
            float yaw = a * 2 * kPi, up = 0.3f + 0.7f * b;
            // The steeper the direction, the smaller its sideways part: up 0.3 leaves 0.85, up 1
            // leaves 0.5.
            Vector3 dir{std::cos(yaw) * (1 - up * 0.5f), up, std::sin(yaw) * (1 - up * 0.5f)};
            float speed = ps.startSpeed * (0.6f + 0.8f * c);
            Vector3 p = origin + dir * (speed * t) + Vector3{0, -4.0f * t * t, 0};
            float size = ps.startSize * (1.2f - k);
            d.mesh = &sphere;
            d.model = Mat4::TRS(p, {}, {size, size, size});
            d.color = ps.startColor;
            // Opacity falls slowly at first and reaches zero at the end: halfway through, k is 0.5
            // and 75% is left.
            d.color.a = ps.startColor.a * (1 - k * k);
        } else {
            // Each flake falls through a 6 m column on its own cycle, so the fall never ends while
            // the effect loops.
            float span = 6.0f, speed = ps.startSpeed * (0.7f + 0.6f * c);
            // With startSpeed 2 and c 0.5 the speed is 2 and a fall takes 3 s. startSpeed must be
            // above zero here, since it divides.
            float cycle = span / speed;
            float phase = std::fmod(t + a * cycle, cycle);
            // The height runs from 7 above the origin down to 1 above it, then starts again at the
            // top.
            Vector3 p = origin + Vector3{(a - 0.5f) * ps.area.x, span - phase * speed + 1.0f, (b - 0.5f) * ps.area.z};
            if (ps.shape == Shape::Confetti) {
                static const Color palette[] = {{1, 0.3f, 0.35f, 1}, {1, 0.8f, 0.2f, 1}, {0.3f, 0.8f, 1, 1},
                                                {0.5f, 1, 0.4f, 1}, {0.9f, 0.5f, 1, 1}};
                p.x += 0.3f * std::sin(t * 3 + c * 6);
                d.mesh = &box;
                d.model = Mat4::TRS(p, Quaternion::Euler(t * 200 * (0.5f + a), t * 90 + c * 360, t * 150 * b),
                                         {ps.startSize * 1.4f, ps.startSize * 0.15f, ps.startSize});
                // Colours go by index, so they are shared out evenly; startColor is not used for
                // confetti.
                d.color = palette[i % 5];
                d.unlit = false;
            } else {
                d.mesh = &sphere;
                d.model = Mat4::TRS(p, {}, {ps.startSize * 0.35f, ps.startSize * 1.6f, ps.startSize * 0.35f});
                d.color = ps.startColor;
            }
            // An effect that ends keeps full opacity for the first half, then fades: at three
            // quarters of its duration the factor is 0.5. A looping one does not fade.
            if (!ps.loop) d.color.a *= std::clamp(2.0f * (1 - t / dur), 0.0f, 1.0f);
        }
        out.push_back(d);
    }
}

}  // namespace Tarn::Desktop
