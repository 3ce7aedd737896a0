/*
 * Answers which stored number list a level should use. GetSpawnNumbers applies the run conditions,
 * GetRandomNumber picks an entry from the level's template, and GetData finds that template by
 * name in a dictionary filled on first use.
 */
#include "procedural/ListLevelRandomConfig.h"

#include <cctype>

#include "engine/core/Log.h"

namespace Tarn {

void ListLevelRandomConfig::MakeDataDictionary() {
    // A filled dictionary is never rebuilt, so dataLevels has to be complete before the first
    // lookup.
    if (dataLevels.empty() || !dictLevelProcedural.empty()) return;
    for (const auto& level : dataLevels) {
        if (!level) continue;
        // Names are expected to be unique; the first registration of a name is kept.
        if (!dictLevelProcedural.emplace(level->TemplateName(), level).second)
            engine::Log::Warning("ListLevelRandomConfig: duplicate template " + level->TemplateName() + " ignored");
    }
}

ProceduralLevel* ListLevelRandomConfig::GetData(const std::string& levelName) {
    MakeDataDictionary();
    auto it = dictLevelProcedural.find("Procedural_" + levelName);
    return it == dictLevelProcedural.end() ? nullptr : it->second.get();
}

std::string ListLevelRandomConfig::GetRandomNumber(const std::string& levelName) {
    ProceduralLevel* t = GetData(levelName);
    if (!t || t->listProcedural.empty()) return std::string();
    // GetListLevelNumber sorts by rising difficulty when it parses, so the first hit is the
    // easiest that qualifies: with 12, 30 and 45 stored and manualLevelHard at 25, the 30 is
    // returned.
    for (const auto& rec : t->GetListLevelNumber())
        if (static_cast<float>(rec.difficult) >= t->manualLevelHard) return rec.numbers;
    return std::string();
}

std::optional<std::vector<int>> ListLevelRandomConfig::GetSpawnNumbers(bool isUseLevelProcedural, int playerLevel,
                                                                       const std::string& levelRootName) {
    if (!isUseLevelProcedural || playerLevel <= 10) return std::nullopt;
    std::string text = GetRandomNumber(levelRootName);
    // Empty or all-space text means there is no entry and returns quietly; only text that fails to
    // parse is logged.
    bool blank = true;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) blank = false;
    if (blank) return std::nullopt;
    try {
        return JsonToIntList(text);
    } catch (const std::exception& e) {
        engine::Log::Warning("Procedural list of " + levelRootName + " is unreadable (" + e.what() + "); kept authored crowds");
        return std::nullopt;
    }
}

}  // namespace Tarn
