/*
 * Builds the current level and runs the play field around it: walkable surface, map camera, time
 * scale, touch gate and the two number labels. GenerateLevel drives the rest: it removes the old
 * level, turns the player's level into a list index, spawns the object tree from level data or a
 * named template, initialises its LevelControl and opens input when the camera move ends. The
 * mirror flag is stored on the game record before spawning, because both spawn paths read it from
 * there. In play, CheckCrowdRun passes control to LevelControl, which comes back through
 * ShowNumberHuman and resumes in the callback it hands over.
 */
#include "puzzle/GamePlayGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Random.h"
#include "engine/render/Render.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"
#include "engine/world/Physics.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "level/GameConfig.h"
#include "level/LevelCheck.h"
#include "level/TemplateLibrary.h"
#include "procedural/ListLevelRandomConfig.h"
#include "puzzle/Crowd.h"
#include "puzzle/InfoCrowd.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlayFieldUi.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"

namespace Tarn {

namespace {
// The move at the end of a level takes the camera to local z -6.96; the move at level start brings
// it back to this value.
constexpr float kCameraLocalZ = -6.46f;
constexpr float kCameraMoveTime = 0.3f;
constexpr float kMoveTimeScale = 1.2f;
constexpr float kCollapse = 0.4f;
constexpr float kLabelStartScale = 0.5f;
constexpr float kLabelGrowTime = 0.5f;
constexpr int kReplayFrom = 16;  // levels before the 17th are never replayed

// Does nothing when no runtime is current.
void SetTimeScale(float scale) {
    if (auto* rt = engine::Runtime::Current()) rt->timeScale = scale;
}

// A mirrored pass shows the level's mirror image in x. It is applied to the fresh object tree,
// before anything of the level takes a world position (the humans' agents, a key's place beside
// its crowd, the bars' end points), so every one of them is taken in the mirrored level.
void MirrorLevelRoot(engine::Transform& root) {
    // Scale and position are both negated, since either alone would not give a mirror image about
    // x = 0. With the root at x = 1 and scale 1, a child at local x = 2 stands at 3; afterwards it
    // stands at -1 - 2 = -3.
    engine::Vector3 scale = root.scale();
    scale.x = -scale.x;
    root.SetScale(scale);
    engine::Vector3 pos = root.pos();
    pos.x = -pos.x;
    root.SetPos(pos);
}
}  // namespace

void GamePlayGroup::LocateGroup() { Pool::Set<GamePlayGroup>(this); }

bool GamePlayGroup::IsActive() { return IsOwnActive(); }

void GamePlayGroup::BehaviourStart() {
    // Navigation that already has a world is kept, so a level built before this call is not baked
    // a second time.
    if (surfaces && !surfaces->world()) surfaces->BuildNavMesh();
}

// Levels up to count map straight to level - 1; later ones cycle through the tail of the list from
// index 16. With count = 20 the tail has 4 entries: level 21 gives index 16 mirrored, level 24
// gives 19 mirrored, and level 25 gives 16 again, not mirrored.
int GamePlayGroup::ChooseListIndex(int level, int count, bool& isFlip) {
    isFlip = false;
    // An empty list would make the modulo below divide by zero. The 0 returned is not a valid
    // index then; SpawnLevelObject checks the range itself.
    if (count <= 0) return 0;
    if (level < 1) level = 1;
    if (level <= count) return level - 1;
    // A list too short for the replay cycle loops over all of it, never mirrored.
    if (count <= kReplayFrom) return (level - 1) % count;
    // d is the 1-based position past the end of the list, so d - 1 counts replayed levels from
    // zero.
    int d = level - count;
    int p = count - kReplayFrom;
    int cycle = (d - 1) / p;
    // The first replay is cycle 0 and comes straight after the unmirrored first pass, so even
    // cycles are the mirrored ones.
    isFlip = cycle % 2 == 0;
    return kReplayFrom + (d - 1) % p;
}

void GamePlayGroup::GenerateLevel() {
    // The navigation data stays out while levels are exchanged; onArrived adds it again.
    if (surfaces) surfaces->RemoveData();
    engine::Log::Info("GenerateLevel");

    isBlockUi = true;
    isOnebuild = true;
    // Arms OneCollapsePositionCrowd again, which acts once per generated level.
    isOneCollapse = true;
    SetTimeScale(1.0f);
    // The remembered door may belong to the level about to be destroyed, so OpenWaitDoor must not
    // find it later.
    waitOpenDoor = nullptr;

    Tarn::Game* game = Game();
    PlayerSecret* player = PlayerData();
    GameConfig* config = Config();
    const int count = config ? config->LevelCount(game->levelVer) : 0;

    if (touchPlug) touchPlug->isCanTouch = false;
    if (swipeInput) swipeInput->SetActive(game->isSlidingPlug);

    if (surfaces) surfaces->RemoveData();

    IPlayFieldUi* ui = IPlayFieldUi::Get();
    if (ui) ui->SetLevelTitle("Level " + std::to_string(player->level));

    // With creatFormDatas off nothing is destroyed or spawned, and the level already in
    // levelCurrent is initialised again.
    if (creatFormDatas) {
        // Stopped before its level goes, because the sequence's completion runs a callback that
        // belongs to an encounter of that level.
        sequenceText.Kill(false);
        if (ui) {
            // Hiding the labels is otherwise the job of the sequence's completion handler, so it
            // is done by hand here.
            for (int i = 0; i < 2; ++i)
                if (engine::Text* label = ui->NumberLabel(i)) label->entity()->SetActive(false);
        }

        if (levelCurrent) {
            engine::Runtime::Get().scene().Destroy(levelCurrent->entity());
            levelCurrent = nullptr;
        }

        bool isFlip = false;
        int index = ChooseListIndex(player->level, count, isFlip);
        // Must be set before SpawnLevelObject, which mirrors the new root according to this flag.
        game->isFlipLevel = isFlip;

        const ListLevelDataConfig* list = config ? config->ListLevelData(game->levelVer) : nullptr;
        if (game->isCheckIgnoreNullLevel && list && count > 0) {
            bool anyFilled = false;
            for (const auto& entry : list->dataLevels) anyFilled = anyFilled || static_cast<bool>(entry);
            // With no filled slot at all the search below would never end.
            if (anyFilled) {
                while (index < 0 || index >= static_cast<int>(list->dataLevels.size()) ||
                       !list->dataLevels[static_cast<std::size_t>(index)]) {
                    engine::Log::Error("Null Level:" + std::to_string(player->level) +
                                       "_Index Base:" + std::to_string(index));
                    // Draws again until a filled slot comes up. The mirror flag chosen for the
                    // first index is kept for the replacement.
                    index = engine::Random::Range(0, count);
                }
            } else {
                engine::Log::Error("No level data in the level list");
            }
        }

        levelIndex = index;
        levelCurrent = SpawnLevelObject(index, entity());
        // Needs the spawned and already mirrored level, since it measures the floor's world
        // position and scale.
        FitSurfaceToLevel();
    }

    // Counts the members of the crowds and sizes the sensor pool from that count, so the crowds
    // must have been filled by now.
    if (levelCurrent) levelCurrent->InitLLevel();

    // A move still running is finished first, so its completion runs before the new one starts.
    if (tween.IsActive()) tween.Complete();
    // Opens the level for play: navigation in, touch on, colour change allowed. It is the single
    // place in GenerateLevel where input is given back.
    auto onArrived = [this]() {
        if (surfaces) surfaces->AddData();
        if (touchPlug) touchPlug->isCanTouch = true;
        isBlockChangeColor = false;
        PlayerSecret* p = PlayerData();
        // On player level 1 the UI stays blocked even after the camera has arrived.
        isBlockUi = p && p->level == 1;
    };
    if (cameraViewMap) {
        tween = engine::Tween::MoveLocalZ(&cameraViewMap->transform(), kCameraLocalZ, kCameraMoveTime)
                    .OnComplete(onArrived);
    } else {
        // Without a camera there is no move to wait for; the handle is emptied and the arrival
        // step runs at once.
        tween = engine::TweenHandle();
        onArrived();
    }
}

// Level data of the game's level version takes precedence; the list of template names is used when
// that version has no data list. Returns null on a bad index or an empty slot, and GenerateLevel
// then carries on with levelCurrent null.
LevelControl* GamePlayGroup::SpawnLevelObject(int levelId, engine::Entity* parent) {
    GameConfig* config = Config();
    if (!config) {
        engine::Log::Error("GamePlayGroup: no game configuration");
        return nullptr;
    }
    if (const ListLevelDataConfig* list = config->ListLevelData(Game()->levelVer)) {
        if (levelId < 0 || levelId >= static_cast<int>(list->dataLevels.size()) ||
            !list->dataLevels[static_cast<std::size_t>(levelId)]) {
            engine::Log::Error("GamePlayGroup: no level data at index " + std::to_string(levelId));
            return nullptr;
        }
        return SpawnLevelFromData(*list->dataLevels[static_cast<std::size_t>(levelId)], parent);
    }
    const auto& names = config->listTemplateLevels.levels;
    if (levelId < 0 || levelId >= static_cast<int>(names.size())) {
        engine::Log::Error("GamePlayGroup: no level template at index " + std::to_string(levelId));
        return nullptr;
    }
    auto* level = TemplateLibrary::Instance().Instantiate<LevelControl>(names[static_cast<std::size_t>(levelId)], parent);
    // Levels built from data are mirrored inside SpawnLevelFromData instead, so a level is flipped
    // once on either path.
    if (level && Game()->isFlipLevel) MirrorLevelRoot(level->transform());
    return level;
}

// The order matters: build the tree, mirror it, collect the crowds, let the procedural numbers
// overwrite the authored ones, and then set up the humans.
LevelControl* GamePlayGroup::SpawnLevelFromData(const LevelDataAsset& levelData, engine::Entity* parent) {
    engine::Entity* root = SpawnLevelObjectFromData(levelData.rootLevelObj, parent, nullptr);
    if (!root) return nullptr;
    if (Game()->isFlipLevel) MirrorLevelRoot(root->transform());
    auto* level = root->Add<LevelControl>();
    if (GameConfig* config = Config()) level->checkHumanTemplate = config->checkHumanTemplate;
    // Fills level->crowds, which both loops below walk, so the object tree has to be complete
    // first.
    level->GetAllCrow();

    Tarn::Game* game = Game();
    PlayerSecret* player = PlayerData();
    if (game->isUseLevelProcedural && player->level > 10) {
        auto* randomConfig = Pool::Get<ListLevelRandomConfig>();
        auto numbers = randomConfig->GetSpawnNumbers(true, player->level, root->name());
        if (numbers) {
            for (Crowd* crowd : level->crowds) {
                if (!crowd) continue;
                // Node ids count from 1: node 3 reads entry 2 of the list.
                int i = crowd->nodeID - 1;
                if (i < 0 || i >= static_cast<int>(numbers->size())) {
                    engine::Log::Warning("Procedural list of " + root->name() + " has no number for node " +
                                         std::to_string(crowd->nodeID) + "; kept its crowd");
                    continue;
                }
                // The sign carries the colour and the magnitude the size: 7 makes 7 green humans,
                // -4 makes 4 red ones, and 0 gives a red crowd with a count of zero.
                int v = (*numbers)[static_cast<std::size_t>(i)];
                crowd->colorHumanGroup = v > 0 ? ColorHuman::Green : ColorHuman::Red;
                // A crowd holds at most kMaxCrowdHumans; INT_MIN has no absolute value.
                const int n = v == INT_MIN ? INT_MAX : std::abs(v);
                crowd->numberHuman = std::min(n, Tarn::LevelCheck::kMaxCrowdHumans);
            }
        }
    }

    // Kept last so that crowds are set up with their final colour and count, in the mirrored
    // level.
    for (Crowd* crowd : level->crowds)
        if (crowd) crowd->SetUpHuman();
    return level;
}

// Creates the object for one data record and recurses into its children. A non-null syncObj is an
// entity that already exists inside an instantiated template; the record is then applied to it
// instead of to a new object.
engine::Entity* GamePlayGroup::SpawnLevelObjectFromData(const LevelObject& objData, engine::Entity* parent,
                                                            engine::Entity* syncObj) {
    engine::Scene& scene = engine::Runtime::Get().scene();
    GameConfig* config = Config();
    engine::Entity* obj = nullptr;

    if (objData.plugDoorData.isPlugDoor) {
        obj = TemplateLibrary::Instance().Instantiate(config ? config->templatePlugDoor : std::string(), parent);
        if (obj) {
            auto* box = obj->Get<engine::BoxShape>();
            // The box may sit on the template's root or on a child below it.
            if (!box) box = obj->FindInTree<engine::BoxShape>(true);
            if (box) {
                box->center = objData.plugDoorData.boxCenter;
                box->size = objData.plugDoorData.boxSize;
            }
            if (auto* door = obj->Get<PlugDoor>()) door->isLock = objData.plugDoorData.isLock;
            // The template brings its own children, so the child records are matched to those
            // instead of creating duplicates.
            syncObj = obj;
        }
    } else if (objData.crowdData.isCrowd) {
        obj = TemplateLibrary::Instance().Instantiate(config ? config->templateCrowd : std::string(), parent);
        if (obj) {
            const CrowdData& data = objData.crowdData;
            engine::Transform* slotParent = nullptr;
            if (auto* crowd = obj->Get<Crowd>()) {
                crowd->colorHumanGroup = data.colorHumanGroup;
                crowd->numberHuman = data.numberHuman;
                crowd->nodeID = data.nodeID;
                crowd->isKey = data.isKey;
                crowd->positionKey = data.positionKey;
                slotParent = crowd->parentPositionHuman;
            }
            data.ApplyStructure(*obj, slotParent);
        }
    }
    // Reached by plain records and also when a template could not be instantiated: the matching
    // template child is used if there is one, else an empty object with the record's name.
    if (!obj) obj = syncObj ? syncObj : scene.CreateObject(objData.name, parent);

    engine::Transform* parentTransform = parent ? &parent->transform() : nullptr;
    if (obj->transform().parent() != parentTransform) obj->transform().SetParent(parentTransform, false);
    objData.transData.SetTo(obj->transform());

    // An object that already has a mesh, such as a template child, keeps it and its materials.
    if (objData.mesh && !obj->Get<engine::MeshSource>()) {
        auto& assets = engine::AssetLibrary::Instance();
        auto* filter = obj->Add<engine::MeshSource>();
        filter->mesh = assets.FindMesh(*objData.mesh);
        if (!filter->mesh) engine::Log::Warning("Level object " + objData.name + ": no mesh " + *objData.mesh);
        auto* renderer = obj->Add<engine::MeshDraw>();
        for (const auto& name : objData.materials) renderer->materials.push_back(assets.FindMaterial(name));
    }

    if (!objData.childs) return obj;
    const auto& childs = *objData.childs;
    if (syncObj) {
        // Children are paired by index and the shorter side ends the loop. With 3 records and 2
        // template children the third record is ignored; surplus template children stay as the
        // template made them.
        for (std::size_t i = 0; i < childs.size() && static_cast<int>(i) < obj->transform().childCount(); ++i) {
            engine::Entity* child = obj->transform().GetChild(static_cast<int>(i))->entity();
            SpawnLevelObjectFromData(childs[i], obj, child);
        }
    } else {
        for (const auto& child : childs) SpawnLevelObjectFromData(child, obj, nullptr);
    }
    return obj;
}

// RunCheckCrowd must come first: it decides whether a crowd runs and takes the snapshots that
// SetUndoData then stores together with the opened door.
void GamePlayGroup::CheckCrowdRun(PlugDoor* openedDoor) {
    isOnebuild = false;
    ++crowdRunCheckCount;
    if (!levelCurrent) return;
    levelCurrent->RunCheckCrowd();
    levelCurrent->SetUndoData(openedDoor);
}

// Later calls on the same level return at the flag, so the formations are not collapsed again.
void GamePlayGroup::OneCollapsePositionCrowd() {
    if (!isOneCollapse) return;
    isOneCollapse = false;
    if (levelCurrent) levelCurrent->CollapsePositionCrowdGroup(kCollapse);
}

// Lowers the flag that GenerateLevel raises; nothing is built in this call.
void GamePlayGroup::RebuildNavMesh() { isOnebuild = false; }

// The walkable surface covers the level's floor (and at least its default area), so a level wider
// or deeper than the default still has floor under every bar.
void GamePlayGroup::FitSurfaceToLevel() {
    if (!surfaces || !levelCurrent) return;
    engine::Transform* house = levelCurrent->transform().Find("House");
    engine::Transform* furniture = house ? house->Find("Furniture") : nullptr;
    engine::Transform* floor = furniture ? furniture->Find("Floor") : nullptr;
    if (!floor) return;
    // Read once, before the first resize overwrites the surface's own size. A small level after a
    // large one can thus shrink the surface back to the default.
    if (m_DefaultSurfaceSize.x <= 0) m_DefaultSurfaceSize = surfaces->size;
    constexpr float kMargin = 2.0f;
    const engine::Vector3 scale = floor->worldScale();
    // The surface's centre is kept in its own space, while the floor's position is a world
    // position.
    const engine::Vector3 centre = surfaces->transform().ToLocal(floor->position());
    // A mirrored level has a negative x scale, hence fabs. A floor scale of 10 asks for 12 with
    // the margin: a default of 9 grows to 12, a default of 15 stays.
    engine::Vector2 size{std::max(m_DefaultSurfaceSize.x, std::fabs(scale.x) + kMargin),
                         std::max(m_DefaultSurfaceSize.y, std::fabs(scale.z) + kMargin)};
    engine::Vector3 c{centre.x, surfaces->center.y, centre.z};
    if (size.x == surfaces->size.x && size.y == surfaces->size.y && c.x == surfaces->center.x && c.z == surfaces->center.z)
        return;
    surfaces->size = size;
    surfaces->center = c;
    // Without a world there is nothing to redo yet; a later build reads the new size.
    if (surfaces->world()) surfaces->BuildNavMesh();
}

// Bakes with sizeRadius in place of the surface's own radius. Its default of 0.2 is slightly wider
// than the 0.17 that Human::SetDesPoint gives its agent.
void GamePlayGroup::BuildNav() {
    if (!surfaces) return;
    surfaces->overrideRadius = true;
    surfaces->radiusOverride = sizeRadius;
    surfaces->BuildNavMesh();
}

void GamePlayGroup::SetMoveScale() {
    auto* rt = engine::Runtime::Current();
    if (rt && rt->timeScale != kMoveTimeScale) rt->timeScale = kMoveTimeScale;
}

void GamePlayGroup::SetMoveNormal() { SetTimeScale(1.0f); }

// Touch stays off while the door slides. RunCheckCrowd, called when the door reports back, turns
// it on again if no pair of crowds can meet.
void GamePlayGroup::OpenWaitDoor() {
    if (!waitOpenDoor) return;
    if (touchPlug) touchPlug->isCanTouch = false;
    LevelControl* level = levelCurrent;
    waitOpenDoor->TogPlugDoor([level]() {
        if (level) level->RunCheckCrowd();
    });
    waitOpenDoor = nullptr;
}

// Swaps green and red; crowds of another colour keep theirs.
void GamePlayGroup::ConvertColorHuman() {
    engine::Log::Info("Convert Color Human");
    if (!levelCurrent) return;
    for (Crowd* crowd : levelCurrent->crowds) {
        if (!crowd) continue;
        if (crowd->colorHumanGroup == ColorHuman::Green) crowd->colorHumanGroup = ColorHuman::Red;
        else if (crowd->colorHumanGroup == ColorHuman::Red) crowd->colorHumanGroup = ColorHuman::Green;
        crowd->SetColorHuman();
    }
    // The undo records hold the colours from before the swap; walking them back would undo it.
    levelCurrent->ClearUndoHistory();
}

// Shows both head counts and then runs callBack. LevelControl starts its runners from that
// callback with touch already off, so each way out of this method has to call it or pass it on;
// dropping it would leave the level waiting.
void GamePlayGroup::ShowNumberHuman(const InfoCrowd& humanBegin, const InfoCrowd& humanEnd,
                                    std::function<void()> callBack) {
    // Counted before the early returns, so the observation fields change even when the numbers are
    // hidden.
    ++numberShowCount;
    lastNumberBegin = humanBegin.number;
    lastNumberEnd = humanEnd.number;
    if (Game()->isHidenNumberHuman) {
        if (callBack) callBack();
        return;
    }
    IPlayFieldUi* ui = IPlayFieldUi::Get();
    // A true result means the bubbles have taken over the callback; false falls through to the
    // plain labels.
    if (ui && Game()->isMessageBubble && ui->ShowMessageBubbles(humanBegin, humanEnd, callBack)) return;
    engine::Text* begin = ui ? ui->NumberLabel(0) : nullptr;
    engine::Text* end = ui ? ui->NumberLabel(1) : nullptr;
    if (!begin || !end) {
        if (callBack) callBack();
        return;
    }

    auto setUp = [this](engine::Text* label, const InfoCrowd& info) {
        label->transform().SetScale(engine::Vector3::One() * kLabelStartScale);
        label->text = std::to_string(info.number);
        label->color = info.colorCrowd;
        SetPosNumberCrowd(info.positionShow, label->uiRect());
    };
    setUp(begin, humanBegin);
    setUp(end, humanEnd);

    if (sequenceText.IsActive()) sequenceText.Complete();
    // The labels can be gone by the time the sequence ends, so the completion holds checked
    // references instead of raw pointers.
    engine::Ref<engine::Text> beginRef(begin), endRef(end);
    sequenceText = engine::Tween::NewSequence()
                       .Append(engine::Tween::Scale(&begin->transform(), 1.0f, kLabelGrowTime)
                                   .Easing(engine::Ease::Linear))
                       .Join(engine::Tween::Scale(&end->transform(), 1.0f, kLabelGrowTime)
                                 .Easing(engine::Ease::Linear))
                       .OnComplete([callBack, beginRef, endRef]() {
                           if (callBack) callBack();
                           if (beginRef) beginRef->entity()->SetActive(false);
                           if (endRef) endRef->entity()->SetActive(false);
                       });
}

void GamePlayGroup::SetPosNumberCrowd(engine::Transform* node, engine::UiRect* label) {
    SetPosUIToObject(node, label, {0, 0});
}

// Converts the node's world position to screen space and from there into the label space. If the
// node, camera or label space is missing, or the conversion fails, the label keeps its old
// position but is still shown.
void GamePlayGroup::SetPosUIToObject(engine::Transform* node, engine::UiRect* label, engine::Vector2 delta) {
    if (!label) return;
    IPlayFieldUi* ui = IPlayFieldUi::Get();
    engine::UiRect* uiRect = ui ? ui->LabelSpace() : nullptr;
    if (node && cameraViewMap && uiRect) {
        engine::Vector3 screen = cameraViewMap->ProjectToScreen(node->position());
        engine::Vector2 local;
        if (engine::UiRect::ScreenToLocal(*uiRect, {screen.x, screen.y}, local))
            label->anchorPos = local + delta;
    }
    label->entity()->SetActive(true);
}

void GamePlayGroup::SetActiveCameraDoor(bool isActive) {
    if (!cameraDoor) return;
    cameraDoor->entity()->SetActive(isActive);
    // Copied at each activation, so a changed UI camera depth is picked up the next time the door
    // camera is shown.
    if (isActive && cameraViewUi) cameraDoor->depth = cameraViewUi->depth;
}

}  // namespace Tarn
