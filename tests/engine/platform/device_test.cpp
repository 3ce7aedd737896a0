// The runtime's device: scripted by default (values set by tests, calls recorded and logged as a
// device without haptics or a browser would), replaceable by the front end's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Device.h"

using namespace engine;

namespace {

// Collects log messages for as long as it lives. The listener holds a pointer to this object, so
// it must not be copied or moved, and the destructor takes the listener out before the lines go
// away.
struct LogLines {
    std::vector<std::string> lines;
    // Declared after lines, so the vector exists before the listener can be called.
    int id = Log::AddListener([this](const std::string& m, const std::string&, LogType) { lines.push_back(m); });
    ~LogLines() { Log::RemoveListener(id); }
};

// Overrides the model alone and inherits the recording, so a test can both recognise this device
// and see which calls reached it.
class FixedDevice : public ScriptedDevice {
public:
    std::string model() const override { return "Fixed"; }
};

}  // namespace

TEST(Device, ARuntimeStartsWithAScriptedDeviceThatRecordsAndLogs) {
    Runtime rt{std::make_unique<ManualClock>()};
    // The reference is to the very object that Device::Current returns, as the address check below
    // proves.
    ScriptedDevice& scripted = rt.Service<DeviceService>().scripted();
    Device& device = Device::Current();
    ASSERT_EQ(&device, &scripted);
    EXPECT_EQ(device.operatingSystem(), Application::platform());
    EXPECT_EQ(device.reachability(), Reachability::WifiOrLocal);

    // The facts are changed after the device was fetched, and the getters must show the new values
    // without a new lookup.
    scripted.facts.screenWidth = 1242;
    scripted.facts.screenHeight = 2688;
    scripted.facts.dpi = 458;
    scripted.facts.safeArea = {132, 102, 0, 0};
    scripted.facts.tablet = true;
    scripted.facts.model = "iPhone11,2";
    scripted.facts.reachability = Reachability::Carrier;
    EXPECT_EQ(device.screenWidth(), 1242);
    EXPECT_EQ(device.screenHeight(), 2688);
    EXPECT_FLOAT_EQ(device.dpi(), 458);
    EXPECT_EQ(device.safeArea(), (SafeAreaInsets{132, 102, 0, 0}));
    EXPECT_TRUE(device.isTablet());
    EXPECT_EQ(device.model(), "iPhone11,2");
    EXPECT_EQ(device.reachability(), Reachability::Carrier);

    LogLines log;
    device.PlayHaptic(HapticPattern::MediumImpact);
    device.PlayHaptic(HapticPattern::Failure);
    device.OpenUrl("market://details?id=com.tarn.game");
    // Refused because of its scheme: it leaves a line in the log but no entry in openedUrls. That
    // is why five calls give five log lines but just one opened address.
    device.OpenUrl("javascript:alert(1)");
    device.OpenFile("/data/outbox/mail.eml");
    EXPECT_EQ(scripted.haptics, (std::vector<HapticPattern>{HapticPattern::MediumImpact, HapticPattern::Failure}));
    EXPECT_EQ(scripted.openedUrls, (std::vector<std::string>{"market://details?id=com.tarn.game"}));
    EXPECT_EQ(scripted.openedFiles, (std::vector<std::string>{"/data/outbox/mail.eml"}));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Haptic: medium impact", "Haptic: failure",
                                                   "Open URL: market://details?id=com.tarn.game",
                                                   "Cannot open the URL: only web, mail and store addresses are opened",
                                                   "Open file: /data/outbox/mail.eml"}));
}

TEST(Device, TheFrontEndsDeviceReplacesTheScriptedOneForItsRuntimeOnly) {
    Runtime outer{std::make_unique<ManualClock>()};
    auto own = std::make_shared<FixedDevice>();
    outer.Service<DeviceService>().Set(own);
    EXPECT_EQ(Device::Current().model(), "Fixed");
    {
        // Constructing a runtime makes it the current one; when this block ends, the outer runtime
        // is current again.
        Runtime inner{std::make_unique<ManualClock>()};  // the current runtime has its own device
        EXPECT_EQ(&Device::Current(), &inner.Service<DeviceService>().scripted());
    }
    Device::Current().PlayHaptic(HapticPattern::Success);
    // The call reached the outer runtime's own device, and the scripted one it replaced recorded
    // nothing.
    EXPECT_EQ(own->haptics.size(), 1u);
    EXPECT_TRUE(outer.Service<DeviceService>().scripted().haptics.empty());
    // Null takes the replacement away and brings back the scripted device, whose model is
    // "Headless".
    outer.Service<DeviceService>().Set(nullptr);
    EXPECT_EQ(Device::Current().model(), "Headless");
}

TEST(Device, WithoutARuntimeCallsStillLand) {
    // A precondition: with a runtime still alive, the calls below would test that runtime's
    // device.
    ASSERT_EQ(Runtime::Current(), nullptr);
    LogLines log;
    Device::Current().PlayHaptic(HapticPattern::MediumImpact);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"Haptic: medium impact"}));
}
