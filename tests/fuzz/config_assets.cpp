// Every configuration asset as the game reads it; the first byte picks the asset.
#include <exception>

#include "FuzzSupport.h"
#include "engine/core/Runtime.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "procedural/ListLevelRandomConfigAsset.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    // The first byte is the selector, so without it there is nothing to choose by and size - 1
    // would wrap round.
    if (size == 0) return 0;
    auto text = tarn_fuzz::Text(data + 1, size - 1);
    auto json = engine::ParseJson(text);
    if (!json) return 0;
    // The remainder gives every byte value a target: even bytes read the game config, odd ones the
    // random list.
    switch (data[0] % 2) {
        case 0: {
            Tarn::GameConfig config;
            Tarn::AssetLoader::ReadInto(*json, config, "GameConfig.json");
            break;
        }
        case 1: {
            engine::Runtime rt{std::make_unique<engine::ManualClock>()};
            // Parsed again into the type this loader takes. The final false turns a syntax error
            // into a discarded value instead of an exception.
            nlohmann::json plain = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
            auto config = Tarn::LoadListLevelRandomConfig(plain, rt.scene(), "ListLevelRandomConfig.json");
            for (int level : {1, 11, 25}) (void)config->GetSpawnNumbers(true, level, "Procedural_L01_FirstBar");
            break;
        }
    }
    return 0;
}
