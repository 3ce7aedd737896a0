// Configuration assets and level data: every field survives a round trip, the shipped files load
// and save unchanged, the list and look-up rules, and bad files.
#include <gtest/gtest.h>

#include "LevelTestUtil.h"
#include "level/AssetLoader.h"
#include "level/GameConfig.h"
#include "level/source/LevelSource.h"

using namespace Tarn;
using leveltest::LogCapture;
using leveltest::TempDir;

namespace {

// Built from the source directory macro, so the tests find the assets whatever folder they are
// started in.
const std::filesystem::path kAssets = std::filesystem::path(TARN_SOURCE_DIR) / "assets";

// Reads the JSON into a value-initialised T and writes that T out again. Only what T itself holds
// can come back, so comparing the result with the input shows a member that is dropped, renamed or
// moved.
template <class T>
Json RoundTrip(const Json& in) {
    T value{};
    from_json(in, value);
    Json out = value;
    return out;
}

// Takes the keys in the order the object iterates them, so comparing with a vector checks the
// member order as well as which members exist.
std::vector<std::string> Keys(const Json& j) {
    std::vector<std::string> k;
    for (auto& [key, v] : j.items()) k.push_back(key);
    return k;
}

// Builds a list without a loader or any file. A name gets an empty level asset; nullopt gives an
// entry with neither a name nor data, which stands for a null element in the JSON.
ListLevelDataConfig List(std::vector<std::optional<std::string>> names) {
    ListLevelDataConfig l;
    for (auto& n : names) l.dataLevels.push_back(LevelDataRef{n, n ? std::make_shared<LevelDataAsset>() : nullptr});
    return l;
}

}  // namespace

TEST(ConfigAssets, ShippedConfigFilesLoadAndSaveUnchanged) {
    auto files = leveltest::Files(kAssets / "config", ".json");
    ASSERT_FALSE(files.empty());
    for (auto& f : files) {
        SCOPED_TRACE(f.string());
        auto j = AssetLoader::ReadJsonFile(f);
        ASSERT_TRUE(j);
        // Other files in the config folder only have to parse; the field and text comparison is
        // for GameConfig alone.
        if (f.stem() == "GameConfig") {
            LogCapture log;
            GameConfig c;
            EXPECT_TRUE(AssetLoader::ReadInto(*j, c, f.string()));
            Json out = c;
            EXPECT_EQ(out, *j);  // ordered: same members, same order, same values
            // Comparing the text as well as the JSON values also pins indentation, number format
            // and line ends, so saving an unchanged config leaves no difference in the file.
            EXPECT_EQ(AssetLoader::Dump(out), leveltest::ReadText(f));
        }
    }
}

TEST(ConfigAssets, ShippedGameConfigCoversEveryLevelVerAndShippedLevel) {
    AssetLoader loader({kAssets});
    // The count alone does not show that the config was readable: a broken file is counted too, as
    // BadFileGivesDefaultsAndIsLeftUntouched shows. The check on listDataLevels below covers that.
    ASSERT_GE(loader.LoadAll(), 1);
    GameConfig c = loader.Get<GameConfig>("GameConfig");
    ASSERT_TRUE(c.listDataLevels);
    // One element for each levelVer from 1 to 9; levelVer n belongs to element n - 1.
    ASSERT_EQ(c.listLevelVer.size(), 9u);
    std::set<std::string> sources;
    // The stem drops folder and extension, which leaves the form in which the lists name their
    // levels.
    for (auto& f : leveltest::Files(kAssets / "levels", ".tarn")) sources.insert(f.stem().string());
    EXPECT_GE(sources.size(), 20u);
    for (int ver = 1; ver <= 9; ++ver) {
        const ListLevelDataConfig* l = c.ListLevelData(ver);
        // Fatal, because the pointer is dereferenced in the loop below.
        ASSERT_NE(l, nullptr) << ver;
        EXPECT_GT(c.LevelCount(ver), 16) << "the replay cycle needs more than 16 levels";
        std::set<std::string> listed;
        for (auto& e : l->dataLevels) {
            ASSERT_TRUE(e.name);
            EXPECT_TRUE(sources.count(*e.name)) << *e.name << " has no source";
            // A duplicate has to be caught while inserting: the set comparison at the end of the
            // loop would not notice it.
            EXPECT_TRUE(listed.insert(*e.name).second) << *e.name << " is listed twice in levelVer " << ver;
        }
        // The default list and the one every player ends on (levelVer 5) hold every level; the
        // lists A/B tests compare with them may leave some out.
        if (ver <= 2 || ver == 5) EXPECT_EQ(listed, sources) << "levelVer " << ver;
    }
}

// Sets the fields to recognisable values, writes the config and reads it back. The comparison is
// made on JSON, so it is about what gets saved and not about the level objects the entries point
// to.
TEST(ConfigAssets, EveryFieldOfAFullyFilledConfigSurvivesInDeclaredOrder) {
    GameConfig c;
    c.emptyConfig.configData = 7;
    c.listTemplateLevels.listParams = {{3, 2}, {4, 1}};
    c.listTemplateLevels.sheetDocUrl = "http://127.0.0.1/sheet";
    c.listTemplateLevels.levels = {"T2"};
    c.listTemplateLevels.baseLevels = {"T1", "T2"};
    c.templateCrowd = "C";
    c.templatePlugDoor = "P";
    c.templateKey = "K";
    c.templateLock = "L";
    c.checkHumanTemplate = "S";
    // The null sits between two names, so dropping it on the way would move "b" from index 2 to
    // index 1.
    c.listDataLevels = List({"a", std::nullopt, "b"});
    c.effectMerge = "M";
    c.effectConfig = {"e1", "e2", "e3"};
    c.characterConfig = {{"h", "g", "r", "k"}, {"h2", "g2", "r2", "k2"}};
    // One element without a list and one with a list, so both forms of the optional are written
    // and read.
    c.listLevelVer = {LevelDifficultyConfig{}, LevelDifficultyConfig{List({"c"})}};
    c.listFloorMesh = {"Floor", "Rug"};
    c.materialConfig = {"m1", "m2", "m3", "m4"};
    c.listLevelSpawnRandom = "R";
    Json j = c;
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"emptyConfig", "listTemplateLevels", "templateCrowd", "templatePlugDoor",
                                                  "templateKey", "templateLock", "checkHumanTemplate", "listDataLevels",
                                                  "effectMerge", "effectConfig", "characterConfig", "listLevelVer",
                                                  "listFloorMesh", "materialConfig", "listLevelSpawnRandom"}));
    EXPECT_EQ(Keys(j["characterConfig"]["normalModel"]),
              (std::vector<std::string>{"template", "allyMat", "enemyMat", "enemyKillMat"}));
    // An entry without a name is written as a plain null in its own place, not as an object and
    // not left out.
    EXPECT_EQ(j["listDataLevels"]["dataLevels"][1], nullptr);
    EXPECT_TRUE(j["listLevelVer"][0]["listData"].is_null());
    Json again = RoundTrip<GameConfig>(j);
    EXPECT_EQ(again, j);
    // A second pass through text changes nothing either.
    EXPECT_EQ(RoundTrip<GameConfig>(Json::parse(again.dump())), j);
}

// levelVer 1 and 2 use the default list, 3 to 9 use their own element, and a number past the end
// falls back to the default list with an error.
TEST(ConfigAssets, LevelVerSelectsTheList) {
    GameConfig c;
    c.listDataLevels = List({"d1", "d2"});
    // Element i gets i + 1 entries, so each list is as long as the levelVer that selects it:
    // levelVer 3 reads index 2, which holds 3 entries. A look-up off by one would return the wrong
    // count.
    for (int i = 0; i < 9; ++i) c.listLevelVer.push_back({List(std::vector<std::optional<std::string>>(size_t(i + 1), "x"))});
    // Addresses are compared, not contents: the result points into the config itself, so it must
    // not be used after the config is gone or its lists have been replaced.
    EXPECT_EQ(c.ListLevelData(1), &*c.listDataLevels);
    EXPECT_EQ(c.ListLevelData(2), &*c.listDataLevels);  // the first two elements are never read
    EXPECT_EQ(c.ListLevelData(3), &*c.listLevelVer[2].listData);
    EXPECT_EQ(c.LevelCount(3), 3);
    EXPECT_EQ(c.LevelCount(9), 9);
    LogCapture log;
    // Only nine elements exist, so 11 selects none. The caller still gets a usable list, and the
    // error names the number that was asked for.
    EXPECT_EQ(c.ListLevelData(11), &*c.listDataLevels);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "levelVer 11"));
}

// The count comes from the selected data list, then from the default list, and from the template
// levels only when neither exists.
TEST(ConfigAssets, LevelCountFallsBackToTemplatesWithoutADataList) {
    GameConfig c;
    c.listTemplateLevels.levels = {"a", "b", "c"};
    EXPECT_EQ(c.ListLevelData(1), nullptr);
    EXPECT_EQ(c.LevelCount(1), 3);
    c.listLevelVer.resize(3);  // levelVer 3 names an element without a list
    EXPECT_EQ(c.LevelCount(3), 3);
    // The default list now exists with a single null entry, so the count is 1 and no longer the 3
    // template names. Having a list is what decides, not whether its entries can be played.
    c.listDataLevels = List({std::nullopt});
    EXPECT_EQ(c.LevelCount(1), 1);  // an empty entry still counts
}

TEST(ConfigAssets, FloorMeshAndCharacterLookUps) {
    GameConfig c;
    c.listFloorMesh = {"Floor"};
    EXPECT_TRUE(c.IsFloorMesh("Floor"));
    EXPECT_FALSE(c.IsFloorMesh("Chair"));
    // An object without a mesh has no mesh name, and that must not count as a floor.
    EXPECT_FALSE(c.IsFloorMesh(std::nullopt));

    // Each model lists its template, then the ally, enemy and kill materials. The flag picks the
    // second model; the colour picks the material: Green the ally one, Red the enemy one, Gray the
    // kill one.
    CharacterConfig cc{{"Human", "ally", "enemy", "kill"}, {"Alt", "allyAlt", "enemyAlt", "killAlt"}};
    EXPECT_EQ(cc.GetModel(false), "Human");
    EXPECT_EQ(cc.GetModel(true), "Alt");
    EXPECT_EQ(cc.GetMat(ColorHuman::Red, false), "enemy");
    EXPECT_EQ(cc.GetMat(ColorHuman::Green, false), "ally");
    EXPECT_EQ(cc.GetMat(ColorHuman::Gray, true), "killAlt");
    // A number outside the enum, as a data file could hold, gives no material instead of one of
    // the three.
    EXPECT_EQ(cc.GetMat(static_cast<ColorHuman>(7), false), std::nullopt);
}

TEST(ConfigAssets, CheckNullAndSortData) {
    ListLevelDataConfig l = List({"a", std::nullopt, "c", std::nullopt});
    l.assetName = "Levels";
    LogCapture log;
    // Reports each empty entry by its zero-based index, here 1 and 3, and then logs one closing
    // line with the asset's name. The named entry 0 must not be reported.
    l.CheckNull();
    EXPECT_TRUE(log.Has(engine::LogType::Error, "Level null : 1"));
    EXPECT_TRUE(log.Has(engine::LogType::Error, "Level null : 3"));
    EXPECT_FALSE(log.Has(engine::LogType::Error, "Level null : 0"));
    EXPECT_TRUE(log.Has(engine::LogType::Log, "Done Check Null dataLevels : Levels"));

    ListLevelTemplateConfig t;
    t.baseLevels = {"b1", "b2", "b3"};
    t.levels = {"old"};
    // The second number of a row picks a base level, counted from 1: 3 gives b3, 1 gives b1, 9 is
    // past the three base levels, and 3 gives b3 again. The same base level may be used more than
    // once.
    t.listParams = {{1, 3}, {2, 1}, {3, 9}, {4, 3}};
    // Rebuilds levels from the rows instead of adding to it, so "old" is gone afterwards.
    t.SortData();
    EXPECT_EQ(t.levels, (std::vector<std::string>{"b3", "b1", "b3"}));  // row 3 points nowhere: logged, skipped
    EXPECT_TRUE(log.Has(engine::LogType::Error, "SortData"));
}

TEST(AssetLoaderTest, BadFileGivesDefaultsAndIsLeftUntouched) {
    TempDir dir;
    // Cut off after one complete member. The expected empty templateCrowd shows that nothing is
    // taken from the readable part of a file that does not parse.
    const std::string bad = "{ \"templateCrowd\": \"C\", ";
    auto path = dir.Write("config/GameConfig.json", bad);
    LogCapture log;
    AssetLoader loader({dir.path});
    EXPECT_EQ(loader.LoadAll(), 1);
    GameConfig c = loader.LoadGameConfig();
    EXPECT_EQ(c.templateCrowd, "");
    EXPECT_FALSE(c.listDataLevels);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "not valid JSON"));
    // The loader must not write its defaults over a file it could not read, or the content that
    // could still be repaired would be lost.
    EXPECT_EQ(leveltest::ReadText(path), bad);
}

// Unlike broken syntax, a wrong type costs only the field it is in. The number 5 leaves
// templateCrowd empty, while templateKey and listFloorMesh, which come after it, still load. Each
// bad field leaves a warning.
TEST(AssetLoaderTest, AFieldOfTheWrongTypeKeepsItsDefaultAndTheRestLoads) {
    TempDir dir;
    dir.Write("config/GameConfig.json",
              R"({"templateCrowd": 5, "templateKey": "Key", "emptyConfig": {"configData": "x"}, "listFloorMesh": ["Floor"]})");
    LogCapture log;
    AssetLoader loader({dir.path});
    loader.LoadAll();
    GameConfig c = loader.Get<GameConfig>("GameConfig");
    EXPECT_EQ(c.templateCrowd, "");
    EXPECT_EQ(c.templateKey, "Key");
    EXPECT_EQ(c.emptyConfig.configData, 0);
    EXPECT_EQ(c.listFloorMesh, std::vector<std::string>{"Floor"});
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "templateCrowd"));
    EXPECT_TRUE(log.Has(engine::LogType::Warning, "emptyConfig"));
}

// The least level data the game plays: a floor and two crowds.
static std::string PlayableLevel(const std::string& name, const std::string& firstCount = "2") {
    // firstCount is pasted in as raw JSON, without quotes, so a caller can pass a number that no
    // int could hold.
    return R"({"rootLevelObj": {"name": ")" + name + R"(", "childs": [
  {"name": "House", "childs": [{"name": "Floor", "mesh": "Floor", "transData": {"scale": {"x": 5, "y": 1, "z": 5}}}]},
  {"name": "Crowds", "childs": [
    {"name": "Crowd_A", "crowdData": {"isCrowd": true, "numberHuman": )" + firstCount + R"(}},
    {"name": "Crowd_B", "crowdData": {"isCrowd": true, "numberHuman": 1, "colorHumanGroup": 1}}]}]}})";
}

TEST(AssetLoaderTest, LevelEntriesResolveAndAMissingLevelStaysEmptyButNamed) {
    TempDir dir;
    // One entry for each case: a good level, one with no file yet, a null, broken JSON, a path,
    // and a number out of range.
    dir.Write("config/GameConfig.json",
              R"({"listDataLevels": {"dataLevels": ["One", "Missing", null, "Broken", "../config/GameConfig", "Huge"]}})");
    dir.Write("levels/One.json", PlayableLevel("One"));
    dir.Write("levels/Broken.json", "[1, 2");
    dir.Write("levels/Huge.json", PlayableLevel("Huge", "1e300"));  // refused whole, not played with defaults
    LogCapture log;
    AssetLoader loader({dir.path});
    loader.LoadAll();
    GameConfig c = loader.LoadGameConfig();
    // Start-up reads no level file: each entry is read at its first use, once.
    EXPECT_FALSE(log.Has(engine::LogType::Error, "Level data Missing not found"));
    // Written only after the config was loaded, so finding it below shows that the entry was read
    // late.
    dir.Write("levels/Missing.json", PlayableLevel("LateComer"));
    {
        GameConfig copy = c;
        ASSERT_TRUE(copy.listDataLevels->dataLevels[1]) << "read when first used";
        EXPECT_EQ(copy.listDataLevels->dataLevels[1]->rootLevelObj.name, "LateComer");
    }
    // With the file gone, entry 1 of the original config can only come from what the copy's read
    // left in the cache.
    std::filesystem::remove(dir.path / "levels/Missing.json");
    const auto& e = c.listDataLevels->dataLevels;
    // Entries that fail keep their place, so a level's index does not depend on which other files
    // are readable.
    ASSERT_EQ(e.size(), 6u);
    ASSERT_TRUE(e[0]);
    EXPECT_EQ(e[0]->rootLevelObj.name, "One");
    EXPECT_EQ(e[0]->assetName, "One");
    EXPECT_TRUE(e[1]) << "the copy's read is shared through the loader's cache";
    EXPECT_FALSE(e[2]);
    EXPECT_FALSE(e[3]);
    // Seen from the levels folder this path leads to a file that exists, so the entry is empty
    // because the name is refused, not because nothing was found.
    EXPECT_FALSE(e[4]);  // names are file names, never paths
    EXPECT_FALSE(e[5]);
    // A new loader starts with an empty cache. The file is deleted by now, so this first use of
    // "Missing" fails and logs the error that was absent earlier.
    AssetLoader fresh({dir.path});
    fresh.LoadAll();
    GameConfig again = fresh.LoadGameConfig();
    ASSERT_TRUE(again.listDataLevels);
    EXPECT_FALSE(again.listDataLevels->dataLevels[1]);
    EXPECT_TRUE(log.Has(engine::LogType::Error, "Level data Missing not found"));
    // The message gives the full path to the bad value: childs[1] is Crowds and its childs[0] is
    // Crowd_A, whose count is 1e300.
    EXPECT_TRUE(log.Has(engine::LogType::Error, "Huge.json: rootLevelObj.childs[1].childs[0].crowdData.numberHuman: "));
    // Saving keeps every name, so a level that failed to load is not dropped from the list.
    Json out = c;
    EXPECT_EQ(out["listDataLevels"]["dataLevels"],
              Json::parse(R"(["One", "Missing", null, "Broken", "../config/GameConfig", "Huge"])"));
}

TEST(AssetLoaderTest, TheFirstFolderHoldingAnAssetProvidesIt) {
    TempDir a, b;
    a.Write("config/GameConfig.json", R"({"templateKey": "FromA"})");
    b.Write("config/GameConfig.json", R"({"templateKey": "FromB"})");
    // Only the second folder has this level. The search runs asset by asset, so taking the config
    // from the first folder does not hide the levels of the second.
    b.Write("levels/Only.json", PlayableLevel("Only"));
    AssetLoader loader({a.path, b.path});
    loader.LoadAll();
    EXPECT_EQ(loader.Get<GameConfig>("GameConfig").templateKey, "FromA");
    auto level = loader.LoadLevel("Only");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->rootLevelObj.name, "Only");
    EXPECT_EQ(loader.LoadLevel("Only"), level);  // cached
}

TEST(LevelDataJson, ShippedLevelsConvertAndRoundTripUnchanged) {
    auto sources = leveltest::Files(kAssets / "levels", ".tarn");
    ASSERT_GE(sources.size(), 20u);
    for (auto& src : sources) {
        SCOPED_TRACE(src.string());
        // Converts from the source text in memory, so this part needs no built level files.
        LevelDataAsset asset = LevelSource::Convert(LevelSource::ParseFile(src.string()));
        Json written = asset;
        // Goes through text on purpose, so that number formatting and parsing are part of the
        // round trip.
        Json read = Json::parse(AssetLoader::Dump(written));
        EXPECT_EQ(RoundTrip<LevelDataAsset>(read), read);
        LevelDataAsset back;
        ASSERT_TRUE(AssetLoader::ReadInto(read, back, src.string()));
        // Compares the assets themselves. A field the writer forgot would be missing from both
        // sides of the JSON comparison above, but can show up here.
        EXPECT_EQ(back, asset);
    }
    // Levels the build has converted, when present, read and write back unchanged too.
    for (auto& f : leveltest::Files(std::filesystem::path(TARN_BINARY_DIR) / "assets" / "levels", ".json")) {
        SCOPED_TRACE(f.string());
        auto j = AssetLoader::ReadJsonFile(f);
        ASSERT_TRUE(j);
        EXPECT_EQ(RoundTrip<LevelDataAsset>(*j), *j);
    }
}

TEST(LevelDataJson, RecordsKeepDeclaredOrderAndCrowdsHaveNoChilds) {
    LevelObject crowd;
    crowd.name = "Crowd";
    crowd.crowdData = {true, ColorHuman::Gray, 3, {TransformData{{0.1f, 0, 0.3f}, {0, 90, 0}, {1, 1, 1}}}, true, {0.2f, 0, 0}, 4};
    LevelObject root;
    root.name = "Root";
    root.mesh = "Cube";
    root.materials = {"Wall"};
    root.plugDoorData = {true, {1, 1, 1.89f}, {0, 0.5f, 0}, true};
    root.childs = std::vector<LevelObject>{crowd};
    Json j = LevelDataAsset{root, ""};
    const Json& r = j["rootLevelObj"];
    EXPECT_EQ(Keys(r), (std::vector<std::string>{"name", "transData", "mesh", "materials", "plugDoorData", "crowdData", "childs"}));
    EXPECT_EQ(Keys(r["crowdData"]), (std::vector<std::string>{"isCrowd", "colorHumanGroup", "numberHuman", "structure",
                                                              "isKey", "positionKey", "nodeID"}));
    EXPECT_EQ(Keys(r["plugDoorData"]), (std::vector<std::string>{"isPlugDoor", "boxSize", "boxCenter", "isLock"}));
    // childs was never set on the crowd, so the key is left out altogether. An unset mesh, checked
    // below, is written as null instead.
    EXPECT_FALSE(r["childs"][0].contains("childs"));
    EXPECT_EQ(r["childs"][0]["crowdData"]["colorHumanGroup"], 2);
    // As a double, 0.1f is about 0.100000001490116, and writing that out would fill the files with
    // digits that mean nothing.
    EXPECT_EQ(r["childs"][0]["crowdData"]["structure"][0]["position"]["x"].dump(), "0.1");  // floats stay short
    EXPECT_TRUE(Json(LevelObject{})["mesh"].is_null());
    EXPECT_EQ(RoundTrip<LevelDataAsset>(j), j);
}
