/*
 * Keeps one process-wide table of factories by name; a name has to be registered before
 * Instantiate is called for it.
 */
#include "level/TemplateLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace Tarn {

TemplateLibrary& TemplateLibrary::Instance() {
    static TemplateLibrary lib;
    return lib;
}

// Registering a name again replaces its factory.
void TemplateLibrary::Register(const std::string& name, Factory factory) { m_Factories[name] = std::move(factory); }

bool TemplateLibrary::Has(const std::string& name) const { return m_Factories.count(name) > 0; }

engine::Entity* TemplateLibrary::Instantiate(const std::string& name, engine::Entity* parent) const {
    auto it = m_Factories.find(name);
    if (it == m_Factories.end()) {
        engine::Log::Error("No template named \"" + name + "\"");
        return nullptr;
    }
    // Without a parent, the factory gets the runtime's scene.
    engine::Scene& scene = parent ? *parent->scene() : engine::Runtime::Get().scene();
    return it->second(scene, parent);
}

}  // namespace Tarn
