#pragma once
// The application's resource folders: read-only assets addressed by a path without extension,
// looked up in each folder in order ("ui/icon" -> <folder>/ui/icon.png, ...).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Resources {
public:
    // Default: <TARN_ASSETS_DIR or ./assets>/Resources.
    static std::vector<std::filesystem::path> folders();
    static void SetFolders(std::vector<std::filesystem::path> folders);

    // A binary asset: the file "<path>.bytes".
    static std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& path);
    // The first existing file "<path><ext>" for the given extensions (".png", ...).
    static std::optional<std::filesystem::path> Find(const std::string& path, const std::vector<std::string>& extensions);
};

}  // namespace engine
