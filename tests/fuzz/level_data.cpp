// Level data through the game's own reader and its level check, then a short headless play of the
// level in the real game scene (two taps). Data the check refuses never reaches the game.
#include <exception>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "app/game/LevelSim.h"
#include "engine/platform/Json.h"
#include "level/LevelCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    auto json = engine::ParseJson(tarn_fuzz::Text(data, size));
    if (!json) return 0;
    Tarn::LevelDataAsset level;
    std::vector<std::string> errors;
    if (!Tarn::LevelCheck::ReadLevel(*json, "fuzz.json", level, errors) || level.rootLevelObj.name.empty()) return 0;
    Tarn::SimOptions options;
    options.assetsDir = TARN_SOURCE_DIR "/assets";
    options.maxSecondsPerMove = 3;
    std::string error;
    (void)Tarn::PlaySimLevel(level, {"1", "2"}, options, error);
    return 0;
}
