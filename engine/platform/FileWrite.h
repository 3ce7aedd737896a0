#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in the
// same folder, which is flushed, synced and renamed over the target. On any failure the target is
// untouched, the temporary file is removed and false is returned with the reason in *error.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace engine {

bool WriteFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr);

}  // namespace engine
