/*
 * Demangles type names and holds the single lookup table that every component shares for
 * scene-wide finds.
 */
#include "framework/BaseBehaviour.h"

#include <cxxabi.h>

#include <cstdlib>

namespace Tarn {

std::string FullTypeName(const std::type_info& type) {
    int status = 0;
    char* s = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && s) ? s : type.name();
    // The demangler allocates with malloc; free accepts null after a failure.
    std::free(s);
    return name;
}

}  // namespace Tarn

std::unordered_map<std::type_index, Tarn::AnyRef>& BaseBehaviour::FindDictionary() {
    static std::unordered_map<std::type_index, Tarn::AnyRef> d;
    return d;
}
