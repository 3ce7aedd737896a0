#pragma once
// Run-time reading of the stored procedural entries: which node-number list a registered level
// uses. No search runs here; the entries were made by the generator.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "procedural/ProceduralLevel.h"

namespace Tarn {

class ListLevelRandomConfig {
public:
    // The registered generator templates (each the component on its own template object); a
    // template destroyed meanwhile reads as unregistered.
    std::vector<engine::Ref<ProceduralLevel>> dataLevels;

    ProceduralLevel* GetData(const std::string& levelName);
    void MakeDataDictionary();
    // The least difficult stored list reaching the template's manualLevelHard, or "".
    std::string GetRandomNumber(const std::string& levelName);

    // The spawner's question, with the run switches as plain inputs: the list to apply to a level
    // whose root object is `levelRootName`, or nothing (switch off, player level 10 or lower, no
    // entry, blank or unreadable text; the last is logged).
    std::optional<std::vector<int>> GetSpawnNumbers(bool isUseLevelProcedural, int playerLevel,
                                                    const std::string& levelRootName);

private:
    std::unordered_map<std::string, engine::Ref<ProceduralLevel>> dictLevelProcedural;
};

}  // namespace Tarn
