#pragma once
// Scene objects: a name, an own active flag, a layer, a transform with ordered children, and
// components. Parents own their children; the scene owns the roots.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Scene;
class Entity;

class Transform {
public:
    Entity* entity() const { return m_Owner; }
    Transform* parent() const;
    // Reparents; with worldPositionStays the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform* Find(const std::string& childName) const;  // direct child by name

    Vector3 localPosition() const { return m_LocalPosition; }
    void set_localPosition(Vector3 p) {
        m_LocalPosition = p;
        Changed();
    }
    Quaternion localRotation() const { return m_LocalRotation; }
    void set_localRotation(Quaternion q) {
        m_LocalRotation = q;
        Changed();
    }
    Vector3 localScale() const { return m_LocalScale; }
    void set_localScale(Vector3 s) {
        m_LocalScale = s;
        Changed();
    }
    Vector3 localEulerAngles() const { return m_LocalRotation.EulerAngles(); }
    void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }

    // Goes up whenever any transform of the process changes pose or parent, so a cache of world
    // poses can tell in O(1) that nothing moved.
    static std::uint64_t changeCount() { return s_ChangeCount; }

    Vector3 position() const;
    void set_position(Vector3 p);
    Quaternion rotation() const;
    void set_rotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().EulerAngles(); }
    void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
    Vector3 lossyScale() const;

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return rotation().Inverse() * d; }
    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    void Translate(Vector3 d) { set_localPosition(m_LocalPosition + d); }
    void Rotate(Vector3 euler) { set_localRotation(m_LocalRotation * Quaternion::Euler(euler)); }
    void LookAt(Vector3 worldTarget) { set_rotation(Quaternion::LookRotation(worldTarget - position())); }

private:
    friend class Entity;
    friend class Scene;
    explicit Transform(Entity* owner) : m_Owner(owner) {}
    void Changed() {
        ++s_ChangeCount;
        MarkDirty();
    }
    // The world pose is cached until this transform or one above it changes. A dirty transform
    // has only dirty transforms below it, so marking stops at the first one already dirty.
    void MarkDirty();
    void UpdateWorld() const;
    static inline std::uint64_t s_ChangeCount = 0;
    Entity* m_Owner;
    Vector3 m_LocalPosition;
    Quaternion m_LocalRotation;
    Vector3 m_LocalScale = Vector3::One();
    mutable bool m_Dirty = true;
    mutable Matrix4x4 m_World;
    mutable Quaternion m_WorldRotation;
    mutable Vector3 m_WorldScale;
};

class Entity final : public Object {
public:
    // Objects are made through Scene::CreateObject; the scene or the parent owns them.
    explicit Entity(std::string name, Scene* scene);
    ~Entity() override;

    Transform& transform() { return m_Transform; }
    const Transform& transform() const { return m_Transform; }
    Scene* scene() const { return m_Scene; }

    bool activeSelf() const { return m_ActiveSelf; }
    bool activeInHierarchy() const;
    void SetActive(bool active);

    int layer = 0;
    std::string tag;

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AddComponentImpl(std::move(c));
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its children depth-first in child order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : m_Children)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return;
        GetComponents<T>(out);
        for (auto& ch : m_Children) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Entity* g = this; g; g = g->m_Parent)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_Components; }
    // Removes a component at once (OnDisable, OnDestroy, then freed).
    void RemoveComponent(Component* c);

    Entity* parent() const { return m_Parent; }
    const std::vector<std::unique_ptr<Entity>>& children() const { return m_Children; }

    bool isDestroyPending() const { return m_DestroyPending; }
    bool keptAcrossLoads() const { return m_KeepAcrossLoads; }

private:
    friend class Transform;
    friend class Scene;
    friend class Component;
    void AddComponentImpl(std::unique_ptr<Component> c);
    void OnHierarchyActiveChanged(bool nowActive);
    void DestroyTree();  // OnDisable/OnDestroy for this subtree, children first; marks dead

    Transform m_Transform{this};
    Scene* m_Scene;
    Entity* m_Parent = nullptr;
    std::vector<std::unique_ptr<Entity>> m_Children;
    std::vector<std::unique_ptr<Component>> m_Components;
    bool m_ActiveSelf = true;
    bool m_DestroyPending = false;
    bool m_KeepAcrossLoads = false;
    bool m_Dead = false;
};

}  // namespace engine
