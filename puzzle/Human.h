#pragma once
// One small figure: runs along the navigation mesh, shows its side by colour and animates.
#include <vector>

#include "engine/nav/NavWorld.h"
#include "engine/render/Render.h"
#include "framework/BaseBehaviour.h"
#include "puzzle/PuzzleTypes.h"

namespace engine {
class Transform;
class PathAgent;
}  // namespace engine

class Human : public BaseBehaviour {
public:
    ColorHuman colorHuman = ColorHuman::Green;
    ColorHuman oldColorHuman = ColorHuman::Green;  // the colour shown
    engine::SkinnedMeshDraw* mesh = nullptr;    // renderer of the "Outline" child
    std::vector<engine::SkinnedMeshDraw*> listMesh;
    engine::Transform* humanTrans = nullptr;  // model node mirrored by SetHumanFlip (scene-set)
    StateAttack stateAttack = StateAttack::Attack;
    engine::ParticleSystem* fxAttacked = nullptr;
    engine::Animator* animatorControl = nullptr;
    float timeDelayHidenFx = 0.3f;
    engine::ParticleSystemRenderer* particleSystemRenderer = nullptr;
    engine::NavPath path;

    void set_isRun(bool run);
    void SetAnimIdle();
    void SetDesPoint(engine::Vector3 target);
    bool CheckPath(engine::Vector3 point);
    void DancingWin();
    void GetMesh();
    void SetMaterial(const engine::MaterialRef& material);
    void SetColorParticle(engine::Color color);
    void SetHumanFlip(bool isFlip);
    // The visible colour change, as a task on the current level controller.
    void ShowEffectAttacked(engine::MaterialRef material, float timeDelay);

    engine::PathAgent* agent();

    void Start() override;
};
