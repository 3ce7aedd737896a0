/*
 * Runs a level's encounters, from the search for two crowds that can reach each other to the win,
 * the loss or the undo. RunCheckCrowd picks the pair, snapshots it for undo and shows the counts;
 * Dispatch then sends the runners and merges the member lists at once, while the figures are still
 * on their way. ResetColorHuman makes the result visible, and CheckActiveTouch closes the
 * encounter when the expected number of arrivals is in. Between those points isCrowdRun is set:
 * undo is refused and boosters are queued. numberHuman must stay equal to the humans in play,
 * because the end test compares a crowd's size with it.
 */
#include "puzzle/LevelControl.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Device.h"
#include "engine/platform/Sound.h"
#include "engine/render/Render.h"
#include "engine/tween/Tween.h"
#include "engine/world/Camera.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/Helpers.h"
#include "framework/PlayerSecret.h"
#include "level/GameConfig.h"
#include "level/TemplateLibrary.h"
#include "puzzle/CheckHumanAttacked.h"
#include "puzzle/Crowd.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/Human.h"
#include "puzzle/InfoCrowd.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"

using engine::Log;
using engine::Vector3;

namespace {
constexpr float kEndCameraZ = -6.96f;
constexpr float kEndCameraTime = 1.0f;
constexpr float kRippleStep = 0.05f;
// Farther than this from its walk-back point, a human has been pushed off it.
constexpr float kStrayDistance = 0.5f;

// An empty crowd counts as green; a single red or grey member makes the answer false.
bool AllGreen(const Crowd* c) {
    for (const Human* h : c->listHuman)
        if (h && h->colorHuman != ColorHuman::Green) return false;
    return true;
}

void SetTimeScaleNormal() {
    if (auto* rt = engine::Runtime::Current()) rt->timeScale = 1.0f;
}

// World position of slot i of a crowd; the last slot (or the crowd) when the data has too few.
Vector3 SlotPosition(const Crowd* c, int i) {
    if (i >= 0 && i < static_cast<int>(c->listPositionHuman.size()) && c->listPositionHuman[i])
        return c->listPositionHuman[i]->position();
    const int slots = static_cast<int>(c->listPositionHuman.size());
    if (c->slotWarningFor != slots) {
        c->slotWarningFor = slots;
        Log::Warning("Crowd " + c->entity()->name() + " has no slot " + std::to_string(i));
    }
    if (!c->listPositionHuman.empty() && c->listPositionHuman.back()) return c->listPositionHuman.back()->position();
    return c->transform().position();
}

void RaiseEnd(const char* eventName) { Tarn::EventController::RaiseEvent(eventName); }
}  // namespace

// ---------------------------------------------------------------- properties

Crowd* LevelControl::EnemyCrowd() const {
    // Goes by the crowd's group colour. Grey crowds and emptied red ones are not enemies.
    for (Crowd* c : crowds)
        if (c && c->colorHumanGroup == ColorHuman::Red && !c->listHuman.empty()) return c;
    return nullptr;
}

bool LevelControl::IsActive() { return entity() && entity()->ownActive(); }

std::string LevelControl::GetNumberIndex() const {
    return std::to_string(indexCheck) + "__" + std::to_string(m_NumberActiveTouch);
}

std::vector<PlugDoor*> LevelControl::LevelDoorsInHierarchy() const {
    std::vector<PlugDoor*> out;
    if (entity()) entity()->FindAllInTree<PlugDoor>(out, true);
    return out;
}

// ---------------------------------------------------------------- level start

void LevelControl::GetAllCrow() {
    crowds.clear();
    engine::Transform& root = transform();
    if (root.childCount() == 0) return;
    // The crowds are expected under the second child; if that is missing, empty or does not start
    // with a Crowd, the first child is used. Their order there becomes the order in which
    // RunCheckCrowd tries pairs.
    engine::Transform* container = root.childCount() > 1 ? root.GetChild(1) : nullptr;
    if (!container || (container->childCount() > 0 && !container->GetChild(0)->entity()->Get<Crowd>()) ||
        container->childCount() == 0)
        container = root.GetChild(0);
    for (int i = 0; i < container->childCount(); ++i)
        if (auto* c = container->GetChild(i)->entity()->Get<Crowd>()) crowds.push_back(c);
}

void LevelControl::InitLLevel() {
    numberHuman = 0;
    for (Crowd* c : crowds)
        if (c) numberHuman += static_cast<int>(c->listHuman.size());
    // An encounter needs one sensor per human taking part, so a pool as large as the level covers
    // its encounters.
    InstanCheckHumanAttaced(numberHuman);
    // Records of an earlier run of the level must not be walked back in this one.
    lvlUndoData = Tarn::LevelUndoData{};
    auto* game = Game();
    if (game && game->isLevelNoDecor) SetActiveDecor();
}

void LevelControl::InstanCheckHumanAttaced(int count) {
    EnsureSensors(count);
    AddObstacle();
}

// Grows the pool and leaves existing sensors alone, so a caller can ask for any count before
// indexing. Dispatch and DoUndo address sensors by position in this list.
void LevelControl::EnsureSensors(int count) {
    while (static_cast<int>(checkHumanAttackeds.size()) < count) {
        int index = static_cast<int>(checkHumanAttackeds.size());
        CheckHumanAttacked* sensor = nullptr;
        auto& lib = Tarn::TemplateLibrary::Instance();
        if (!checkHumanTemplate.empty() && lib.Has(checkHumanTemplate))
            sensor = lib.Instantiate<CheckHumanAttacked>(checkHumanTemplate, entity());
        if (!sensor) {
            // A bare object with the component stands in for the template, so the pool still
            // reaches the requested size.
            Log::Warning("No arrival sensor template \"" + checkHumanTemplate + "\"");
            auto* go = entity()->scene()->CreateObject("CheckHuman", entity());
            sensor = go->Add<CheckHumanAttacked>();
        }
        engine::Entity* go = sensor->entity();
        go->set_name("CheckHuman " + std::to_string(index));
        go->SetActive(false);
        checkHumanAttackeds.push_back(sensor);
    }
}

void LevelControl::AddObstacle() {
    engine::Transform* house = transform().Find("House");
    if (!house) return;
    for (int i = 0; i < house->childCount(); ++i) {
        engine::Entity* wall = house->GetChild(i)->entity();
        // Matches "wall" anywhere in the name, in lower case, and passes over walls that are
        // switched off.
        if (wall->name().find("wall") == std::string::npos || !wall->activeInTree()) continue;
        // InitLLevel can run more than once on the same level; a second obstacle on a wall is
        // avoided here.
        if (wall->Get<engine::CarveObstacle>()) continue;
        // Sized in the wall's own space from its mesh; the obstacle applies the wall's scale.
        engine::Bounds b{{0, 0, 0}, {0.5f, 0.5f, 0.5f}};
        if (auto* mf = wall->Get<engine::MeshSource>(); mf && mf->mesh) b = mf->mesh->bounds;
        // Added while the wall is off, so the box enters the navigation with its real size.
        wall->SetActive(false);
        auto* obstacle = wall->Add<engine::CarveObstacle>();
        obstacle->carving = true;
        obstacle->size = b.Size();
        obstacle->center = b.center;
        wall->SetActive(true);
    }
}

// Switches decoration off: below "Furniture", objects with a mesh source stay active when their
// mesh is a floor mesh and are deactivated otherwise.
void LevelControl::SetActiveDecor() {
    engine::Transform* house = transform().Find("House");
    engine::Transform* furniture = house ? house->Find("Furniture") : nullptr;
    auto* config = Config();
    if (!furniture || !config) return;
    std::vector<engine::MeshSource*> filters;
    furniture->entity()->FindAllInTree<engine::MeshSource>(filters, true);
    for (auto* mf : filters) {
        std::optional<std::string> mesh;
        if (mf->mesh) mesh = mf->mesh->name;
        mf->entity()->SetActive(config->IsFloorMesh(mesh));
    }
}

void LevelControl::CollapsePositionCrowdGroup(float valueCollapse) {
    for (Crowd* c : crowds)
        if (c) c->CollapsePosition(valueCollapse);
}

// ---------------------------------------------------------------- encounter

void LevelControl::RunCheckCrowd() {
    // An index of -1 means no pair; Dispatch, SetUndoData and ResetColorHuman test for it.
    indexCrowdBegin = indexCrowdEnd = -1;
    m_HavePendingRecord = false;
    const int n = static_cast<int>(crowds.size());
    // The first pair in list order that has a path is taken and the search ends, so one call
    // starts at most one encounter.
    for (int i = 0; i < n && indexCrowdBegin < 0; ++i) {
        Crowd* ci = crowds[i];
        if (!ci || ci->listHuman.empty()) continue;
        for (int j = i + 1; j < n; ++j) {
            Crowd* cj = crowds[j];
            if (!cj || cj->listHuman.empty() || !cj->listHuman[0]) continue;
            // The first members stand for their crowds: the path is tested from the one of crowd i
            // to the one of crowd j.
            Human* hi = ci->listHuman[0];
            Vector3 target = cj->listHuman[0]->transform().position();
            if (!hi || !hi->CheckPath(target)) continue;
            Log::Info("Check Crowd Done");
            Human* hj = cj->listHuman[0];
            int begin = i, end = j;
            // The larger crowd runs and, through Dispatch, imposes its colour: of 3 and 5 humans,
            // the 5 run. In a tie between red and green the red crowd runs; in a tie of the same
            // colour the lower nodeID does.
            if (ci->listHuman.size() < cj->listHuman.size()) {
                begin = j;
                end = i;
            } else if (ci->listHuman.size() == cj->listHuman.size()) {
                if (hi->colorHuman != hj->colorHuman) {
                    if (hi->colorHuman != ColorHuman::Red) begin = j, end = i;
                } else if (cj->nodeID < ci->nodeID) {
                    begin = j;
                    end = i;
                }
            }
            indexCrowdBegin = begin;
            indexCrowdEnd = end;
            isCrowdRun = true;
            stateLevel = StateLevel::MoveHuman;
            break;
        }
    }

    auto* gp = GamePlay();
    if (indexCrowdBegin < 0) {
        isCrowdRun = false;
        Log::Info("Move Human Fail");
        // No pair can meet, so the move is over and touch goes back to the player.
        if (gp && gp->touchPlug) {
            gp->touchPlug->isCanTouch = true;
            gp->touchPlug->SetCanTouch();
        } else {
            SetTimeScaleNormal();
        }
        ApplyPendingBoosters();
        return;
    }

    Crowd* beginCrowd = crowds[indexCrowdBegin];
    Crowd* endCrowd = crowds[indexCrowdEnd];
    // Undo records the crowds as they are now, even when the dispatch runs inside this call.
    m_PendingRun = Tarn::UndoCrowdData::Of(beginCrowd);
    m_PendingAttacked = Tarn::UndoCrowdData::Of(endCrowd);
    m_HavePendingRecord = true;

    if (gp) gp->isBlockChangeColor = true;
    listHumanAttacked.clear();
    stateLevel = StateLevel::Idle;
    // Stored now because Dispatch empties one list into the other; ResetColorHuman still needs the
    // old size of the crowd that was hit.
    m_NumberBegin = static_cast<int>(beginCrowd->listHuman.size());
    m_NumberEnd = static_cast<int>(endCrowd->listHuman.size());
    indexCheck = 0;
    // Runners and pushed-back humans each have an arrival sensor, so 5 humans running at 3 make 8
    // arrivals to wait for.
    m_NumberActiveTouch = m_NumberBegin + m_NumberEnd;
    m_InEncounter = true;
    engine::PlaySound(engine::SoundEffect::Run);

    InfoCrowd beginInfo{m_NumberBegin, &beginCrowd->transform(), InfoCrowd::LabelColor(beginCrowd->colorHumanGroup)};
    InfoCrowd endInfo{m_NumberEnd, &endCrowd->transform(), InfoCrowd::LabelColor(endCrowd->colorHumanGroup)};
    // ResetColorHuman takes the material of the colour burst from this runner.
    humanAttack = beginCrowd->listHuman[0];

    // The labels can delay the dispatch until after this level has been destroyed, hence the
    // checked reference.
    engine::Ref<LevelControl> self(this);
    auto dispatch = [self] {
        if (self) self->Dispatch();
    };
    if (gp) gp->ShowNumberHuman(beginInfo, endInfo, dispatch);
    else dispatch();
}

// Places the arrival sensors, starts the runners and moves them into the other crowd's list.
// RunCheckCrowd must have set the pair and the stored counts, which have to match the lists as
// they are here.
void LevelControl::Dispatch() {
    if (indexCrowdBegin < 0 || indexCrowdEnd < 0) return;
    Crowd* beginCrowd = crowds[indexCrowdBegin];
    Crowd* endCrowd = crowds[indexCrowdEnd];
    const int nb = m_NumberBegin, ne = m_NumberEnd;
    // Runners use sensors 0 to nb - 1, and the humans they push back use nb to nb + ne - 1.
    EnsureSensors(nb + ne);
    // Targets take their height from a standing human, not from the slot.
    const float y = endCrowd->listHuman.empty() ? endCrowd->transform().position().y
                                                : endCrowd->listHuman[0]->transform().position().y;
    const ColorHuman runColor = beginCrowd->listHuman[0]->colorHuman;

    // Going from the last runner to the first fills listHumanAttacked in reverse: with 3 humans
    // hit, front() is member 2 and back() is member 0.
    for (int k = nb - 1; k >= 0; --k) {
        Vector3 slot = SlotPosition(endCrowd, k);
        Vector3 target{slot.x, y, slot.z};
        CheckHumanAttacked* sensor = checkHumanAttackeds[k];
        sensor->transform().set_position(target);
        Human* runner = beginCrowd->listHuman[k];
        // The running crowd is at least as large, so each human standing there gets a runner. With
        // nb = 5 and ne = 3, runners 0 to 2 take slots 0 to 2 and push their opposites towards
        // slots 5 to 7, while runners 3 and 4 go to slots 3 and 4.
        if (k < ne) {
            Human* hit = endCrowd->listHuman[k];
            listHumanAttacked.push_back(hit);
            hit->stateAttack = StateAttack::Attacked;
            CheckHumanAttacked* pushBack = checkHumanAttackeds[k + nb];
            pushBack->transform().set_position(SlotPosition(endCrowd, k + nb));
            sensor->InitDataCheck(runner, hit, pushBack, TypeCheckHuman::MoveEnd);
            // The side changes now, but oldColorHuman keeps the shown colour. ResetColorHuman
            // detects the conversion by that difference.
            hit->colorHuman = runColor;
        } else {
            sensor->InitDataCheck(runner, nullptr, nullptr, TypeCheckHuman::MoveEnd);
        }
        runner->SetDesPoint(target);
        runner->stateAttack = StateAttack::Attack;
    }

    // The humans hit stay in front and the runners follow. The grey case in ResetColorHuman relies
    // on this order, and the end tests read back() as a runner.
    endCrowd->listHuman.insert(endCrowd->listHuman.end(), beginCrowd->listHuman.begin(), beginCrowd->listHuman.end());
    beginCrowd->listHuman.clear();
    endCrowd->colorHumanGroup = beginCrowd->colorHumanGroup;

    // The outcome is settled while the runners are still moving, and input is closed at once;
    // CheckActiveTouch shows it after the last arrival.
    if (CheckAllHumanRed()) {
        Log::Info("State Over");
        stateLevel = StateLevel::GameOver;
        LockInput();
    }
    if (CheckAllHumanGreen()) {
        stateLevel = StateLevel::Win;
        LockInput();
    }
    // Everyone is in one crowd, so no further move is possible. The colour of a runner decides and
    // overrides the two results above.
    if (static_cast<int>(endCrowd->listHuman.size()) >= numberHuman) {
        LockInput();
        Human* last = endCrowd->listHuman.back();
        stateLevel = last && last->colorHuman == ColorHuman::Green ? StateLevel::Win : StateLevel::GameOver;
    }
}

// Touch and UI open again in GenerateLevel, when its camera move ends.
void LevelControl::LockInput() {
    auto* gp = GamePlay();
    if (!gp) return;
    gp->isBlockUi = true;
    if (gp->touchPlug) gp->touchPlug->isCanTouch = false;
}

void LevelControl::ResetColorHuman() {
    // The list is cleared at the end, so a further call for the same encounter stops here.
    if (listHumanAttacked.empty()) return;
    auto* game = Game();
    auto* player = PlayerData();
    Human* lastHit = listHumanAttacked.back();
    // The failure buzz is for green turned red. One human is enough to judge by, because Dispatch
    // gives the humans hit a single colour.
    if (game && player && player->vibration && game->isVibrationMerge && lastHit &&
        lastHit->oldColorHuman == ColorHuman::Green && lastHit->colorHuman == ColorHuman::Red)
        engine::Device::Current().PlayHaptic(engine::HapticPattern::Failure);

    Human* first = listHumanAttacked.front();
    Crowd* endCrowd = indexCrowdEnd >= 0 ? crowds[indexCrowdEnd] : nullptr;
    const int ne = m_NumberEnd;
    // Grey against another colour cancels out one for one instead of converting. When 5 greens run
    // at 3 greys, the list holds 3 greys and then 5 greens; the first 2 * 3 = 6 are removed and 2
    // greens remain.
    if (endCrowd && first && first->oldColorHuman != first->colorHuman &&
        (first->oldColorHuman == ColorHuman::Gray || first->colorHuman == ColorHuman::Gray)) {
        const int count = static_cast<int>(endCrowd->listHuman.size());
        auto* config = Config();
        auto& lib = Tarn::TemplateLibrary::Instance();
        for (int b = 0; b < count && b < 2 * ne; ++b) {
            Human* h = endCrowd->listHuman[b];
            if (ne == count / 2) h->colorHuman = ColorHuman::Green;
            h->oldColorHuman = h->colorHuman;
            h->stateAttack = StateAttack::WaitingDie;
            // The humans are hidden and marked, not destroyed, because undo records still point to
            // them and UndoLevel can bring them back.
            if (h->mesh) h->mesh->set_enabled(false);
            if (config && !config->effectConfig.attackEffect.empty() && lib.Has(config->effectConfig.attackEffect)) {
                if (auto* fx = lib.Instantiate(config->effectConfig.attackEffect, entity())) {
                    Vector3 p = h->transform().position();
                    fx->transform().set_position({p.x, 1.0f, p.z});
                }
            }
        }
        engine::PlaySound(engine::SoundEffect::Annihilate);
        const int removed = std::min(count, 2 * ne);
        numberHuman -= 2 * ne;
        endCrowd->listHuman.erase(endCrowd->listHuman.begin(), endCrowd->listHuman.begin() + removed);
        // Dispatch judged the outcome with these humans still in the lists, so it is tested again.
        CheckEndAfterGrey();
    } else {
        engine::MaterialRef material;
        if (humanAttack && humanAttack->mesh) material = humanAttack->mesh->material();
        float delay = 0;
        bool converted = false;
        // A single changed human is enough for the conversion sound; otherwise two groups of one
        // colour have merged.
        for (Human* h : listHumanAttacked) converted = converted || (h && h->oldColorHuman != h->colorHuman);
        engine::PlaySound(converted ? engine::SoundEffect::Convert : engine::SoundEffect::Merge);
        for (Human* h : listHumanAttacked) {
            if (!h) continue;
            if (h->oldColorHuman != h->colorHuman) {
                h->oldColorHuman = h->colorHuman;
                // Humans that change are repainted one after another, at 0.05, 0.10, 0.15 seconds
                // and so on; unchanged ones do not lengthen the ripple.
                delay += kRippleStep;
                h->ShowEffectAttacked(material, delay);
            }
            h->stateAttack = StateAttack::Attack;
        }
    }
    listHumanAttacked.clear();
}

void LevelControl::CheckEndAfterGrey() {
    // The win is tested before the loss because an emptied level satisfies both: with nobody left
    // CheckOneCrowdGreen returns true, and so does CheckAllHumanRed. Crowds that cancel out
    // completely therefore win.
    if (CheckAllHumanGreen() || CheckOneCrowdGreen()) {
        stateLevel = StateLevel::Win;
        LockInput();
        return;
    }
    // A grey encounter can take the last green humans with it: that is a loss, not a level
    // that waits for moves that can no longer win.
    if (!IsEndGame() && CheckAllHumanRed()) {
        Log::Info("State Over");
        stateLevel = StateLevel::GameOver;
        LockInput();
    }
}

// Counts one arrival. The call that reaches the expected total ends the encounter, and
// m_InEncounter keeps later calls from ending it twice.
void LevelControl::CheckActiveTouch() {
    indexCheck += 1;
    if (!m_InEncounter || indexCheck != m_NumberActiveTouch) return;
    m_InEncounter = false;
    auto* gp = GamePlay();
    if (gp) gp->isBlockChangeColor = false;
    SetTimeScaleNormal();

    if (stateLevel == StateLevel::Win) {
        ApplyPendingBoosters();  // dropped: the level has ended
        ShowWin();
        return;
    }
    if (stateLevel == StateLevel::GameOver) {
        ApplyPendingBoosters();
        LoseSequence();
        return;
    }
    // Clears isCrowdRun, which has to happen before the boosters at the end, or they would be
    // queued again.
    GiveInputBack();
    Crowd* endCrowd = indexCrowdEnd >= 0 ? crowds[indexCrowdEnd] : nullptr;
    // The last member is one of the runners, so this asks whether green has taken the spot.
    // MoveKeyToLock ignores a crowd that holds no key.
    if (endCrowd && !endCrowd->listHuman.empty() && endCrowd->listHuman.back() &&
        endCrowd->listHuman.back()->colorHuman == ColorHuman::Green) {
        Log::Info("indexCheck:" + std::to_string(indexCheck));
        MoveKeyToLock(endCrowd);
    }
    ApplyPendingBoosters();
}

void LevelControl::GiveInputBack() {
    auto* gp = GamePlay();
    auto* game = Game();
    if (game && game->isFastForwardPull && gp && gp->touchPlug) gp->touchPlug->SetCanTouch();
    isCrowdRun = false;
    if (gp && gp->touchPlug) gp->touchPlug->isCanTouch = true;
}

// ---------------------------------------------------------------- keys and boosters

void LevelControl::MoveKeyToLock(Crowd* crowdKey) {
    if (!crowdKey || !crowdKey->isKey) return;
    for (PlugDoor* door : plugDoors) {
        // The first locked door in plugDoors takes the key. Its lock is cleared at once, so
        // another key goes to the next locked door.
        if (!door || !door->isLock) continue;
        engine::Transform* lock = door->lockPlug ? &door->lockPlug->transform() : &door->transform();
        crowdKey->MoveKey(lock);
        engine::PlaySound(engine::SoundEffect::Key);
        door->isLock = false;
        door->SetMaterialLock(false);
        return;
    }
}

void LevelControl::ApplyPendingBoosters() {
    // The counters are emptied before use; on a finished level the request is dropped rather than
    // kept.
    int kill = m_PendingKill, ally = m_PendingAlly;
    m_PendingKill = m_PendingAlly = 0;
    if (IsEndGame()) return;
    if (kill > 0) KillRandomEnemy(kill);
    // The kills may just have won the level, so the end is tested again before allies are added.
    if (ally > 0 && !IsEndGame()) AddAlly(ally);
}

void LevelControl::KillRandomEnemy(int amount) {
    if (amount <= 0 || IsEndGame()) return;
    if (isCrowdRun) {  // a running human must still arrive
        m_PendingKill += amount;
        return;
    }
    // Undo records may name the humans about to be removed.
    ClearUndoHistory();
    for (int n = 0; n < amount; ++n) {
        // With an enemy crowd present GetCrowdToKill cannot return null, which the lines below
        // depend on.
        if (!EnemyCrowd()) break;
        Crowd* crowd = GetCrowdToKill();
        Human* victim = Tarn::RandomUtils::Sample(crowd->listHuman);
        crowd->KillHuman(victim);
        // Counted per removed human, so numberHuman stays the humans in play.
        numberHuman -= 1;
        if (EnemyCrowd()) continue;
        // The last red crowd is gone. With exactly one green crowd left the level is won on the
        // spot; two or more still have to be brought together, so play goes on.
        int greenIndex = -1, greenCount = 0;
        for (int i = 0; i < static_cast<int>(crowds.size()); ++i)
            if (crowds[i] && crowds[i]->colorHumanGroup == ColorHuman::Green && !crowds[i]->listHuman.empty()) {
                greenIndex = i;
                ++greenCount;
            }
        if (greenCount == 1) {
            stateLevel = StateLevel::Win;
            indexCrowdEnd = greenIndex;
            ShowWin();
        }
        break;
    }
}

// Prefers red crowds with more than one member, so a crowd is not wiped out while a larger one
// exists: of sizes 1 and 4, the 4 is chosen. Otherwise the first enemy crowd is returned, or null
// if there is none.
Crowd* LevelControl::GetCrowdToKill() {
    std::vector<Crowd*> candidates;
    for (Crowd* c : crowds)
        if (c && c->colorHumanGroup == ColorHuman::Red && c->listHuman.size() > 1) candidates.push_back(c);
    if (candidates.empty()) return EnemyCrowd();
    return Tarn::RandomUtils::Sample(candidates);
}

void LevelControl::AddAlly(int amount) {
    if (amount <= 0 || IsEndGame()) return;
    // The running encounter works with stored counts, so new members wait until it has ended.
    if (isCrowdRun) {
        m_PendingAlly += amount;
        return;
    }
    std::vector<Crowd*> greens;
    for (Crowd* c : crowds)
        if (c && c->colorHumanGroup == ColorHuman::Green && !c->listHuman.empty()) greens.push_back(c);
    // With no green crowd to join, the request ends here and the undo history is kept.
    if (greens.empty()) return;
    ClearUndoHistory();
    // The crowd is drawn anew for each ally, so 3 allies may end up in different crowds.
    for (int n = 0; n < amount; ++n) Tarn::RandomUtils::Sample(greens)->CreateNewHuman();
    numberHuman += amount;
    EnsureSensors(numberHuman);
}

// ---------------------------------------------------------------- outcome tests and endings

bool LevelControl::CheckAllHumanGreen() {
    auto* game = Game();
    // Several separate green crowds win only when the game sets isAllGreenWin.
    if (!game || !game->isAllGreenWin) return false;
    for (Crowd* c : crowds)
        if (c && !AllGreen(c)) return false;
    return true;
}

// True when no green human is left. Greys do not prevent it, and a level without humans gives true
// as well.
bool LevelControl::CheckAllHumanRed() {
    for (Crowd* c : crowds) {
        if (!c) continue;
        for (Human* h : c->listHuman)
            if (h && h->colorHuman == ColorHuman::Green) return false;
    }
    return true;
}

bool LevelControl::CheckCrowdGreen(int indexCrowd) {
    // An index without a crowd counts as green.
    if (indexCrowd < 0 || indexCrowd >= static_cast<int>(crowds.size()) || !crowds[indexCrowd]) return true;
    return AllGreen(crowds[indexCrowd]);
}

bool LevelControl::CheckOneCrowdGreen() {
    int withMembers = 0, index = -1;
    for (int i = 0; i < static_cast<int>(crowds.size()); ++i)
        if (crowds[i] && !crowds[i]->listHuman.empty()) {
            ++withMembers;
            index = i;
        }
    if (withMembers == 0) return true;
    return withMembers == 1 && CheckCrowdGreen(index);
}

void LevelControl::ShowDancer() {
    for (Crowd* c : crowds) {
        if (!c) continue;
        for (Human* h : c->listHuman) {
            if (!h) continue;
            // The agent is stopped first, so the figure does not slide along its path while it
            // dances.
            if (auto* a = h->agent()) a->SetHalted(true);
            h->DancingWin();
        }
    }
}

namespace {
// Raises the event after a one-second camera move, or at once without a camera, so the end is
// reported either way. The name is kept as a pointer until then and must outlive the move; the
// callers pass constants from EventList.
void EndCameraThen(Tarn::GamePlayGroup* gp, const char* eventName) {
    if (!gp || !gp->cameraViewMap) {
        RaiseEnd(eventName);
        return;
    }
    engine::Tween::MoveLocalZ(gp->cameraViewMap, kEndCameraZ, kEndCameraTime).OnComplete([eventName] {
        RaiseEnd(eventName);
    });
}
}  // namespace

void LevelControl::ShowWin() {
    engine::PlaySound(engine::SoundEffect::Win);
    ShowDancer();
    EndCameraThen(GamePlay(), Tarn::EventList::GamePlay::LEVEL_WIN);
}

// The humans still in play halt and dance after a loss too.
void LevelControl::LoseSequence() {
    engine::PlaySound(engine::SoundEffect::Lose);
    if (auto* gp = GamePlay(); gp && gp->effectLose) gp->effectLose->Play();
    EndCameraThen(GamePlay(), Tarn::EventList::GamePlay::LEVEL_LOSE);
    ShowDancer();
}

// ---------------------------------------------------------------- undo

void LevelControl::SetUndoData(PlugDoor* door) {
    bool pending = m_HavePendingRecord;
    m_HavePendingRecord = false;
    auto* game = Game();
    // A move that set no crowd running leaves no record, so undo steps back over encounters and
    // not over mere door moves.
    if (!isCrowdRun || !game || !game->isHaveUndo) return;
    // The snapshot is preferred because Dispatch may already have merged the live crowds by the
    // time this is called.
    if (pending)
        lvlUndoData.AddData(door, m_PendingRun, m_PendingAttacked, LevelDoorsInHierarchy());
    else if (indexCrowdBegin >= 0 && indexCrowdEnd >= 0)
        lvlUndoData.AddData(door, crowds[indexCrowdBegin], crowds[indexCrowdEnd], LevelDoorsInHierarchy());
}

// Takes back the latest recorded encounter in stages: removed humans return, the crowds get their
// members and colours back, doors slide to the recorded state, and then StartWalkBack sends the
// humans home.
void LevelControl::UndoLevel() {
    if (lvlUndoData.listData.empty() || isCrowdRun) return;
    auto* gp = GamePlay();
    // Stays set until the last human is back, which blocks a second undo and queues boosters.
    isCrowdRun = true;
    if (gp && gp->touchPlug) gp->touchPlug->isCanTouch = false;

    // Copied before pop_back destroys the stored element; the door callbacks below carry copies of
    // their own.
    Tarn::UndoData record = lvlUndoData.listData.back();
    lvlUndoData.listData.pop_back();

    // Humans a grey encounter removed come back: active, visible, counted again.
    for (const auto* list : {&record.crowdRunData.listHumanData, &record.crowdAttackedData.listHumanData})
        for (const auto& d : *list) {
            // Humans still active are already part of numberHuman, so counting them here would
            // make the total too high.
            if (!d.human || d.human->entity()->ownActive()) continue;
            d.human->entity()->SetActive(true);
            if (d.human->mesh) d.human->mesh->set_enabled(true);
            ++numberHuman;
        }
    for (const auto* list : {&record.crowdRunData.listHumanData, &record.crowdAttackedData.listHumanData})
        for (const auto& d : *list)
            if (d.human) d.human->stateAttack = StateAttack::Attack;

    record.ResetCrowd();
    if (Crowd* attacked = record.crowdAttackedData.crowd; attacked && !record.crowdAttackedData.listHumanData.empty())
        attacked->SetColorCrowd(record.crowdAttackedData.listHumanData.front().color);
    // The runners keep their crowd's colour; repainting puts back a grey encounter's changes.
    if (Crowd* run = record.crowdRunData.crowd; run && !record.crowdRunData.listHumanData.empty())
        run->SetColorCrowd(record.crowdRunData.listHumanData.front().color);

    PlugDoor* moved = record.plugDoorData.door;
    std::vector<Tarn::UndoDoorData> toSlide;
    for (PlugDoor* door : LevelDoorsInHierarchy()) {
        // The door of the undone move is handled after the loop, from its own record.
        if (door == moved) continue;
        for (const auto& d : record.listDoorData)
            if (d.door == door && door->statePlug != d.state) toSlide.push_back(d);
    }
    const bool slideMoved = moved && moved->statePlug != record.plugDoorData.state;
    if (slideMoved) toSlide.push_back(record.plugDoorData);
    // No door would report back, so the walk has to be started directly.
    if (toSlide.empty()) {
        StartWalkBack(record);
        return;
    }
    struct Progress {
        int done = 0;
        int count = 0;
    };
    // The callbacks share one counter; the door that finishes last starts the walk.
    auto progress = std::make_shared<Progress>();
    progress->count = static_cast<int>(toSlide.size());
    engine::Ref<LevelControl> self(this);
    for (const auto& d : toSlide) {
        d.door->TogPlugDoor(d.state, [self, progress, record] {
            if (!self) return;
            if (auto* g = self->GamePlay()) g->RebuildNavMesh();
            if (++progress->done == progress->count) self->StartWalkBack(record);
        });
    }
}

// Sends both crowds to their slots and, after the last arrival, corrects strays, reopens touch and
// puts the doors into their recorded states.
void LevelControl::StartWalkBack(const Tarn::UndoData& record) {
    const int nRun = static_cast<int>(record.crowdRunData.listHumanData.size());
    const int total = nRun + static_cast<int>(record.crowdAttackedData.listHumanData.size());
    EnsureSensors(total);
    // onArrived is copied into the sensors' callbacks, so the count has to live outside it.
    auto arrived = std::make_shared<int>(0);
    engine::Ref<LevelControl> self(this);
    std::vector<Tarn::UndoDoorData> doors = record.listDoorData;
    // Where each human walks back to. A human that has arrived stands still and the others still
    // walking back through the open bars can push it along, out of its room; the bars close only
    // once everyone is back, so it would end on the wrong side of one.
    std::vector<std::pair<engine::Ref<Human>, Vector3>> points;
    for (const auto* data : {&record.crowdRunData, &record.crowdAttackedData}) {
        if (!data->crowd) continue;
        for (int i = 0; i < static_cast<int>(data->listHumanData.size()); ++i)
            if (Human* h = data->listHumanData[i].human) points.emplace_back(h, SlotPosition(data->crowd, i));
    }
    auto onArrived = [self, arrived, total, doors, points] {
        if (!self || ++*arrived != total) return;
        for (const auto& [h, p] : points) {
            if (!h) continue;
            const Vector3 at = h->transform().position();
            const float dx = at.x - p.x, dz = at.z - p.z;
            // Compares squared lengths, with a limit of 0.25. Offsets of 0.3 and 0.3 give 0.18 and
            // are left alone; 0.5 and 0.2 give 0.29 and are put back.
            if (dx * dx + dz * dz <= kStrayDistance * kStrayDistance) continue;
            const Vector3 back{p.x, at.y, p.z};
            if (auto* a = h->agent()) a->Warp(back);
            else h->transform().set_position(back);
        }
        self->isCrowdRun = false;
        if (auto* gp = self->GamePlay(); gp && gp->touchPlug) gp->touchPlug->isCanTouch = true;
        // Done after the strays are back in place, since a closing bar would otherwise shut them
        // out of their room.
        for (const auto& d : doors)
            if (d.door) d.door->TogPlugDoor(d.state, nullptr);
        self->ApplyPendingBoosters();
    };
    if (total == 0) {
        onArrived();
        return;
    }
    DoUndo(0, record.crowdRunData, onArrived);
    // The second crowd's sensors start after those of the runners: with 5 runners and 3 others it
    // uses 5 to 7.
    DoUndo(nRun, record.crowdAttackedData, onArrived);
}

// deltaId is the first sensor this crowd may use; the two crowds walk at the same time and must
// not share sensors.
void LevelControl::DoUndo(int deltaId, const Tarn::UndoCrowdData& crowData, std::function<void()> onCompleted) {
    if (!crowData.crowd) return;
    EnsureSensors(deltaId + static_cast<int>(crowData.listHumanData.size()));
    for (int i = 0; i < static_cast<int>(crowData.listHumanData.size()); ++i) {
        Human* h = crowData.listHumanData[i].human;
        CheckHumanAttacked* sensor = checkHumanAttackeds[deltaId + i];
        Vector3 p = SlotPosition(crowData.crowd, i);
        sensor->InitDataCheck(h, nullptr, p, TypeCheckHuman::MoveEnd, [h, onCompleted] {
            h->SetHumanFlip(false);
            if (onCompleted) onCompleted();
        });
        // The model stays mirrored in height for the walk; the arrival callback above turns it
        // back.
        h->SetHumanFlip(true);
        h->SetDesPoint(p);
    }
}
