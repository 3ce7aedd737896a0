#pragma once
// Whole-file writes that never leave a half-written file: the bytes go to a temporary file in the
// same folder, which is flushed, synced and renamed over the target. On any failure the target is
// untouched, the temporary file is removed and false is returned with the reason in *error.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

bool WriteFileAtomic(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::filesystem::path& file, std::string_view text, std::string* error = nullptr);

// Called after every save that reached the data folder (a whole-file write, a preference commit);
// the browser page copies its storage to the browser's database then. None by default. The hook
// runs inside the save and must not save again.
void SetSavedHook(std::function<void()> hook);
void NotifySaved();

}  // namespace engine
