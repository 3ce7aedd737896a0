#pragma once
// The ListLevelRandomConfig asset as shipped: {"dataLevels": [template, ...]}, each template a
// generator template object (members named like the ProceduralLevel fields) with its object name
// under "name" ("Procedural_" + level name). Loading puts every template on an inactive object of
// its own that survives level loads, so the registry's references stay valid for the run.
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "procedural/ListLevelRandomConfig.h"

namespace Tarn {

// Never fails: a template that is not an object, has no name or does not read is logged (with
// `source` in front) and left out; the others still register.
std::shared_ptr<ListLevelRandomConfig> LoadListLevelRandomConfig(const nlohmann::json& asset, engine::Scene& scene,
                                                                 const std::string& source);

}  // namespace Tarn
