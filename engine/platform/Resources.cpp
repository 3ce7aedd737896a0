/*
 * Resolves extensionless asset paths to files by trying each resource folder in turn, and reads
 * binary assets whole. The folder list is shared state under a mutex; callers get a copy, so no
 * lock is held during disk access.
 */
#include "engine/platform/Resources.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {
namespace {

std::mutex g_mutex;
std::optional<std::vector<std::filesystem::path>> g_folders;

// Compares whole path components: "ui/../icon" is refused, while "ui/..icon" passes.
bool SafeRelative(const std::string& path) {
    std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

}  // namespace

std::vector<std::filesystem::path> Resources::folders() {
    std::lock_guard lock(g_mutex);
    // Once set, even an empty list replaces the default, and Find then matches nothing. Until then
    // the environment is read on each call.
    if (g_folders) return *g_folders;
    const char* env = std::getenv("TARN_ASSETS_DIR");
    std::filesystem::path root = env && *env ? std::filesystem::path(env) : std::filesystem::path("assets");
    return {root / "Resources"};
}

void Resources::SetFolders(std::vector<std::filesystem::path> folders) {
    std::lock_guard lock(g_mutex);
    g_folders = std::move(folders);
}

std::optional<std::filesystem::path> Resources::Find(const std::string& path,
                                                     const std::vector<std::string>& extensions) {
    if (!SafeRelative(path)) return std::nullopt;
    std::error_code ec;
    // Folder order outranks extension order: with .png before .jpg, a .jpg in the first folder
    // beats a .png in the second.
    for (const auto& folder : folders())
        for (const auto& ext : extensions) {
            std::filesystem::path candidate = folder / (path + ext);
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(const std::string& path) {
    auto file = Find(path, {".bytes"});
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace engine
