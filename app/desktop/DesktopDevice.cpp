/*
 * Answers questions about a Linux machine and passes requests on to the system. The model and
 * system texts are read once in the constructor and kept, while screen size and network state are
 * looked up on each call. OpenUrl and OpenFile check their argument, then share RunOpener, which
 * finds the opener through FindOnPath and spawns it; when that fails, they fall back on what the
 * base class offers. The haptic device is opened by the first PlayHaptic and held until the
 * destructor.
 */
#include "app/desktop/DesktopDevice.h"

#include <SDL.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/world/Camera.h"

extern char** environ;

namespace Tarn::Desktop {
namespace {

std::string Trim(std::string s) {
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
    // base() turns the reverse iterator into the position just after the last non-space character,
    // so only the trailing run is erased. A string of nothing but spaces is already empty here.
    s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
    return s;
}

std::string FirstLine(const char* file) {
    std::ifstream in(file);
    std::string line;
    // A file that is missing or cannot be read leaves the line empty, which callers take as
    // "unknown".
    std::getline(in, line);
    return Trim(line);
}

std::string MachineModel() {
    std::string name = FirstLine("/sys/class/dmi/id/product_name");
    return name.empty() ? "Desktop" : name;
}

// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)"; the kernel alone without os-release.
std::string SystemText() {
    std::string pretty;
    std::ifstream in("/etc/os-release");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            pretty = line.substr(12);
            // The last character goes together with the opening quote; the size check leaves a
            // lone quote as it is.
            if (pretty.size() >= 2 && (pretty.front() == '"' || pretty.front() == '\'')) pretty = pretty.substr(1, pretty.size() - 2);
        }
    std::string kernel;
    if (utsname u{}; uname(&u) == 0) kernel = std::string(u.sysname) + " " + u.release;
    if (pretty.empty()) return kernel.empty() ? "Unknown" : kernel;
    return kernel.empty() ? pretty : pretty + " (" + kernel + ")";
}

// Strength (0..1) and length of the rumble standing in for each pattern.
void Rumble(engine::HapticPattern p, float& strength, Uint32& ms) {
    using engine::HapticPattern;
    // There is no default case: a value outside the list leaves the strength and length the caller
    // set beforehand.
    switch (p) {
        case HapticPattern::Selection: strength = 0.2f, ms = 15; break;
        case HapticPattern::LightImpact: strength = 0.3f, ms = 25; break;
        case HapticPattern::MediumImpact: strength = 0.5f, ms = 35; break;
        case HapticPattern::HeavyImpact: strength = 0.8f, ms = 45; break;
        case HapticPattern::Success: strength = 0.4f, ms = 80; break;
        case HapticPattern::Warning: strength = 0.6f, ms = 100; break;
        case HapticPattern::Failure: strength = 0.9f, ms = 150; break;
    }
}

}  // namespace

DesktopDevice::DesktopDevice() : m_Model(MachineModel()), m_System(SystemText()) {}

DesktopDevice::~DesktopDevice() {
    // The device has to be closed while its subsystem is still up. The flag is set only after a
    // successful init, so the quit is paired with this object's own init.
    if (m_Haptic) SDL_HapticClose(m_Haptic);
    if (m_HapticSubsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

int DesktopDevice::screenWidth() const { return engine::Screen::width(); }
int DesktopDevice::screenHeight() const { return engine::Screen::height(); }

// The window stands in for a phone's screen, so it has a phone's density, not the monitor's: the
// banner and its strip come out as in a headless picture of the same size.
float DesktopDevice::dpi() const { return engine::kPhoneDpi; }

engine::SafeAreaInsets DesktopDevice::safeArea() const { return {}; }

engine::Reachability DesktopDevice::reachability() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return engine::Reachability::None;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, and loopback is up even on a
        // machine with no network.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const int family = a->ifa_addr->sa_family;
        // The list has an entry for each address, so an interface may first appear with a
        // link-layer address and count only at its IP entry.
        up = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && (family == AF_INET || family == AF_INET6);
    }
    freeifaddrs(list);
    return up ? engine::Reachability::WifiOrLocal : engine::Reachability::None;
}

std::string DesktopDevice::FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // A name with a slash would be a path of its own and could lead out of the PATH folders.
    if (!path || name.empty() || name.find('/') != std::string::npos) return {};
    std::string dirs = path;
    // With "/usr/bin:/bin" the colon at 8 moves start to 9; the second entry ends at the size, 13,
    // and start becomes 14, which ends the loop.
    for (size_t start = 0; start <= dirs.size();) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string::npos) colon = dirs.size();
        std::string dir = dirs.substr(start, colon - start);
        start = colon + 1;
        if (dir.empty()) continue;  // an empty entry would mean the working folder: never trusted
        std::string file = dir + "/" + name;
        struct stat st{};
        // stat follows links, so a link to a program counts. Folders often carry the execute bit
        // too, hence the regular file test.
        if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return file;
    }
    return {};
}

bool DesktopDevice::RunOpener(const std::string& arg) {
    const std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return false;
    // No shell: the address is one argument, so none of its characters can change the command.
    std::string arg0 = "xdg-open", arg1 = arg;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads an empty input instead of sharing the app's terminal input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so the message is made from rc and not from
    // errno.
    if (rc != 0) {
        engine::Log::Error("Cannot run " + opener + ": " + std::strerror(rc));
        return false;
    }
    // Reaped off the main thread; a browser may take its time.
    std::thread([pid] {
        // Without a wait the finished child would stay a zombie while the app runs. A signal may
        // interrupt the wait, so only EINTR repeats it.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // True means the opener was started, not that it managed to show anything.
    return true;
}

void DesktopDevice::OpenUrl(const std::string& url) {
    if (const char* refused = UrlRefusal(url)) {
        engine::Log::Error(std::string("Cannot open the URL: ") + refused);
        return;
    }
    if (!RunOpener(url)) LogOpenUrl(url);
}

void DesktopDevice::OpenFile(const std::filesystem::path& file) {
    const std::string path = file.string();
    // The unsigned char parameter matters: bytes of UTF-8 names from 0x80 up would be negative as
    // signed chars and fail the test for control characters.
    if (!file.is_absolute() || std::any_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
        engine::Log::Error("Cannot open the file " + path + ": not an absolute path of printable characters");
        return;
    }
    if (!RunOpener(path)) Device::OpenFile(file);
}

void DesktopDevice::PlayHaptic(engine::HapticPattern pattern) {
    if (!m_HapticTried) {
        // Set before the attempt, so a failure is not retried at every call; a device plugged in
        // later is not picked up.
        m_HapticTried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0) {
            m_HapticSubsystem = true;
            for (int i = 0; i < SDL_NumHaptics() && !m_Haptic; ++i) {
                SDL_Haptic* h = SDL_HapticOpen(i);
                // A device is kept only if it supports rumble and its rumble starts up; otherwise
                // it is closed before the next one is tried.
                if (h && SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) m_Haptic = h;
                else if (h) SDL_HapticClose(h);
            }
        }
    }
    float strength = 0.5f;
    Uint32 ms = 30;
    Rumble(pattern, strength, ms);
    if (!m_Haptic || SDL_HapticRumblePlay(m_Haptic, strength, ms) != 0) LogHaptic(pattern);
}

}  // namespace Tarn::Desktop
