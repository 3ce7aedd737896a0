/*
 * Owns the tree of entities and keeps parent links, transform dirty marks and the structure
 * counter in step by adding and removing objects through Attach and Detach. Destroy only queues a
 * reference; FlushDestroyed later turns the queue into RemoveComponent and DestroyImmediate calls.
 * Load uses the same immediate path for roots that are not kept.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace engine {

Scene::~Scene() {
    for (auto& r : m_Roots) r->DestroyTree();
    m_Roots.clear();
    StructureChanged();
}

Entity* Scene::CreateObject(const std::string& name, Entity* parent) {
    auto go = std::make_unique<Entity>(name, this);
    // Taken before the move, because go is empty once Attach owns the entity.
    Entity* raw = go.get();
    Attach(std::move(go), parent);
    return raw;
}

Entity* Scene::CreateInactive(const std::string& name, Entity* parent) {
    auto go = std::make_unique<Entity>(name, this);
    go->m_OwnActive = false;
    Entity* raw = go.get();
    Attach(std::move(go), parent);
    return raw;
}

void Scene::Attach(std::unique_ptr<Entity> go, Entity* parent, int index) {
    go->m_Parent = parent;
    go->m_Transform.MarkDirty();
    StructureChanged();
    auto& list = parent ? parent->m_Children : m_Roots;
    // With three entries, index 3 inserts at the end, while -1 or 4 appends.
    if (index < 0 || index > static_cast<int>(list.size())) list.push_back(std::move(go));
    else list.insert(list.begin() + index, std::move(go));
}

std::unique_ptr<Entity> Scene::Detach(Entity* go) {
    auto& list = go->m_Parent ? go->m_Parent->m_Children : m_Roots;
    auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
    if (it == list.end()) return nullptr;
    // Moving the pointer out first means erase drops an empty slot instead of freeing the entity.
    auto owned = std::move(*it);
    list.erase(it);
    go->m_Parent = nullptr;
    go->m_Transform.MarkDirty();
    StructureChanged();
    return owned;
}

void Scene::Destroy(Entity* go) {
    // The pending mark keeps an entity from being queued twice.
    if (!go || go->m_Dead || go->m_DestroyPending) return;
    go->m_DestroyPending = true;
    m_PendingObjects.emplace_back(go);
}

void Scene::Destroy(Component* c) {
    if (!c) return;
    m_PendingComponents.emplace_back(c);
}

void Scene::DestroyImmediate(Entity* go) {
    if (!go || go->m_Dead) return;
    go->DestroyTree();
    // Teardown has run while the entity was still in the tree; owned frees it on leaving this
    // scope.
    auto owned = Detach(go);
}

void Scene::KeepAcrossLoads(Entity* go) {
    if (!go) return;
    // Only roots survive a load; like the usual engines, mark the root of the tree.
    Entity* root = go;
    while (root->m_Parent) root = root->m_Parent;
    root->m_KeepAcrossLoads = true;
}

void Scene::Load(const std::function<void(Scene&)>& build) {
    // Collected first, since DestroyImmediate erases from m_Roots and would break a loop over it.
    std::vector<Entity*> doomed;
    for (auto& r : m_Roots)
        if (!r->m_KeepAcrossLoads) doomed.push_back(r.get());
    for (Entity* g : doomed) DestroyImmediate(g);
    if (build) build(*this);
}

Entity* Scene::Find(const std::string& name) const {
    std::vector<const Entity*> stack;
    // Pushed in reverse so the first root is popped first: roots A and B with a child A1 are
    // visited as A, A1, B.
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const Entity* g = stack.back();
        stack.pop_back();
        if (g->name() == name && g->activeInTree()) return const_cast<Entity*>(g);
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

void Scene::FlushDestroyed() {
    // Destroy callbacks may queue more destroys; loop until the queue stays empty.
    while (!m_PendingObjects.empty() || !m_PendingComponents.empty()) {
        // Moved out so that callbacks can queue more without disturbing this loop.
        auto comps = std::move(m_PendingComponents);
        m_PendingComponents.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) c->entity()->RemoveComponent(c);
        auto objs = std::move(m_PendingObjects);
        m_PendingObjects.clear();
        for (auto& r : objs)
            if (Entity* g = r.get()) DestroyImmediate(g);
    }
}

}  // namespace engine
