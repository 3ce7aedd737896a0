/*
 * Turns the asset's JSON into a registry of template components. An array element with a usable
 * name gets an object of its own, its component is filled from that same JSON element, and the
 * registry takes it once the read has succeeded. Skipped elements leave no gap, so a position in
 * dataLevels can be lower than the index shown in a log line.
 */
#include "procedural/ListLevelRandomConfigAsset.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "procedural/ProceduralTemplate.h"

namespace Tarn {

std::shared_ptr<ListLevelRandomConfig> LoadListLevelRandomConfig(const nlohmann::json& asset, engine::Scene& scene,
                                                                 const std::string& source) {
    auto config = std::make_shared<ListLevelRandomConfig>();
    auto list = asset.is_object() ? asset.find("dataLevels") : asset.end();
    if (!asset.is_object() || list == asset.end() || !list->is_array()) {
        engine::Log::Warning(source + ": no \"dataLevels\" array; no procedural templates registered");
        return config;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        const auto& t = (*list)[i];
        const std::string where = source + ": dataLevels[" + std::to_string(i) + "]";
        auto name = t.is_object() ? t.find("name") : t.end();
        if (!t.is_object() || name == t.end() || !name->is_string() || name->get<std::string>().empty()) {
            engine::Log::Warning(where + ": a template needs a \"name\"; skipped");
            continue;
        }
        engine::Entity* go = scene.CreateInactive(name->get<std::string>());
        scene.KeepAcrossLoads(go);
        auto* level = go->Add<ProceduralLevel>();
        try {
            // The name was already used for the object above, so it is expected among the members
            // the template reader does not know.
            for (const auto& unknown : LoadProceduralTemplate(t, *level))
                if (unknown != "name") engine::Log::Warning(where + ": ignoring member \"" + unknown + "\"");
        } catch (const TemplateError& e) {
            engine::Log::Warning(where + " (" + name->get<std::string>() + "): " + e.what() + "; skipped");
            // The object exists before its template is read, so a failed read must remove it again
            // or a half-filled template would survive level loads.
            scene.DestroyImmediate(go);
            continue;
        }
        config->dataLevels.emplace_back(level);
    }
    return config;
}

}  // namespace Tarn
