/*
 * Keeps the registry's two maps as function-local statics, built on first use, so a controller can
 * register before this file's own statics would exist.
 */
#include "framework/Controllers.h"

#include "engine/core/Log.h"

namespace Tarn {

void Controllers::LogNull() { engine::Log::Error("add null controller"); }

std::unordered_map<std::type_index, AnyRef>& Controllers::Dict() {
    static std::unordered_map<std::type_index, AnyRef> d;
    return d;
}

std::unordered_map<std::string, std::type_index>& Controllers::ByStored() {
    static std::unordered_map<std::string, std::type_index> d;
    return d;
}

// The result points into Dict's map: later Adds leave it valid, Clear does not.
const AnyRef* Controllers::FindStored(const std::string& pointerName) {
    auto& by = ByStored();
    auto it = by.find(pointerName);
    if (it == by.end()) return nullptr;
    auto& d = Dict();
    auto e = d.find(it->second);
    return e == d.end() ? nullptr : &e->second;
}

}  // namespace Tarn
