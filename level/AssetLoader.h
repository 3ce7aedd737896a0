#pragma once
// Reads the configuration assets (every *.json under <root>/config/, named by file stem) and the
// level data assets (<root>/levels/<name>.json) at start. A file that cannot be read or parsed is
// logged and its asset takes its defaults; a member of the wrong type is logged and keeps its
// default while the rest of the file loads. The loader never writes asset files.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "level/GameConfig.h"
#include "level/JsonFields.h"
#include "level/LevelDataAsset.h"

namespace Tarn {

class AssetLoader {
public:
    // Folders searched in order; the first folder holding an asset of a name provides it.
    explicit AssetLoader(std::vector<std::filesystem::path> roots);
    // $TARN_ASSETS_DIR (or ./assets), then the build tree's assets folder (converted levels).
    static std::vector<std::filesystem::path> DefaultRoots();

    // Reads every configuration file; returns the number of files read.
    int LoadAll();
    const std::vector<std::filesystem::path>& roots() const { return m_Roots; }
    const Json* ConfigJson(const std::string& name) const;

    // The named configuration asset, read into a default-constructed T; a missing asset logs
    // a warning and gives the defaults.
    template <class T>
    T Get(const std::string& name) const {
        T value{};
        const Json* j = ConfigJson(name);
        if (!j) {
            engine::Log::Warning("Configuration asset " + name + " not found; using defaults");
            return value;
        }
        ReadInto(*j, value, SourceOf(name));
        return value;
    }

    // GameConfig with every level list resolved to level data (each read at its first use).
    GameConfig LoadGameConfig();
    // Points each named entry of every level list at its level data, read at the entry's first use
    // (on the thread that plays); entries that fail stay empty (and keep their name).
    void ResolveLevels(GameConfig& config);
    // A level data asset by name, cached; null (and logged) when missing or unreadable.
    std::shared_ptr<const LevelDataAsset> LoadLevel(const std::string& name);

    // Reads JSON text into value; returns false (value reset to defaults) when the text is not
    // JSON of the right shape. Problems are logged with `source` in front.
    template <class T>
    static bool ReadInto(const Json& j, T& value, const std::string& source) {
        JsonReadProblems().clear();
        try {
            T parsed{};
            from_json(j, parsed);
            value = std::move(parsed);
        } catch (const std::exception& e) {
            engine::Log::Error(source + ": " + e.what() + "; using defaults");
            value = T{};
            JsonReadProblems().clear();
            return false;
        }
        for (auto& p : JsonReadProblems()) engine::Log::Warning(source + ": " + p + "; kept the default");
        bool clean = JsonReadProblems().empty();
        JsonReadProblems().clear();
        return clean;
    }
    // Parses a file; nullopt (and a logged error) when it cannot be read or is not JSON.
    static std::optional<Json> ReadJsonFile(const std::filesystem::path& file);
    // The form every asset file is written in: two-space indents, members in declared order.
    static std::string Dump(const Json& j);

private:
    std::string SourceOf(const std::string& name) const;
    std::vector<std::filesystem::path> m_Roots;
    std::map<std::string, std::pair<std::filesystem::path, Json>> m_Configs;
    std::map<std::string, std::shared_ptr<const LevelDataAsset>> m_Levels;
};

}  // namespace Tarn
