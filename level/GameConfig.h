#pragma once
// The configuration root and the assets it holds: level lists, templates, materials, effects,
// character models. Stored as JSON under assets/config/ and read at start (AssetLoader).
// Templates, meshes, materials and effects are referred to by name; the names are resolved by
// whoever instantiates them. An empty name means "not set".
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Templates.h"
#include "level/ColorHuman.h"
#include "level/JsonFields.h"
#include "level/LevelDataAsset.h"

namespace Tarn {


// One entry of a level list: the level data asset's name (null for an empty entry) and, once the
// loader has resolved it, the asset itself. An entry whose asset failed to load stays empty but
// keeps its name, so saving the list loses nothing.
struct LevelDataRef {
    using Loader = std::function<std::shared_ptr<const LevelDataAsset>(const std::string&)>;
    std::optional<std::string> name;
    // Set directly, or read through `load` at first use: start-up reads the played level only.
    mutable std::shared_ptr<const LevelDataAsset> asset;
    mutable std::shared_ptr<const Loader> load;

    const std::shared_ptr<const LevelDataAsset>& Resolve() const {
        if (!asset && load && name) {
            asset = (*load)(*name);
            if (!asset) load.reset();  // failed once (and logged): stays empty
        }
        return asset;
    }
    explicit operator bool() const { return Resolve() != nullptr; }
    const LevelDataAsset* operator->() const { return Resolve().get(); }
    const LevelDataAsset& operator*() const { return *Resolve(); }
};
void to_json(Json& j, const LevelDataRef& r);
void from_json(const Json& j, LevelDataRef& r);

struct ListLevelDataConfig {
    std::vector<LevelDataRef> dataLevels;

    // Logs "Level null : <i>" for every empty entry, then "Done Check Null dataLevels : <name>".
    void CheckNull() const;
    std::string assetName;  // not stored
};

struct LevelDifficultyConfig {
    std::optional<ListLevelDataConfig> listData;
};

struct Param {
    int levelCurent = 0;
    int levelChange = 0;  // 1-based index into baseLevels
};

struct ListLevelTemplateConfig {
    std::vector<Param> listParams;
    std::string sheetDocUrl = "";
    std::vector<std::string> levels;      // LevelControl template names, play order
    std::vector<std::string> baseLevels;  // every available template

    // levels = baseLevels[levelChange - 1] for every row in order; rows pointing outside
    // baseLevels are logged and skipped.
    void SortData();
    // Replaces listParams by imported rows; logs "Load Done Data" + the row count.
    void SetDataFromRows(std::vector<Param> rows);
};

struct ModelData {
    std::string template_;  // Human template ("template" in JSON)
    std::string allyMat;
    std::string enemyMat;
    std::string enemyKillMat;
};

struct CharacterConfig {
    ModelData normalModel;
    ModelData altThemeModel;

    // The theme flag is Game.isAltModelTheme.
    const ModelData& GetData(bool isAltModelTheme) const { return isAltModelTheme ? altThemeModel : normalModel; }
    const std::string& GetModel(bool isAltModelTheme) const { return GetData(isAltModelTheme).template_; }
    // enemyMat for Red, allyMat for Green, enemyKillMat for Gray, nullopt for any other value.
    std::optional<std::string> GetMat(ColorHuman color, bool isAltModelTheme) const;
};

struct MaterialConfig {
    std::string materialPinYellow;
    std::string materialPinGray;
    std::string materialWall;
    std::string materialWallGray;
};

struct EffectConfig {
    std::string allySpawnEffect;
    std::string killEnemyEffect;
    std::string attackEffect;
};

struct GameConfig {
    _EmptyConfig emptyConfig;
    ListLevelTemplateConfig listTemplateLevels;
    std::string templateCrowd;
    std::string templatePlugDoor;
    std::string templateKey;
    std::string templateLock;
    std::string checkHumanTemplate;
    std::optional<ListLevelDataConfig> listDataLevels;
    std::string effectMerge;
    EffectConfig effectConfig;
    CharacterConfig characterConfig;
    std::vector<LevelDifficultyConfig> listLevelVer;
    std::vector<std::string> listFloorMesh;
    MaterialConfig materialConfig;
    std::string listLevelSpawnRandom;  // name of the ListLevelRandomConfig asset

    // The list for Game.levelVer: levelVer 1 and 2 give listDataLevels, levelVer n >= 3 gives
    // listLevelVer[n - 1].listData. Null when that list is absent. A levelVer outside
    // listLevelVer is a configuration error: logged, and the default list is used.
    const ListLevelDataConfig* ListLevelData(int levelVer) const;
    // Entries of ListLevelData when present, else the number of level templates.
    int LevelCount(int levelVer) const;
    bool IsFloorMesh(const std::optional<std::string>& mesh) const;

    // Every level list of the configuration (the default one, then listLevelVer in order).
    std::vector<ListLevelDataConfig*> AllLevelLists();
};

TARN_LEVEL_JSON(ListLevelDataConfig, dataLevels)
TARN_LEVEL_JSON(LevelDifficultyConfig, listData)
TARN_LEVEL_JSON(Param, levelCurent, levelChange)
TARN_LEVEL_JSON(ListLevelTemplateConfig, listParams, sheetDocUrl, levels, baseLevels)
TARN_LEVEL_JSON(ModelData, template_, allyMat, enemyMat, enemyKillMat)
TARN_LEVEL_JSON(CharacterConfig, normalModel, altThemeModel)
TARN_LEVEL_JSON(MaterialConfig, materialPinYellow, materialPinGray, materialWall, materialWallGray)
TARN_LEVEL_JSON(EffectConfig, allySpawnEffect, killEnemyEffect, attackEffect)
TARN_LEVEL_JSON(GameConfig, emptyConfig, listTemplateLevels, templateCrowd, templatePlugDoor, templateKey, templateLock,
                checkHumanTemplate, listDataLevels, effectMerge, effectConfig, characterConfig, listLevelVer,
                listFloorMesh, materialConfig, listLevelSpawnRandom)

}  // namespace Tarn
