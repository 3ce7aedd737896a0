/*
 * Fills a crowd with humans standing on its slot transforms and changes it during play. SetUpHuman
 * gathers the slots, places and colours the humans and then adds the key; this order matters,
 * because humans are placed by slot index and the key relies on the slots and the mirroring done
 * before it. Later calls add or remove humans, recolour them, pull the slots together or send the
 * key to its target. Humans and slots live in separate lists, matched by index only at the moment
 * a human is placed.
 */
#include "puzzle/Crowd.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/nav/NavComponents.h"
#include "engine/platform/Sound.h"
#include "engine/render/Render.h"
#include "engine/world/Physics.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Game.h"
#include "level/GameConfig.h"
#include "puzzle/Human.h"
#include "puzzle/Key.h"
#include "puzzle/PuzzleTemplates.h"

namespace {

// Puts a human on a point; its agent keeps its own position, so it is moved too.
void PlaceHuman(Human& h, engine::Vector3 pos) {
    if (auto* a = h.agent()) a->Warp(pos);
    else h.transform().set_position(pos);
}

}  // namespace

// Without an assigned parent the first child is taken, so that child has to be the one holding the
// slots. Null when there are no children.
engine::Transform* Crowd::SlotParent() const {
    if (parentPositionHuman) return parentPositionHuman;
    auto& t = entity()->transform();
    return t.childCount() > 0 ? t.GetChild(0) : nullptr;
}

void Crowd::SetUpHuman() {
    GetAllListposition();
    CreatHuman();
    SetColorHuman();
    CreateKey();
}

void Crowd::GetAllListposition() {
    listPositionHuman.clear();
    engine::Transform* slots = SlotParent();
    // With no slots the list stays empty, and CreatHuman then puts each human on the crowd's own
    // position.
    if (!slots) return;
    for (int i = 0; i < slots->childCount(); ++i) listPositionHuman.push_back(slots->GetChild(i));
}

void Crowd::CreatHuman() {
    Tarn::Game* game = Tarn::_BaseBehaviour::Game();
    if (game && game->isFlipLevel && !m_MirroredBack) {
        // For slots below the crowd the two reversed scales cancel: x = 2 becomes -2 and then 2
        // again. CreateKey reads m_MirroredBack, so the humans must be created before the key.
        transform().SetScale({-1, 1, 1});
        if (engine::Transform* slots = SlotParent()) slots->SetScale({-1, 1, 1});
        m_MirroredBack = true;
    }
    listHuman.clear();
    const std::string model = PuzzleAssets::HumanTemplate();
    for (int i = 0; i < numberHuman; ++i) {
        Human* h = nullptr;
        if (engine::Entity* go = PuzzleAssets::Instantiate(model, entity())) h = go->Get<Human>();
        if (!h) {
            engine::Log::Error("Null");
            // Gives up on the rest of the crowd; listHuman keeps the humans already made and gains
            // no null entry.
            return;
        }
        // With numberHuman 5 and three slots, humans 3 and 4 are logged and stand on the crowd's
        // position.
        if (i < static_cast<int>(listPositionHuman.size())) {
            PlaceHuman(*h, listPositionHuman[static_cast<size_t>(i)]->position());
        } else {
            engine::Log::Error("Crowd " + name() + ": no slot for human " + std::to_string(i));
            PlaceHuman(*h, transform().position());
        }
        listHuman.push_back(h);
    }
}

void Crowd::SetColorHuman() {
    for (Human* h : listHuman) {
        if (!h) continue;
        h->colorHuman = h->oldColorHuman = colorHumanGroup;
        h->GetMesh();
        engine::MaterialRef mat = PuzzleAssets::HumanMaterial(colorHumanGroup);
        if (!mat) engine::Log::Info("Null");
        h->SetMaterial(mat);
    }
}

// The stored group colour also applies to humans added later, since CreateNewHuman colours from
// it.
void Crowd::SetColorCrowd(ColorHuman color) {
    colorHumanGroup = color;
    SetColorHuman();
}

void Crowd::CreateKey() {
    if (!isKey) return;
    auto* config = Tarn::_BaseBehaviour::Config();
    engine::Entity* go = config ? PuzzleAssets::Instantiate(config->templateKey, entity()) : nullptr;
    if (!go) {
        engine::Log::Error("Null");
        return;
    }
    keyCrowd = go;
    // The level data keeps the key in the crowd's authored local space; a crowd mirrored back
    // has that space's x reversed.
    engine::Vector3 local = positionKey;
    // A key at x = 1.5 is set to -1.5, which the crowd's scale of -1 turns back to the authored
    // side.
    if (m_MirroredBack) local.x = -local.x;
    go->transform().SetPos(local);
    Key* key = go->Get<Key>();
    if (!key) key = go->Add<Key>();
    key->typeKey = TypeKey::InRoad;
    if (!listPositionHuman.empty()) {
        engine::Vector3 k = go->transform().position();
        // Slot 0 stands in for the first human, who was placed there.
        engine::Vector3 s = listPositionHuman[0]->position();
        float dx = k.x - s.x, dz = k.z - s.z;
        // Ground distance decides the type: an offset of (0.3, 0.2) is about 0.36 and makes the
        // key InHuman, with its box disabled, while (0.3, 0.3) is about 0.42 and leaves it InRoad.
        if (std::sqrt(dx * dx + dz * dz) < 0.4f) {
            key->typeKey = TypeKey::InHuman;
            if (auto* box = go->Get<engine::BoxShape>()) box->set_enabled(false);
        }
    }
    key->parentKey = this;
}

void Crowd::CreateNewHuman() {
    engine::Entity* go = PuzzleAssets::Instantiate(PuzzleAssets::HumanTemplate(), entity());
    Human* h = go ? go->Get<Human>() : nullptr;
    if (!h) {
        engine::Log::Error("Null");
        return;
    }
    listHuman.push_back(h);
    // The newcomer is already in the list, so its slot index is size - 1; beyond the last slot it
    // appears on the crowd's position.
    size_t slot = listHuman.size() - 1;
    engine::Vector3 pos = slot < listPositionHuman.size() ? listPositionHuman[slot]->position() : transform().position();
    PlaceHuman(*h, pos);
    // Recolours the whole list, which also puts the colour fields of the older humans back to the
    // group colour.
    SetColorHuman();
    CreateSpawnEffect(pos);
}

void Crowd::KillHuman(Human* human) {
    if (!human) return;
    engine::Vector3 pos = human->transform().position();
    human->entity()->SetActive(false);
    // Later humans move down one index, so list positions no longer match the slots they were
    // placed on. Don't call this while iterating over listHuman. The human is only deactivated
    // here, not destroyed.
    listHuman.erase(std::remove(listHuman.begin(), listHuman.end(), human), listHuman.end());
    CreateKillEnemyEffect(pos);
}

// Scales the slots towards their parent's origin, then sorts reachable slots to the front. A
// factor of 0.5 takes (2,0,4) to (1,0,2), and repeated calls compound. Humans are not moved here.
void Crowd::CollapsePosition(float valueCollapse) {
    for (auto* slot : listPositionHuman) slot->SetPos(slot->pos() * valueCollapse);
    // Reachability is asked from the first human, so without one the slots are scaled but keep
    // their order.
    if (listHuman.empty() || !listHuman[0]) return;
    Human* first = listHuman[0];
    // Reachability belongs to the slot, not to its place in the list, so each slot is asked once.
    std::unordered_map<engine::Transform*, bool> reachable;
    auto canReach = [&](engine::Transform* slot) {
        auto it = reachable.find(slot);
        if (it == reachable.end()) it = reachable.emplace(slot, first->CheckPath(slot->position())).first;
        return it->second;
    };
    const size_t n = listPositionHuman.size();
    // Writing the bound as i + 1 < n avoids unsigned wrap on an empty list. Unreachable U and
    // reachable R slots ordered U1 R1 U2 R2 end as R1 R2 U2 U1, so the unreachable ones may change
    // order.
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            if (!canReach(listPositionHuman[i]) && canReach(listPositionHuman[j]))
                std::swap(listPositionHuman[i], listPositionHuman[j]);
}

void Crowd::MoveKey(engine::Transform* target) {
    // Cleared even when there is no key object or target to animate.
    isKey = false;
    if (!keyCrowd || !target) return;
    // The completion runs half a second later, so it holds its own references and tests each
    // before use instead of relying on the crowd's members.
    engine::Ref<engine::Entity> key = keyCrowd;
    engine::Ref<engine::Entity> lock = target->entity();
    std::vector<engine::ParticleSystem*> sparks;
    keyCrowd->FindAllInTree<engine::ParticleSystem>(sparks);
    for (auto* p : sparks) p->Play();
    tweener = engine::Tween::Move(keyCrowd, target->position(), 0.5f).OnComplete([key, lock] {
        if (lock) lock->SetActive(false);
        if (key) key->SetActive(false);
        engine::PlaySound(engine::SoundEffect::Unlock);
    });
}

void Crowd::CreateSpawnEffect(engine::Vector3 pos) {
    auto* config = Tarn::_BaseBehaviour::Config();
    if (!config) return;
    if (engine::Entity* fx = PuzzleAssets::Instantiate(config->effectConfig.allySpawnEffect, entity())) {
        // Only x and z follow the given position; the effect keeps the height it was instantiated
        // with.
        fx->transform().set_position({pos.x, fx->transform().position().y, pos.z});
    }
}

void Crowd::CreateKillEnemyEffect(engine::Vector3 pos) {
    auto* config = Tarn::_BaseBehaviour::Config();
    if (!config) return;
    if (engine::Entity* fx = PuzzleAssets::Instantiate(config->effectConfig.killEnemyEffect, entity())) {
        fx->transform().set_position({pos.x, fx->transform().position().y, pos.z});
    }
}

// The key's flight is kept in tweener for this moment; otherwise it could outlive the crowd that
// started it.
void Crowd::OnDestroy() { tweener.Kill(); }
