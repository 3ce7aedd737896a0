// The device facts and requests of a browser page: the canvas's pixels, the density from the
// canvas's pixels to the CSS pixel, the safe-area insets from CSS env(), the network from
// navigator.onLine, addresses in a new tab without a way back to this page, haptics through the
// Vibration API where the browser has it.
#include "app/desktop/DesktopDevice.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/world/Camera.h"

// Each returns a string the caller frees, or takes plain values.
EM_JS(char*, tarn_page_text, (int which), {
    var nav = typeof navigator !== 'undefined' ? navigator : {};
    var text = which === 0 ? (nav.userAgent || 'Browser') : (nav.platform || 'Web');
    return stringToNewUTF8(text);
});

EM_JS(int, tarn_page_online, (), { return (typeof navigator === 'undefined' || navigator.onLine !== false) ? 1 : 0; });

// The canvas's pixels to the CSS pixel, as the window sizes it (WindowPlatformWeb.cpp): the
// device pixel ratio capped at 2.
EM_JS(double, tarn_page_pixel_ratio, (), { return Math.min(2, Math.max(1, window.devicePixelRatio || 1)); });

// env(safe-area-inset-*) is only readable through a styled element.
EM_JS(int, tarn_page_inset, (int side), {
    var names = ['top', 'bottom', 'left', 'right'];
    var probe = document.getElementById('tarn-safe-area');
    if (!probe) {
        probe = document.createElement('div');
        probe.id = 'tarn-safe-area';
        probe.style.cssText = 'position:fixed;visibility:hidden;pointer-events:none;' +
            'padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)';
        document.body.appendChild(probe);
    }
    return parseFloat(getComputedStyle(probe)['padding-' + names[side]]) || 0;
});

// noopener: the opened page gets no handle on the game's tab.
EM_JS(void, tarn_page_open, (const char* url), { window.open(UTF8ToString(url), '_blank', 'noopener'); });

EM_JS(int, tarn_page_vibrate, (int ms), {
    if (typeof navigator === 'undefined' || !navigator.vibrate) return 0;
    return navigator.vibrate(ms) ? 1 : 0;
});

namespace Tarn::Desktop {
namespace {

std::string PageText(int which) {
    char* text = tarn_page_text(which);
    std::string s = text ? text : "";
    std::free(text);
    return s;
}

int VibrationMs(engine::HapticPattern p) {
    using engine::HapticPattern;
    switch (p) {
        case HapticPattern::Selection: return 10;
        case HapticPattern::LightImpact: return 20;
        case HapticPattern::MediumImpact: return 30;
        case HapticPattern::HeavyImpact: return 45;
        case HapticPattern::Success: return 60;
        case HapticPattern::Warning: return 90;
        case HapticPattern::Failure: return 140;
    }
    return 30;
}

}  // namespace

DesktopDevice::DesktopDevice() : m_Model(PageText(0)), m_System(PageText(1)) {}

DesktopDevice::~DesktopDevice() = default;

int DesktopDevice::screenWidth() const { return engine::Screen::width(); }
int DesktopDevice::screenHeight() const { return engine::Screen::height(); }

// A phone's browser lays a CSS pixel out as one density-independent pixel (1/160 inch); the
// canvas has this many of its pixels to the CSS pixel.
float DesktopDevice::dpi() const { return static_cast<float>(160 * tarn_page_pixel_ratio()); }

engine::SafeAreaInsets DesktopDevice::safeArea() const {
    const double ratio = tarn_page_pixel_ratio();
    auto px = [ratio](int side) { return static_cast<int>(tarn_page_inset(side) * ratio + 0.5); };
    return {px(0), px(1), px(2), px(3)};
}

engine::Reachability DesktopDevice::reachability() const {
    return tarn_page_online() ? engine::Reachability::WifiOrLocal : engine::Reachability::None;
}

std::string DesktopDevice::FindOnPath(const std::string&) { return {}; }

bool DesktopDevice::RunOpener(const std::string&) { return false; }

void DesktopDevice::OpenUrl(const std::string& url) {
    if (const char* refused = UrlRefusal(url)) {
        engine::Log::Error(std::string("Cannot open the URL: ") + refused);
        return;
    }
    tarn_page_open(url.c_str());
}

// A page cannot hand a file of its own storage to a viewer.
void DesktopDevice::OpenFile(const std::filesystem::path& file) { Device::OpenFile(file); }

void DesktopDevice::PlayHaptic(engine::HapticPattern pattern) {
    if (!tarn_page_vibrate(VibrationMs(pattern))) LogHaptic(pattern);
}

}  // namespace Tarn::Desktop
