/*
 * Decides which device answers for the program and implements the scripted one, which records each
 * request and then logs it through the static helpers in Device.
 */
#include "engine/platform/Device.h"

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"

namespace engine {

Device& Device::Current() {
    if (Runtime* rt = Runtime::Current()) return rt->Service<DeviceService>().device();
    // Made on first use and shared from then on, so facts set and calls recorded here last until
    // the process ends. They are separate from those of a runtime's own scripted device.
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
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "unknown";
}

void Device::LogHaptic(HapticPattern pattern) { Log::Info("Haptic: " + std::string(HapticName(pattern))); }
void Device::LogOpenUrl(const std::string& url) { Log::Info("Open URL: " + url); }

// Only a starting value; facts is public and can be overwritten afterwards.
ScriptedDevice::ScriptedDevice() { facts.operatingSystem = Application::platform(); }

void ScriptedDevice::OpenUrl(const std::string& url) {
    openedUrls.push_back(url);
    LogOpenUrl(url);
}

void ScriptedDevice::PlayHaptic(HapticPattern pattern) {
    haptics.push_back(pattern);
    LogHaptic(pattern);
}

DeviceService::DeviceService(Runtime&) {}

}  // namespace engine
