#pragma once
// The device facts and requests of a desktop computer (DesktopDeviceWeb.cpp: of a browser page):
// the window's pixels at a phone's density (the window stands in for a phone's screen), no
// safe-area insets, never a tablet, the machine's model and system from the OS, the network from
// its interfaces. URLs go to `xdg-open` when it is on PATH; haptics rumble the
// first SDL haptic device. Without either, the call is logged as a device without it would.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/platform/Device.h"

struct _SDL_Haptic;

namespace Tarn::Desktop {

class DesktopDevice : public engine::Device {
public:
    DesktopDevice();
    ~DesktopDevice() override;
    DesktopDevice(const DesktopDevice&) = delete;
    DesktopDevice& operator=(const DesktopDevice&) = delete;

    int screenWidth() const override;
    int screenHeight() const override;
    float dpi() const override;
    engine::SafeAreaInsets safeArea() const override;
    bool isTablet() const override { return false; }
    std::string model() const override { return m_Model; }
    std::string operatingSystem() const override { return m_System; }
    engine::Reachability reachability() const override;

    // Runs `xdg-open URL` without a shell, the URL as its one argument, and does not wait.
    // Refused (logged) when Device::UrlRefusal names a reason.
    void OpenUrl(const std::string& url) override;
    // The same opener with the file's absolute path; a path that is not absolute is refused.
    void OpenFile(const std::filesystem::path& file) override;
    void PlayHaptic(engine::HapticPattern pattern) override;

    // The first executable `name` in the folders of $PATH, or empty.
    static std::string FindOnPath(const std::string& name);

private:
    // Starts the opener on `arg`; false when there is none or it cannot start.
    static bool RunOpener(const std::string& arg);
    std::string m_Model, m_System;
    bool m_HapticTried = false, m_HapticSubsystem = false;
    _SDL_Haptic* m_Haptic = nullptr;
};

}  // namespace Tarn::Desktop
