// Server answers the services read, each as the game reads it off the wire: the first byte picks
// the time server's (unix seconds as text), the location service's (a JSON object with the
// country) or the analytics collector's acknowledgement ({"ack": [uids of the batch]}).
#include <memory>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "engine/platform/Http.h"
#include "services/Analytics.h"
#include "services/TimeServer.h"
#include "services/UserLocation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    if (size == 0) return 0;
    std::string body(tarn_fuzz::Text(data + 1, size - 1));
    switch (data[0] % 3) {
        case 0: {
            if (auto seconds = Tarn::TimeServerModule::ParseAnswer(body)) {
                const Tarn::DateTicks utc = Tarn::DateTicks::FromUnixUtc(*seconds);
                (void)Tarn::DateTicks::UtcToLocal(utc).ToString();
                if (utc.UnixSeconds() != *seconds) __builtin_trap();
            }
            break;
        }
        case 1: {
            static Tarn::UserLocationIP location(nullptr, "http://127.0.0.1:9/location");
            if (location.Accept(body)) {
                (void)location.GetRegion();
                (void)location.IsRegionGDPR();
            }
            break;
        }
        case 2: {
            static const std::set<std::string> sent = {"a1", "b2", "c3"};
            auto answer = engine::ParseJsonAnswer(body);
            for (const auto& uid : Tarn::PlatformAnalyticsSim::Acknowledged(answer.get(), sent))
                if (!sent.count(uid)) __builtin_trap();  // only uids of the batch count
            break;
        }
    }
    return 0;
}
