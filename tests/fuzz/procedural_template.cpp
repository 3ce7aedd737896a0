// Generator templates: read, then solved and listed with a small budget.
#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "procedural/ProceduralLevel.h"
#include "procedural/ProceduralTemplate.h"

// Text that is not JSON, or that the loader refuses by a non-empty result or an exception, ends
// the run early; only a loaded level reaches the two searches.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    auto text = tarn_fuzz::Text(data, size);
    // The false turns parse exceptions off, so bad text gives a discarded value.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return 0;
    Tarn::ProceduralLevel level;
    try {
        if (!Tarn::LoadProceduralTemplate(j, level).empty()) return 0;
    } catch (const std::exception&) {
        return 0;
    }
    // Clamped after loading, so no loaded value outlasts the limits: 5000 becomes 300, -1 becomes
    // 0.
    level.maxTryCount = std::clamp(level.maxTryCount, 0, 300);
    level.maxStepCount = std::clamp(level.maxStepCount, 0, 6);
    level.isListAndSolve = false;
    level.StartFindSolution();
    level.StartFindListNumber(1);
    return 0;
}
