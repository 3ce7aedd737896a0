#pragma once
// A generator template as a JSON object whose members are named like the ProceduralLevel fields.
// Absent members keep the fields' initial values.
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "procedural/ProceduralLevel.h"

namespace Tarn {

// A member of the wrong type or shape; the message names the member (and index).
struct TemplateError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fills `level` from `j`. The graph comes from "dataGraph" (graph form) or, when that is absent,
// from the string "jsonGraph"; the node numbers likewise from "levelNumberInRoom" or
// "jsonNumberInRoom". Returns the names of members that are not fields (ignored).
std::vector<std::string> LoadProceduralTemplate(const nlohmann::json& j, ProceduralLevel& level);

}  // namespace Tarn
