/*
 * Drives component callbacks from changes in the active state of an object tree, and keeps local
 * and world poses in step. A switch on a component or an object ends in Activate or Deactivate,
 * which pair OnEnable with OnDisable and register the component with the scene's runtime between
 * them. Pose setters store local values and mark the subtree dirty; world values are rebuilt on
 * the next read, parents first. Parents own children and the scene owns roots, so reparenting
 * moves ownership between those lists.
 */
#include "engine/core/Entity.h"

#include <algorithm>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"

namespace engine {

// ---- Component ----

Transform& Component::transform() const { return m_Entity->transform(); }

bool Component::isActiveAndEnabled() const {
    return m_Enabled && m_Entity && m_Entity->activeInTree() && !m_Entity->m_Dead;
}

// While the object is inactive only the flag is stored; Activate reads it once the tree becomes
// active.
void Component::set_enabled(bool e) {
    if (m_Enabled == e) return;
    m_Enabled = e;
    if (!m_Entity || !m_Entity->activeInTree()) return;
    if (e) Activate();
    else Deactivate();
}

// Awake runs once, even for a disabled component, since the tree walk activates components
// whatever their own switch says.
void Component::Activate() {
    if (!m_Awoken) {
        m_Awoken = true;
        Awake();
    }
    // Tested after Awake because that callback may disable the component or deactivate its object.
    // m_Running is set before OnEnable, so a nested Activate does not enable it twice.
    if (m_Enabled && !m_Running && m_Entity->activeInTree()) {
        m_Running = true;
        if (auto* rt = m_Entity->scene()->runtime()) rt->Register(this);
        OnEnable();
    }
}

void Component::Deactivate() {
    if (!m_Running) return;
    m_Running = false;
    if (auto* rt = m_Entity->scene()->runtime()) rt->Unregister(this);
    OnDisable();
}

// ---- Transform ----

Transform* Transform::parent() const { return m_Owner->m_Parent ? &m_Owner->m_Parent->m_Transform : nullptr; }

int Transform::childCount() const { return static_cast<int>(m_Owner->m_Children.size()); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &m_Owner->m_Children[index]->m_Transform;
}

Transform* Transform::Find(const std::string& childName) const {
    for (auto& c : m_Owner->m_Children)
        if (c->name() == childName) return &c->m_Transform;
    return nullptr;
}

int Transform::IndexInParent() const {
    const auto& list = m_Owner->m_Parent ? m_Owner->m_Parent->m_Children : m_Owner->m_Scene->m_Roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == m_Owner) return static_cast<int>(i);
    return -1;
}

void Transform::SetIndexInParent(int index) {
    auto& list = m_Owner->m_Parent ? m_Owner->m_Parent->m_Children : m_Owner->m_Scene->m_Roots;
    int cur = IndexInParent();
    // Leaving here also keeps an empty list away from the clamp, whose upper bound would be -1.
    if (cur < 0) return;
    index = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto p = std::move(list[cur]);
    list.erase(list.begin() + cur);
    // The index counts positions after the erase: moving A to 2 in [A, B, C] leaves [B, C], then
    // gives [B, C, A].
    list.insert(list.begin() + index, std::move(p));
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    Entity* np = newParent ? newParent->m_Owner : nullptr;
    if (np == m_Owner->m_Parent) return;
    for (Entity* g = np; g; g = g->m_Parent)
        if (g == m_Owner) return;  // would make a cycle
    // World pose and active state must be read before the move, as they depend on the old parent.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = worldScale();
    bool wasActive = m_Owner->activeInTree();
    Scene* scene = m_Owner->m_Scene;
    auto owned = scene->Detach(m_Owner);
    scene->Attach(std::move(owned), np);
    Changed();
    if (keepWorldPose) {
        set_position(wp);
        set_rotation(wr);
        Vector3 ps = newParent ? newParent->worldScale() : Vector3::One();
        // Turns world scale back into local scale: 6 under a parent of 2 becomes 3. A zero parent
        // scale keeps the world value instead of dividing by zero.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        SetScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
    }
    bool nowActive = m_Owner->activeInTree();
    if (wasActive != nowActive) m_Owner->OnHierarchyActiveChanged(nowActive);
}

void Transform::MarkDirty() {
    if (m_Dirty) return;
    m_Dirty = true;
    for (auto& ch : m_Owner->m_Children) ch->m_Transform.MarkDirty();
}

void Transform::UpdateWorld() const {
    Mat4 local = Mat4::TRS(m_Pos, m_Rot, m_Scale);
    if (auto* p = parent()) {
        // Cleaning the parent first keeps the rule that MarkDirty relies on: a clean transform has
        // no dirty one above it.
        if (p->m_Dirty) p->UpdateWorld();
        m_World = p->m_World * local;
        m_WorldRotation = p->m_WorldRotation * m_Rot;
        m_WorldScale = Vector3::Scale(p->m_WorldScale, m_Scale);
    } else {
        m_World = local;
        m_WorldRotation = m_Rot;
        m_WorldScale = m_Scale;
    }
    m_Dirty = false;
}

Mat4 Transform::localToWorldMatrix() const {
    if (m_Dirty) UpdateWorld();
    return m_World;
}

Vector3 Transform::position() const {
    if (auto* p = parent()) return p->ToWorld(m_Pos);
    return m_Pos;
}

void Transform::set_position(Vector3 p) {
    // Under an unrotated, unscaled parent at (10, 0, 0), world (12, 0, 0) is stored as local (2,
    // 0, 0).
    SetPos(parent() ? parent()->ToLocal(p) : p);
}

Quaternion Transform::rotation() const {
    if (m_Dirty) UpdateWorld();
    return m_WorldRotation;
}

void Transform::set_rotation(Quaternion q) {
    SetRot(parent() ? parent()->rotation().Inverse() * q : q);
}

Vector3 Transform::worldScale() const {
    if (m_Dirty) UpdateWorld();
    return m_WorldScale;
}

// ---- Entity ----

Entity::Entity(std::string name, Scene* scene) : Object(std::move(name)), m_Scene(scene) {}

Entity::~Entity() {
    // Children and components go with their owner; DestroyTree already ran their callbacks.
    m_Children.clear();
    m_Components.clear();
    Scene::StructureChanged();
}

bool Entity::activeInTree() const {
    for (const Entity* g = this; g; g = g->m_Parent)
        if (!g->m_OwnActive) return false;
    return true;
}

void Entity::SetActive(bool active) {
    if (m_OwnActive == active || m_Dead) return;
    bool before = activeInTree();
    m_OwnActive = active;
    bool after = activeInTree();
    // Under an inactive parent the flag changes but the tree state doesn't, so no callbacks run.
    if (before != after) OnHierarchyActiveChanged(after);
}

void Entity::OnHierarchyActiveChanged(bool nowActive) {
    // Components may add or remove components while reacting; walk by index and re-check.
    for (size_t i = 0; i < m_Components.size(); ++i) {
        Component* c = m_Components[i].get();
        if (nowActive) c->Activate();
        else c->Deactivate();
        // The nested change has already walked the components with the newer state; going on would
        // apply the old one over it.
        if (nowActive != activeInTree()) return;  // a callback flipped us back
    }
    for (size_t i = 0; i < m_Children.size(); ++i) {
        Entity* ch = m_Children[i].get();
        // A child switched off by itself was inactive before and stays so, along with its subtree.
        if (ch->m_OwnActive) ch->OnHierarchyActiveChanged(nowActive);
    }
}

void Entity::AddOwned(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->AttachTo(this);
    m_Components.push_back(std::move(c));
    Scene::StructureChanged();
    // Comes last because Activate reaches the scene through the owner set by AttachTo.
    if (activeInTree()) raw->Activate();
}

void Entity::RemoveComponent(Component* c) {
    auto it = std::find_if(m_Components.begin(), m_Components.end(), [c](auto& p) { return p.get() == c; });
    if (it == m_Components.end()) return;
    c->Deactivate();
    if (c->m_Awoken) c->OnDestroy();
    c->MarkDead();
    // Holding the component here delays its destructor until it has left the list and the
    // structure change is announced.
    auto owned = std::move(*it);
    m_Components.erase(it);
    Scene::StructureChanged();
}

void Entity::DestroyTree() {
    if (m_Dead) return;
    for (auto& ch : m_Children) ch->DestroyTree();
    if (activeInTree())
        for (auto& c : m_Components) c->Deactivate();
    for (auto& c : m_Components)
        if (c->m_Awoken) c->OnDestroy();
    // Set only after the callbacks; from here SetActive and a second DestroyTree do nothing.
    m_Dead = true;
    for (auto& c : m_Components) c->MarkDead();
    MarkDead();
}

}  // namespace engine
