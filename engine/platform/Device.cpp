/*
 * Picks the device in use, vets addresses and implements the device that records requests instead
 * of acting on them. Device::Current() asks the live runtime's DeviceService and otherwise falls
 * back to one static ScriptedDevice. The scripted device passes an address through UrlRefusal
 * before storing and logging it, while files and haptic patterns are stored and logged unchecked.
 */
#include "engine/platform/Device.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"

namespace engine {

Device& Device::Current() {
    if (Runtime* rt = Runtime::Current()) return rt->Service<DeviceService>().device();
    // Built on the first call without a runtime and kept until the process ends, so its facts and
    // recorded calls carry over between such calls.
    static ScriptedDevice fallback;
    return fallback;
}

std::string_view Device::HapticName(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::Selection: return "selection";
        case HapticPattern::LightImpact: return "light impact";
        case HapticPattern::MediumImpact: return "medium impact";
        case HapticPattern::HeavyImpact: return "heavy impact";
        case HapticPattern::Success: return "success";
        case HapticPattern::Warning: return "warning";
        case HapticPattern::Failure: return "failure";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "unknown";
}

void Device::LogHaptic(HapticPattern pattern) { Log::Info("Haptic: " + std::string(HapticName(pattern))); }
void Device::LogOpenUrl(const std::string& url) { Log::Info("Open URL: " + url); }

void Device::OpenFile(const std::filesystem::path& file) { Log::Info("Open file: " + file.string()); }

const char* Device::UrlRefusal(std::string_view url) {
    if (url.empty()) return "the address is empty";
    if (url.front() == '-') return "it would read as an option";
    // Taking unsigned char keeps UTF-8 bytes above 0x7f from turning negative and passing for
    // control characters.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return "it holds control characters";
    const auto colon = url.find(':');
    std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::string_view kAllowed[] = {"http", "https", "mailto", "market", "itms-apps"};
    if (std::find(std::begin(kAllowed), std::end(kAllowed), scheme) == std::end(kAllowed))
        return "only web, mail and store addresses are opened";
    return nullptr;
}

// Set here because the name depends on the build target; the other facts start from the defaults
// in DeviceFacts.
ScriptedDevice::ScriptedDevice() { facts.operatingSystem = Application::platform(); }

void ScriptedDevice::OpenUrl(const std::string& url) {
    if (const char* refused = UrlRefusal(url)) {
        Log::Error(std::string("Cannot open the URL: ") + refused);
        return;
    }
    openedUrls.push_back(url);
    LogOpenUrl(url);
}

void ScriptedDevice::OpenFile(const std::filesystem::path& file) {
    openedFiles.push_back(file.string());
    // The qualified name runs the base version, which logs; a plain OpenFile(file) would call this
    // override again without end.
    Device::OpenFile(file);
}

void ScriptedDevice::PlayHaptic(HapticPattern pattern) {
    haptics.push_back(pattern);
    LogHaptic(pattern);
}

DeviceService::DeviceService(Runtime&) {}

}  // namespace engine
