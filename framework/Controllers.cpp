/*
 * Holds the registry's non-template parts: the null log and the map, created on first use.
 */
#include "framework/Controllers.h"

#include "engine/core/Log.h"

namespace Tarn {

void Controllers::LogNull() { engine::Log::Error("add null controller"); }

std::unordered_map<std::type_index, AnyRef>& Controllers::Dict() {
    static std::unordered_map<std::type_index, AnyRef> d;
    return d;
}

}  // namespace Tarn
