#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"

namespace engine {

class Runtime;

// The object tree of the running game. Roots are owned here; Destroy() takes effect at the end of
// the frame.
class Scene {
public:
    explicit Scene(Runtime* runtime) : m_Runtime(runtime) {}
    ~Scene();
    // Goes up whenever any scene of the process gains, loses or moves an object or a component,
    // so a list found by scanning a scene stays valid while it is unchanged.
    static std::uint64_t structureVersion() { return s_StructureVersion; }
    static void StructureChanged() { ++s_StructureVersion; }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Runtime* runtime() const { return m_Runtime; }

    Entity* CreateObject(const std::string& name, Entity* parent = nullptr);
    // Creates an object that starts inactive: no Awake/OnEnable runs until it is activated, so a
    // factory can fill it first.
    Entity* CreateInactive(const std::string& name, Entity* parent = nullptr);

    // Marks the object (and its subtree) for destruction at the end of this frame.
    void Destroy(Entity* go);
    // Destroys a component at the end of this frame.
    void Destroy(Component* c);
    void DestroyImmediate(Entity* go);
    void KeepAcrossLoads(Entity* go);

    // Destroys every root object not marked to survive, at once, then runs build.
    void Load(const std::function<void(Scene&)>& build);

    const std::vector<std::unique_ptr<Entity>>& roots() const { return m_Roots; }
    Entity* Find(const std::string& name) const;  // first object by name, depth-first

    // Every component of type T in the scene, roots in order, depth-first.
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : m_Roots) r->FindAllInTree<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* FindFirst(bool includeInactive = false) const {
        for (auto& r : m_Roots)
            if (auto* t = r->FindInTree<T>(includeInactive)) return t;
        return nullptr;
    }

    // Runs the deferred destroys; the runtime calls it at the end of each frame.
    void FlushDestroyed();

private:
    static inline std::uint64_t s_StructureVersion = 0;
    friend class Transform;
    friend class Entity;
    std::unique_ptr<Entity> Detach(Entity* go);
    void Attach(std::unique_ptr<Entity> go, Entity* parent, int index = -1);

    Runtime* m_Runtime;
    std::vector<std::unique_ptr<Entity>> m_Roots;
    std::vector<Ref<Entity>> m_PendingObjects;
    std::vector<Ref<Component>> m_PendingComponents;
};

}  // namespace engine
