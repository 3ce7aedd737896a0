#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Runtime.h"

namespace engine {

Scene::~Scene() {
    for (auto& r : m_Roots) r->DestroyTree();
    m_Roots.clear();
}

GameObject* Scene::CreateObject(const std::string& name, GameObject* parent) {
    auto go = std::make_unique<GameObject>(name, this);
    GameObject* raw = go.get();
    Attach(std::move(go), parent);
    return raw;
}

GameObject* Scene::CreateInactive(const std::string& name, GameObject* parent) {
    auto go = std::make_unique<GameObject>(name, this);
    go->m_ActiveSelf = false;
    GameObject* raw = go.get();
    Attach(std::move(go), parent);
    return raw;
}

void Scene::Attach(std::unique_ptr<GameObject> go, GameObject* parent, int index) {
    go->m_Parent = parent;
    auto& list = parent ? parent->m_Children : m_Roots;
    if (index < 0 || index > static_cast<int>(list.size())) list.push_back(std::move(go));
    else list.insert(list.begin() + index, std::move(go));
}

std::unique_ptr<GameObject> Scene::Detach(GameObject* go) {
    auto& list = go->m_Parent ? go->m_Parent->m_Children : m_Roots;
    auto it = std::find_if(list.begin(), list.end(), [go](auto& p) { return p.get() == go; });
    if (it == list.end()) return nullptr;
    auto owned = std::move(*it);
    list.erase(it);
    go->m_Parent = nullptr;
    return owned;
}

void Scene::Destroy(GameObject* go) {
    if (!go || go->m_Dead || go->m_DestroyPending) return;
    go->m_DestroyPending = true;
    m_PendingObjects.emplace_back(go);
}

void Scene::Destroy(Component* c) {
    if (!c) return;
    m_PendingComponents.emplace_back(c);
}

void Scene::DestroyImmediate(GameObject* go) {
    if (!go || go->m_Dead) return;
    go->DestroyTree();
    auto owned = Detach(go);
}

void Scene::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    // Only roots survive a load; like the usual engines, mark the root of the tree.
    GameObject* root = go;
    while (root->m_Parent) root = root->m_Parent;
    root->m_DontDestroyOnLoad = true;
}

void Scene::Load(const std::function<void(Scene&)>& build) {
    std::vector<GameObject*> doomed;
    for (auto& r : m_Roots)
        if (!r->m_DontDestroyOnLoad) doomed.push_back(r.get());
    for (GameObject* g : doomed) DestroyImmediate(g);
    if (build) build(*this);
}

GameObject* Scene::Find(const std::string& name) const {
    std::vector<const GameObject*> stack;
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const GameObject* g = stack.back();
        stack.pop_back();
        if (g->name() == name && g->activeInHierarchy()) return const_cast<GameObject*>(g);
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

void Scene::FlushDestroyed() {
    // Destroy callbacks may queue more destroys; loop until the queue stays empty.
    while (!m_PendingObjects.empty() || !m_PendingComponents.empty()) {
        auto comps = std::move(m_PendingComponents);
        m_PendingComponents.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) c->gameObject()->RemoveComponent(c);
        auto objs = std::move(m_PendingObjects);
        m_PendingObjects.clear();
        for (auto& r : objs)
            if (GameObject* g = r.get()) DestroyImmediate(g);
    }
}

}  // namespace engine
