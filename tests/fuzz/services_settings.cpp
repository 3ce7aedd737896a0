// The services' own inputs: the first byte picks the settings file (services-settings.json, read
// from disk as the game reads it, then every number the services take from it) or the services
// configuration asset (ServicesConfig.json).
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FuzzSupport.h"
#include "engine/platform/Json.h"
#include "services/ServicesConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    if (size == 0) return 0;
    auto text = tarn_fuzz::Text(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        static const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("tarn-fuzz-settings-" + std::to_string(getpid()) + ".json");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        Tarn::ServicesSettings s = Tarn::ServicesSettings::Defaults();
        if (!s.ApplyFile(file.string())) return 0;
        (void)s.HttpTimeoutSeconds();
        (void)s.AnalyticsQueueCap();
        (void)s.AnalyticsBatchSize();
        (void)s.SdkLateSeconds();
        (void)s.GetAnswerCap("httpMaxAnswerBytes");
        (void)s.GetAnswerCap("sheetMaxAnswerBytes");
        for (const auto& [name, entry] : s.entries()) (void)s.GetNumber(name, 0);
        (void)s.Describe();
    } else {
        auto json = engine::ParseJson(text);
        if (!json) return 0;
        Tarn::ServicesConfig config = Tarn::ServicesConfig::FromJson(*json);
        (void)config.GetRemoteConfigs();
    }
    return 0;
}
