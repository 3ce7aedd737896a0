/*
 * Implements the look-ups and list handling of the configuration root. Level lists hold references
 * that may load on first use, while template lists are rebuilt from imported rows by
 * SetDataFromRows followed by SortData.
 */
#include "level/GameConfig.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Tarn {

void to_json(Json& j, const LevelDataRef& r) { detail::Put(j, r.name); }

void from_json(const Json& j, LevelDataRef& r) {
    // The exception is caught by the enclosing field's reader, so one number among the names
    // leaves the whole dataLevels list at its default.
    if (!j.is_null() && !j.is_string()) throw std::invalid_argument("a level entry is a name or null");
    detail::Get(j, r.name);
    r.asset.reset();
    r.load.reset();
}

void ListLevelDataConfig::CheckNull() const {
    // Testing an entry resolves it, so this check loads every named level in the list that has a
    // loader.
    for (size_t i = 0; i < dataLevels.size(); ++i)
        if (!dataLevels[i]) engine::Log::Error("Level null : " + std::to_string(i));
    engine::Log::Info("Done Check Null dataLevels : " + assetName);
}

void ListLevelTemplateConfig::SortData() {
    levels.clear();
    for (const Param& p : listParams) {
        // With 5 base levels, levelChange 3 picks index 2, while 0 and 6 are skipped. A skipped
        // row leaves no gap, so later levels move up one place.
        if (p.levelChange < 1 || p.levelChange > static_cast<int>(baseLevels.size())) {
            engine::Log::Error("SortData: level " + std::to_string(p.levelCurent) + " names base level " +
                               std::to_string(p.levelChange) + " of " + std::to_string(baseLevels.size()));
            continue;
        }
        levels.push_back(baseLevels[p.levelChange - 1]);
    }
}

void ListLevelTemplateConfig::SetDataFromRows(std::vector<Param> rows) {
    // Only the rows change here; levels keeps its old content until SortData runs.
    listParams = std::move(rows);
    engine::Log::Info("Load Done Data" + std::to_string(listParams.size()));
}

std::optional<std::string> CharacterConfig::GetMat(ColorHuman color, bool isAltModelTheme) const {
    const ModelData& d = GetData(isAltModelTheme);
    switch (color) {
    case ColorHuman::Red: return d.enemyMat;
    case ColorHuman::Green: return d.allyMat;
    case ColorHuman::Gray: return d.enemyKillMat;
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer.
    return std::nullopt;
}

const ListLevelDataConfig* GameConfig::ListLevelData(int levelVer) const {
    int i = levelVer - 1;
    // levelVer 3 gives i = 2, the first index read from listLevelVer; anything lower, zero and
    // negatives included, takes the default list.
    if (i <= 1) return listDataLevels ? &*listDataLevels : nullptr;
    if (i >= static_cast<int>(listLevelVer.size())) {
        engine::Log::Error("levelVer " + std::to_string(levelVer) + " has no level list (listLevelVer holds " +
                           std::to_string(listLevelVer.size()) + "); using the default list");
        return listDataLevels ? &*listDataLevels : nullptr;
    }
    const auto& l = listLevelVer[i].listData;
    // A slot without a list gives null, not the default list, and LevelCount then counts the
    // templates.
    return l ? &*l : nullptr;
}

int GameConfig::LevelCount(int levelVer) const {
    if (const ListLevelDataConfig* l = ListLevelData(levelVer)) return static_cast<int>(l->dataLevels.size());
    return static_cast<int>(listTemplateLevels.levels.size());
}

bool GameConfig::IsFloorMesh(const std::optional<std::string>& mesh) const {
    return mesh && std::find(listFloorMesh.begin(), listFloorMesh.end(), *mesh) != listFloorMesh.end();
}

// The pointers refer into this object, so they hold only while it stays in place and listLevelVer
// is not resized.
std::vector<ListLevelDataConfig*> GameConfig::AllLevelLists() {
    std::vector<ListLevelDataConfig*> out;
    if (listDataLevels) out.push_back(&*listDataLevels);
    for (auto& v : listLevelVer)
        if (v.listData) out.push_back(&*v.listData);
    return out;
}

}  // namespace Tarn
