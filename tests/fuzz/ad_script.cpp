// The ad script (tarn --ads-script FILE): read, then one simulated network run on it for a while,
// so the durations and codes it accepts are ones the network can live with.
#include <string>

#include "FuzzSupport.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    auto json = engine::ParseJson(tarn_fuzz::Text(data, size));
    if (!json) return 0;
    std::string error;
    auto script = engine::AdScript::Parse(*json, error);
    if (!script) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    double now = 0;
    engine::SimulatedAdNetwork network(*script, [&now] { return now; });
    network.SetSdkKey("fuzz");
    network.Initialize();
    const std::string unit = script->units.empty() ? std::string("unit") : script->units.begin()->first;
    for (int step = 0; step < 40; ++step) {
        if (step % 10 == 0) network.Load(engine::AdFormat::Interstitial, unit);
        if (step % 10 == 5) network.Show(engine::AdFormat::Interstitial, unit);
        now += 0.5;
        network.Tick();
        engine::MainThreadDispatcher::Main().Drain();
    }
    return 0;
}
