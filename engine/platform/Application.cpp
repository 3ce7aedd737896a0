/*
 * Answers what the running application is and works out where its files go. ParseCommandLine feeds
 * SetEditor and SetDataFolder; dataFolder() then turns the override or the environment into a
 * path, creates the folder and caches the result. The override and the cached path share one
 * mutex, while the editor flag is a separate atomic. Options belong before the first dataFolder()
 * call, because a string already handed out does not follow a later change.
 */
#include "engine/platform/Application.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <system_error>

#include "engine/core/Log.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#ifndef TARN_VERSION
#define TARN_VERSION "0.1.0"  // keep in step with project(VERSION) in the top CMakeLists
#endif

namespace engine {
namespace {

std::mutex g_pathMutex;
std::filesystem::path g_override;
// Empty means not resolved yet. Once filled, changes to the environment go unseen until
// SetDataFolder clears it.
std::filesystem::path g_resolved;
std::atomic<bool> g_editor{false};

std::filesystem::path DefaultDataPath() {
    // A variable set to an empty string counts as unset here and below, so the search moves on to
    // the next one.
    if (const char* env = std::getenv("TARN_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "Tarn";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "Tarn";
    return std::filesystem::current_path() / "TarnData";
}

}  // namespace

std::string Application::version() { return TARN_VERSION; }
std::string Application::identifier() { return "com.tarn.game"; }
std::string Application::productName() { return "Tarn"; }

std::string Application::platform() {
#if defined(__ANDROID__)
    return "Android";
#elif defined(__APPLE__)
#if TARGET_OS_IPHONE
    return "iOS";
#else
    return "macOS";
#endif
#elif defined(_WIN32)
    return "Windows";
#else
    return "Linux";
#endif
}

bool Application::isEditor() { return g_editor.load(); }
void Application::SetEditor(bool editor) { g_editor.store(editor); }

std::string Application::dataFolder() {
    std::lock_guard lock(g_pathMutex);
    if (g_resolved.empty()) {
        g_resolved = g_override.empty() ? DefaultDataPath() : g_override;
        // With an error_code the call reports failure without throwing. The path stays cached even
        // then, so later calls return it without another attempt or log line.
        std::error_code ec;
        std::filesystem::create_directories(g_resolved, ec);
        if (ec) Log::Error("Could not create the data folder " + g_resolved.string() + ": " + ec.message());
    }
    return g_resolved.string();
}

void Application::SetDataFolder(const std::filesystem::path& path) {
    std::lock_guard lock(g_pathMutex);
    g_override = path;
    g_resolved.clear();
}

bool Application::ParseCommandLine(int argc, const char* const* argv) {
    bool ok = true;
    constexpr std::string_view kDataDir = "--data-dir";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i] ? argv[i] : "";
        if (arg == kDataDir) {
            if (i + 1 < argc && argv[i + 1] && *argv[i + 1]) {
                // The increment consumes the value, so the loop does not read it again as an
                // option.
                SetDataFolder(argv[++i]);
            } else {
                Log::Error("--data-dir needs a folder");
                ok = false;
            }
        } else if (arg.starts_with("--data-dir=")) {
            // The + 1 skips the '=': in "--data-dir=/tmp/a" the value starts at index 11.
            std::string_view value = arg.substr(kDataDir.size() + 1);
            if (value.empty()) {
                Log::Error("--data-dir needs a folder");
                ok = false;
            } else {
                SetDataFolder(std::string(value));
            }
        } else if (arg == "--editor") {
            SetEditor(true);
        }
    }
    return ok;
}

}  // namespace engine
