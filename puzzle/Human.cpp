/*
 * Moves, animates and colours one human on behalf of the crowd and level code. SetDesPoint starts
 * the run animation and gives the path agent its target, while CheckPath answers whether a point
 * can be reached at all. The side a human belongs to, colorHuman, can change at once; the paint
 * follows later through ShowEffectAttacked, whose task waits, repaints and shows a short particle
 * burst.
 */
#include "puzzle/Human.h"

#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Random.h"
#include "engine/tween/Task.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Game.h"
#include "level/GameConfig.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PuzzleTemplates.h"

namespace {

Tarn::Game* GameRecord() { return Tarn::_BaseBehaviour::Game(); }

// The colour-change burst: wait, repaint, show the attacker's colour for a moment.
engine::Task ShowEffectTask(engine::Ref<Human> human, engine::MaterialRef material, float timeDelay) {
    co_await engine::WaitSeconds{timeDelay};
    // The human may have been destroyed during the wait.
    if (!human) co_return;
    Human* h = human.get();
    // Painted by the colour held now, after the delay, so a change made meanwhile is respected.
    // The passed material is used for the burst alone.
    h->SetMaterial(PuzzleAssets::HumanMaterial(h->colorHuman));
    engine::Ref<engine::ParticleSystem> fx = h->fxAttacked;
    if (h->particleSystemRenderer) h->particleSystemRenderer->SetMaterial(material);
    h->SetColorParticle(material ? material->color : engine::Color::White());
    if (fx) {
        fx->entity()->SetActive(true);
        fx->Play();
    }
    // Read before the second wait, after which the human may be gone; the effect has its own
    // reference for the same reason.
    float hide = h->timeDelayHidenFx;
    co_await engine::WaitSeconds{hide};
    if (fx) fx->entity()->SetActive(false);
}

}  // namespace

engine::PathAgent* Human::agent() { return SingleGet<engine::PathAgent>(); }

void Human::Start() {
    animatorControl = entity()->Get<engine::Animator>();
    if (auto* config = Tarn::_BaseBehaviour::Config()) {
        if (engine::Entity* fx = PuzzleAssets::Instantiate(config->effectMerge, entity())) {
            fx->transform().SetPos({0, 0, 0});
            fxAttacked = fx->Get<engine::ParticleSystem>();
            particleSystemRenderer = fx->Get<engine::ParticleSystemRenderer>();
            // Stays off until ShowEffectTask plays it.
            fx->SetActive(false);
        }
    }
    for (auto* r : listMesh)
        if (r) r->entity()->layer = PuzzleLayers::kHumanMesh;
    // Shown and actual colour start out equal; a difference is what later marks a human as
    // converted.
    oldColorHuman = colorHuman;
    set_isRun(false);
}

void Human::set_isRun(bool run) {
    // Fetched on demand, as a human can be told to run before Start has set the animator.
    if (!animatorControl) animatorControl = entity()->Get<engine::Animator>();
    if (animatorControl) animatorControl->SetBool("isRunning", run);
    if (!run) SetAnimIdle();
}

void Human::SetAnimIdle() {
    if (!animatorControl) return;
    Tarn::Game* game = GameRecord();
    animatorControl->SetInteger("IdleId", game && game->isUseAltIdle ? 1 : 0);
}

void Human::SetDesPoint(engine::Vector3 target) {
    engine::PathAgent* a = agent();
    if (!a) return;
    a->set_radius(0.17f);
    a->set_speed(5.0f);
    a->set_acceleration(12.0f);
    set_isRun(true);
    // DancingWin is preceded by a halt of the agent in LevelControl::ShowDancer, so a new run has
    // to lift it.
    a->SetHalted(false);
    a->GoTo(target);
}

bool Human::CheckPath(engine::Vector3 point) {
    engine::PathAgent* a = agent();
    // A human that is off the navigation mesh counts as having no path.
    if (!a || !a->isOnNavMesh()) return false;
    // The pair search asks this for many pairs after every move: the connectivity labels give the
    // complete-path answer without building each path.
    return a->HasCompletePath(point);
}

void Human::DancingWin() {
    set_isRun(false);
    if (!animatorControl) return;
    animatorControl->Play("Dance" + std::to_string(engine::Random::Range(0, 4)));
    animatorControl->SetTrigger("Victory");
}

// Looks at active direct children: "Material" is switched off and "Outline" supplies the mesh. A
// listMesh that was filled beforehand is left as it is.
void Human::GetMesh() {
    for (auto& child : entity()->children()) {
        if (!child->ownActive()) continue;
        if (child->name() == "Material") {
            child->SetActive(false);
        } else if (child->name() == "Outline") {
            mesh = child->Get<engine::SkinnedMeshDraw>();
            child->layer = PuzzleLayers::kHumanMesh;
            if (listMesh.empty() && mesh) listMesh.push_back(mesh);
        }
    }
}

void Human::SetMaterial(const engine::MaterialRef& material) {
    for (auto* r : listMesh)
        if (r) r->SetMaterial(material);
}

void Human::SetColorParticle(engine::Color color) {
    if (!fxAttacked) return;
    std::vector<engine::ParticleSystem*> systems;
    fxAttacked->entity()->FindAllInTree<engine::ParticleSystem>(systems, true);
    for (auto* p : systems) p->startColor = color;
}

// Works from the absolute height, so repeated calls with the same value do not toggle it: y = -2
// becomes 2 for false and stays -2 for true.
void Human::SetHumanFlip(bool isFlip) {
    if (!humanTrans) return;
    engine::Vector3 s = humanTrans->scale();
    float y = s.y < 0 ? -s.y : s.y;
    s.y = isFlip ? -y : y;
    humanTrans->SetScale(s);
}

void Human::ShowEffectAttacked(engine::MaterialRef material, float timeDelay) {
    // The task belongs to the level, so it ends with the level (and survives this human's
    // deactivation).
    engine::Object* owner = this;
    // With no current level the human itself owns the task.
    if (auto* gp = Tarn::_BaseBehaviour::GamePlay())
        if (gp->levelCurrent) owner = gp->levelCurrent;
    engine::StartTask(owner, ShowEffectTask(engine::Ref<Human>(this), std::move(material), timeDelay));
}
