#pragma once
// Facts about the device the game runs on and the few things it asks of it (open a web page or
// a file, play a haptic pattern). The front end sets its own device on the runtime; everything else
// (headless runs, tests) gets a ScriptedDevice whose values tests set and whose calls they read.
//
//   engine::Device::Current().PlayHaptic(engine::HapticPattern::MediumImpact);
//   rt.Service<engine::DeviceService>().Set(std::make_shared<MyDevice>());
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Runtime;

// Parts of the screen covered by notches, rounded corners or system bars, in pixels.
struct SafeAreaInsets {
    int top = 0, bottom = 0, left = 0, right = 0;
    bool operator==(const SafeAreaInsets&) const = default;
};

// How the internet can be reached right now.
enum class Reachability {
    None,         // not at all
    Carrier,      // through the mobile carrier's data network
    WifiOrLocal,  // through wifi or a wired local network
};

enum class HapticPattern { Selection, LightImpact, MediumImpact, HeavyImpact, Success, Warning, Failure };

class Device {
public:
    virtual ~Device() = default;

    virtual int screenWidth() const = 0;   // pixels
    virtual int screenHeight() const = 0;  // pixels
    virtual float dpi() const = 0;         // pixels per inch
    virtual SafeAreaInsets safeArea() const = 0;
    virtual bool isTablet() const = 0;
    virtual std::string model() const = 0;            // e.g. "iPhone10,3"
    virtual std::string operatingSystem() const = 0;  // e.g. "iOS 16.1"
    virtual Reachability reachability() const = 0;

    // Hands the address to the system (browser, store). Nothing waits for it. Only addresses
    // UrlRefusal passes are opened; others are logged and dropped.
    virtual void OpenUrl(const std::string& url) = 0;
    // Hands a file the game wrote (a mail draft) to the system's viewer for its kind. The base
    // only logs "Open file: " + file.
    virtual void OpenFile(const std::filesystem::path& file);
    // Plays the pattern where the device can; otherwise logs "Haptic: " + HapticName(pattern).
    virtual void PlayHaptic(HapticPattern pattern) = 0;

    // The current runtime's device; with no runtime alive, a process-wide ScriptedDevice.
    static Device& Current();

    // "medium impact", "failure", ...
    static std::string_view HapticName(HapticPattern pattern);
    // The log lines of a device that cannot do the thing: "Haptic: medium impact", "Open URL: " + url.
    static void LogHaptic(HapticPattern pattern);
    static void LogOpenUrl(const std::string& url);
    // Why an address must not be opened, or null when it may: empty, starting with '-' (an option
    // to an opener), holding control characters, or a scheme other than http, https, mailto and
    // the stores' (market, itms-apps), since file:, javascript: and the like would act on the
    // device rather than show a page.
    static const char* UrlRefusal(std::string_view url);
};

// The density of a usual phone (a 1080 x 1920 screen of about 5.2 inches): what the scripted
// device and the desktop window report, so a picture lays out as on the phone it stands for.
constexpr float kPhoneDpi = 420;

// Every value a ScriptedDevice reports.
struct DeviceFacts {
    int screenWidth = 1080, screenHeight = 1920;
    float dpi = kPhoneDpi;
    SafeAreaInsets safeArea;
    bool tablet = false;
    std::string model = "Headless";
    std::string operatingSystem;  // the platform's name when made, e.g. "Linux"
    Reachability reachability = Reachability::WifiOrLocal;
};

// A device of settable facts that records what it was asked to do and logs it as a device
// without a browser or haptics would.
class ScriptedDevice : public Device {
public:
    ScriptedDevice();

    DeviceFacts facts;
    std::vector<std::string> openedUrls;   // every OpenUrl UrlRefusal let through, in order
    std::vector<std::string> openedFiles;  // every OpenFile, in order
    std::vector<HapticPattern> haptics;    // every PlayHaptic, in order

    int screenWidth() const override { return facts.screenWidth; }
    int screenHeight() const override { return facts.screenHeight; }
    float dpi() const override { return facts.dpi; }
    SafeAreaInsets safeArea() const override { return facts.safeArea; }
    bool isTablet() const override { return facts.tablet; }
    std::string model() const override { return facts.model; }
    std::string operatingSystem() const override { return facts.operatingSystem; }
    Reachability reachability() const override { return facts.reachability; }
    void OpenUrl(const std::string& url) override;
    void OpenFile(const std::filesystem::path& file) override;
    void PlayHaptic(HapticPattern pattern) override;
};

// The runtime's device: `rt.Service<DeviceService>()`. Starts with its own ScriptedDevice.
class DeviceService {
public:
    explicit DeviceService(Runtime&);

    Device& device() { return m_Device ? *m_Device : m_Scripted; }
    // The front end's device; null goes back to the scripted one.
    void Set(std::shared_ptr<Device> device) { m_Device = std::move(device); }
    // The scripted device, in use while none was set.
    ScriptedDevice& scripted() { return m_Scripted; }

private:
    ScriptedDevice m_Scripted;
    std::shared_ptr<Device> m_Device;
};

}  // namespace engine
