/*
 * Finds JSON assets in an ordered list of root folders and keeps two caches: configuration files,
 * parsed up front by LoadAll, and level data, read one asset at a time by LoadLevel. LoadAll has
 * to run before LoadGameConfig, which otherwise finds no GameConfig entry and works from defaults.
 * LoadGameConfig passes its level lists to ResolveLevels, which only attaches a load callback, so
 * a level file is opened when its entry is first used.
 */
#include "level/AssetLoader.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "level/LevelCheck.h"

namespace Tarn {

namespace fs = std::filesystem;

AssetLoader::AssetLoader(std::vector<fs::path> roots) : m_Roots(std::move(roots)) {}

std::vector<fs::path> AssetLoader::DefaultRoots() {
    std::vector<fs::path> roots;
    const char* env = std::getenv("TARN_ASSETS_DIR");
    // A variable that is set but empty counts as unset and falls back to the relative assets
    // folder.
    roots.emplace_back(env && *env ? fs::path(env) : fs::path("assets"));
#ifdef TARN_BUILD_ASSETS_DIR
    roots.emplace_back(TARN_BUILD_ASSETS_DIR);
#endif
    return roots;
}

std::optional<Json> AssetLoader::ReadJsonFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine::Log::Error("Cannot read asset file " + file.string());
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // With exceptions turned off, malformed text comes back as a discarded value, tested below,
    // instead of throwing.
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        engine::Log::Error("Asset file " + file.string() + " is not valid JSON; using defaults");
        return std::nullopt;
    }
    return j;
}

std::string AssetLoader::Dump(const Json& j) { return j.dump(2) + "\n"; }

int AssetLoader::LoadAll() {
    // Only configurations are dropped here; levels already in m_Levels stay cached across a
    // reload.
    m_Configs.clear();
    int count = 0;
    for (const fs::path& root : m_Roots) {
        fs::path dir = root / "config";
        std::error_code ec;
        // The error_code overload makes an absent config folder a skipped root rather than an
        // exception.
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<fs::path> files;
        for (auto& e : fs::directory_iterator(dir, ec))
            if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
        // Directory iteration order is unspecified; sorting keeps the order of reads and log
        // messages stable.
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            auto j = ReadJsonFile(f);
            // Counts files, not assets: a broken file counts too, and the same name in two roots
            // adds 2 while m_Configs gains one entry.
            ++count;
            // The first folder that has a file wins. A bad file is logged by ReadJsonFile and its
            // asset then reads as defaults.
            m_Configs.try_emplace(f.stem().string(), f, j ? std::move(*j) : Json::object());
        }
    }
    return count;
}

// The pointer refers into m_Configs, so it is valid only until the next LoadAll clears the map.
const Json* AssetLoader::ConfigJson(const std::string& name) const {
    auto it = m_Configs.find(name);
    return it == m_Configs.end() ? nullptr : &it->second.second;
}

std::string AssetLoader::SourceOf(const std::string& name) const {
    auto it = m_Configs.find(name);
    return it == m_Configs.end() ? name : it->second.first.string();
}

std::shared_ptr<const LevelDataAsset> AssetLoader::LoadLevel(const std::string& name) {
    // A cached null is returned as well, so a level that failed is neither read nor logged again.
    if (auto it = m_Levels.find(name); it != m_Levels.end()) return it->second;
    std::shared_ptr<const LevelDataAsset> result;
    bool found = false;
    // A name is a file name, never a path: keep level look-ups inside the levels folders.
    bool plain = !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                 name != "." && name != "..";
    for (auto it = m_Roots.begin(); plain && it != m_Roots.end() && !found; ++it) {
        fs::path f = *it / "levels" / (name + ".json");
        std::error_code ec;
        if (!fs::is_regular_file(f, ec)) continue;
        // Set before the file is read, so a broken file in an earlier root ends the search and a
        // copy in a later root is not tried.
        found = true;
        if (auto j = ReadJsonFile(f)) {
            // Level data the game cannot play is refused whole, not played with defaults.
            auto asset = std::make_shared<LevelDataAsset>();
            std::vector<std::string> errors;
            if (LevelCheck::ReadLevel(*j, f.string(), *asset, errors)) {
                asset->assetName = name;
                result = asset;
            } else {
                for (const std::string& e : errors) engine::Log::Error(e);
            }
        }
    }
    if (!found) engine::Log::Error("Level data " + name + " not found");
    m_Levels[name] = result;
    return result;
}

void AssetLoader::ResolveLevels(GameConfig& config) {
    // Entries load when first used, through a loader of their own that shares one cache, so the
    // lists outlive this loader and a level is read at most once.
    auto shared = std::make_shared<AssetLoader>(m_Roots);
    // The callback holds the new loader by shared_ptr and every named entry holds the callback, so
    // both live as long as some entry still refers to them.
    auto load = std::make_shared<const LevelDataRef::Loader>(
        [shared](const std::string& name) { return shared->LoadLevel(name); });
    for (ListLevelDataConfig* list : config.AllLevelLists())
        for (LevelDataRef& ref : list->dataLevels) {
            ref.asset = nullptr;
            ref.load = ref.name ? load : nullptr;
        }
}

GameConfig AssetLoader::LoadGameConfig() {
    GameConfig config = Get<GameConfig>("GameConfig");
    if (config.listDataLevels) config.listDataLevels->assetName = "listDataLevels";
    // Names count from 1: index 2 becomes "listLevelVer3", the list that levelVer 3 selects.
    for (size_t i = 0; i < config.listLevelVer.size(); ++i)
        if (config.listLevelVer[i].listData)
            config.listLevelVer[i].listData->assetName = "listLevelVer" + std::to_string(i + 1);
    ResolveLevels(config);
    return config;
}

}  // namespace Tarn
