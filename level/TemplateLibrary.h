#pragma once
// Object templates by name: factories that build a tree of objects under a parent and return its
// root. The configuration names templates ("PlugDoor", "Crowd", ...); the game registers the
// factories at start. A template's child order is part of the level data contract: level data
// syncs its child records onto the template's children in order.
#include <functional>
#include <map>
#include <string>

namespace engine {
class Entity;
class Scene;
}  // namespace engine

namespace Tarn {

class TemplateLibrary {
public:
    using Factory = std::function<engine::Entity*(engine::Scene& scene, engine::Entity* parent)>;

    static TemplateLibrary& Instance();

    void Register(const std::string& name, Factory factory);
    bool Has(const std::string& name) const;
    // Builds the template under parent; logs an error and returns null for an unknown name.
    engine::Entity* Instantiate(const std::string& name, engine::Entity* parent) const;
    // Builds the template and returns the root's component of type T (null when absent).
    template <class T>
    T* Instantiate(const std::string& name, engine::Entity* parent) const;

    void Clear() { m_Factories.clear(); }

private:
    std::map<std::string, Factory> m_Factories;
};

}  // namespace Tarn

#include "engine/core/Entity.h"

template <class T>
T* Tarn::TemplateLibrary::Instantiate(const std::string& name, engine::Entity* parent) const {
    engine::Entity* go = Instantiate(name, parent);
    return go ? go->Get<T>() : nullptr;
}
