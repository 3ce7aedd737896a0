#pragma once
// Shared pieces of the fuzz targets: quiet logs and the input as text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Log.h"

namespace tarn_fuzz {

inline void Quiet() {
    static bool done = [] {
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        return true;
    }();
    (void)done;
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace tarn_fuzz
