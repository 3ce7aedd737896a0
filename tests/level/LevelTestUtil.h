/*
 * Gives the level tests scoped access to the log and to a scratch folder, plus small file readers.
 * The two structs acquire in their constructor and release in their destructor, so a test only has
 * to keep them alive while it needs them.
 */
#pragma once
// Shared by the level tests: captured log lines and temporary folders.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace leveltest {

struct LogCapture {
    std::vector<std::pair<engine::LogType, std::string>> lines;
    int id;
    LogCapture() {
        // The listener holds this object's address, so a capture must stay where it was built; the
        // destructor removes the listener before the lines go away.
        id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType t) {
            lines.emplace_back(t, m);
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id); }
    bool Has(engine::LogType t, const std::string& part) const {
        for (auto& [type, m] : lines)
            if (type == t && m.find(part) != std::string::npos) return true;
        return false;
    }
};

struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::random_device rd;
        path = std::filesystem::temp_directory_path() / ("tarn_level_" + std::to_string(rd()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        // With an error_code a failed removal cannot throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path Write(const std::string& rel, const std::string& text) const {
        auto p = path / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

inline std::string ReadText(const std::filesystem::path& p) {
    // Binary mode keeps line endings, so texts can be compared byte for byte.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::filesystem::path> Files(const std::filesystem::path& dir, const std::string& ext) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ext) out.push_back(e.path());
    // Directory order is unspecified; sorting makes runs repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace leveltest
