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
    // Reparents; with keepWorldPose the world pose is kept, otherwise the local one.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int IndexInParent() const;
    void SetIndexInParent(int index);
    Transform* Find(const std::string& childName) const;  // direct child by name

    Vector3 pos() const { return m_Pos; }
    void SetPos(Vector3 p) {
        m_Pos = p;
        Changed();
    }
    Quaternion rot() const { return m_Rot; }
    void SetRot(Quaternion q) {
        m_Rot = q;
        Changed();
    }
    Vector3 scale() const { return m_Scale; }
    void SetScale(Vector3 s) {
        m_Scale = s;
        Changed();
    }
    Vector3 angles() const { return m_Rot.Angles(); }
    void SetAngles(Vector3 e) { SetRot(Quaternion::Euler(e)); }

    // Goes up whenever any transform of the process changes pose or parent, so a cache of world
    // poses can tell in O(1) that nothing moved.
    static std::uint64_t changeCount() { return s_ChangeCount; }

    Vector3 position() const;
    void set_position(Vector3 p);
    Quaternion rotation() const;
    void set_rotation(Quaternion q);
    Vector3 worldAngles() const { return rotation().Angles(); }
    void SetWorldAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
    Vector3 worldScale() const;

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const { return localToWorldMatrix().Inverse(); }
    Vector3 ToWorld(Vector3 p) const { return localToWorldMatrix().MulPoint(p); }
    Vector3 ToLocal(Vector3 p) const { return worldToLocalMatrix().MulPoint(p); }
    Vector3 forward() const { return rotation() * Vector3::Forward(); }
    Vector3 right() const { return rotation() * Vector3::Right(); }
    Vector3 up() const { return rotation() * Vector3::Up(); }

    void Rotate(Vector3 euler) { SetRot(m_Rot * Quaternion::Euler(euler)); }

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
    Vector3 m_Pos;
    Quaternion m_Rot;
    Vector3 m_Scale = Vector3::One();
    mutable bool m_Dirty = true;
    mutable Mat4 m_World;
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

    bool ownActive() const { return m_OwnActive; }
    bool activeInTree() const;
    void SetActive(bool active);

    int layer = 0;
    std::string tag;

    template <class T, class... A>
    T* Add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        AddOwned(std::move(c));
        return raw;
    }
    template <class T>
    T* Get() const {
        for (auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetAll(std::vector<T*>& out) const {
        for (auto& c : m_Components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then its children depth-first in child order.
    template <class T>
    T* FindInTree(bool includeInactive = false) const {
        if (!includeInactive && !activeInTree()) return nullptr;
        if (auto* t = Get<T>()) return t;
        for (auto& ch : m_Children)
            if (auto* t = ch->FindInTree<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void FindAllInTree(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInTree()) return;
        GetAll<T>(out);
        for (auto& ch : m_Children) ch->FindAllInTree<T>(out, includeInactive);
    }
    template <class T>
    T* FindUpward() const {
        for (const Entity* g = this; g; g = g->m_Parent)
            if (auto* t = g->Get<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return m_Components; }
    // Removes a component at once (OnDisable, OnDestroy, then freed).
    void RemoveComponent(Component* c);

    Entity* parent() const { return m_Parent; }
    const std::vector<std::unique_ptr<Entity>>& children() const { return m_Children; }

    bool isDestroyPending() const { return m_DestroyPending; }

private:
    friend class Transform;
    friend class Scene;
    friend class Component;
    void AddOwned(std::unique_ptr<Component> c);
    void OnHierarchyActiveChanged(bool nowActive);
    void DestroyTree();  // OnDisable/OnDestroy for this subtree, children first; marks dead

    Transform m_Transform{this};
    Scene* m_Scene;
    Entity* m_Parent = nullptr;
    std::vector<std::unique_ptr<Entity>> m_Children;
    std::vector<std::unique_ptr<Component>> m_Components;
    bool m_OwnActive = true;
    bool m_DestroyPending = false;
    bool m_KeepAcrossLoads = false;
    bool m_Dead = false;
};

}  // namespace engine
