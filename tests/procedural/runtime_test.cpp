/*
 * Checks the path from stored procedural text to the numbers a level spawns with. An entry such as
 * "[3,-2,-4]*12" is split into a list and a difficulty, a level sorts its readable entries once,
 * and the config picks one by the level's threshold and turns it into integers. The last test
 * covers the other way in, where a JSON template fills a level's fields or throws an error that
 * names the bad member.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "procedural/ListLevelRandomConfig.h"
#include "procedural/ProceduralTemplate.h"

using namespace Tarn;
using tarn_test::LogRecorder;

TEST(ProceduralEntry, WritesAndReadsBack) {
    auto rec = ParseProceduralEntry(JsonIntArray({4, 0, -3}) + "*" + std::to_string(12));
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->numbers, "[4,0,-3]");
    EXPECT_EQ(rec->difficult, 12);
    // Blanks around the difficulty are accepted, and so is a negative value.
    EXPECT_EQ(ParseProceduralEntry("[1]* -4 ")->difficult, -4);
    // In order: no star, nothing after the star, a fraction, a word, and a number too large for
    // int.
    for (const char* bad : {"[1,2]", "[1]*", "[1]*1.5", "[1]*x", "[1]*99999999999"})
        EXPECT_FALSE(ParseProceduralEntry(bad)) << bad;
}

TEST(ListLevelRandomConfig, PicksTheLeastDifficultEntryReachingTheThreshold) {
    ProceduralLevel t;
    t.set_name("Procedural_Level_7");
    t.listProcedural = {"[3,-2,-4]*12", "[5,-1,-3,-4]*4"};
    ListLevelRandomConfig config;
    config.dataLevels = {&t};
    // Lookup goes by the object name without its "Procedural_" prefix, so the full name on the
    // next line finds nothing.
    EXPECT_EQ(config.GetData("Level_7"), &t);
    EXPECT_EQ(config.GetData("Procedural_Level_7"), nullptr);
    // The pick is the smallest difficulty that is not below the threshold. With entries 12 and 4,
    // a threshold of 4.5 rules out 4 and takes 12, exactly 12 still matches, and 13 leaves nothing
    // and gives an empty string.
    struct Case {
        float hard;
        std::string expect;
    } cases[] = {{5, "[3,-2,-4]"}, {13, ""}, {0, "[5,-1,-3,-4]"}, {12, "[3,-2,-4]"}, {4.5f, "[3,-2,-4]"}};
    for (const auto& c : cases) {
        // The same config serves each case, so the threshold has to be read on every call, unlike
        // the parsed list, which is kept.
        t.manualLevelHard = c.hard;
        EXPECT_EQ(config.GetRandomNumber("Level_7"), c.expect) << c.hard;
    }
    EXPECT_EQ(config.GetRandomNumber("Level_8"), "");
}

TEST(ListLevelRandomConfig, BadEntriesAreSkippedWithALogLine) {
    LogRecorder rec;
    ProceduralLevel t;
    t.set_name("Procedural_L");
    t.listProcedural = {"[1,1]*3", "broken", "[2,2]*x", "[3,3]*3", "[4,4]*1"};
    const auto& list = t.GetListLevelNumber();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].numbers, "[4,4]");
    EXPECT_EQ(list[1].numbers, "[1,1]");  // equal difficulty keeps stored order
    EXPECT_EQ(list[2].numbers, "[3,3]");
    auto skipped = rec.Starting("Skip procedural entry ");
    ASSERT_EQ(skipped.size(), 2u);
    // The logged index is the zero-based position in listProcedural, counted before sorting:
    // "broken" is entry 1.
    EXPECT_NE(skipped[0].find("entry 1 of Procedural_L"), std::string::npos) << skipped[0];
    // The parse is kept: later changes are not picked up.
    t.listProcedural = {"[9]*0"};
    EXPECT_EQ(t.GetListLevelNumber().size(), 3u);
}

TEST(ListLevelRandomConfig, TemplatesOnObjectsAndTheSpawnGate) {
    LogRecorder rec;
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    auto* go = rt.scene().CreateObject("Procedural_Level_3");
    auto* t = go->Add<ProceduralLevel>();
    t->listProcedural = {"[2,0,-1]*3"};
    auto* other = rt.scene().CreateObject("Procedural_Level_4")->Add<ProceduralLevel>();
    // There is a star and a valid difficulty, but the part before the star is no integer array.
    other->listProcedural = {"not a list*1"};
    ListLevelRandomConfig config;
    config.dataLevels = {t, other};
    EXPECT_EQ(config.GetSpawnNumbers(true, 11, "Level_3"), (std::vector<int>{2, 0, -1}));
    // The level number must be above 10: 11 passes with the same flag and name, 10 does not.
    EXPECT_FALSE(config.GetSpawnNumbers(true, 10, "Level_3"));
    EXPECT_FALSE(config.GetSpawnNumbers(false, 50, "Level_3"));
    EXPECT_FALSE(config.GetSpawnNumbers(true, 50, "Level_9"));
    EXPECT_FALSE(config.GetSpawnNumbers(true, 50, "Level_4")) << "unreadable list keeps the authored crowds";
    EXPECT_EQ(rec.Starting("Procedural list of Level_4 is unreadable").size(), 1u);
    // A template destroyed after the lookup was built reads as unregistered.
    rt.scene().DestroyImmediate(go);
    EXPECT_EQ(config.GetData("Level_3"), nullptr);
    EXPECT_EQ(config.GetRandomNumber("Level_3"), "");
}

TEST(ProceduralTemplate, ReadsFieldsAndNamesTheBadMember) {
    ProceduralLevel level;
    auto unknown = LoadProceduralTemplate(nlohmann::json::parse(R"({
        "jsonGraph": "{\"listNode\":[1,1],\"listEdge\":[{\"x\":1,\"y\":2}],\"listPinA\":[{\"x\":0}],\"listPinB\":[{\"x\":1}]}",
        "jsonNumberInRoom": "[2,-1]", "maxTryCount": 5, "limitUnder": {"x": -3}, "limitDifficult": {"x": 1.5, "y": 9},
        "isListAndSolve": true, "colour": "blue"})"),
                                          level);
    // A member the loader does not know is reported back by name and does not stop the load.
    EXPECT_EQ(unknown, (std::vector<std::string>{"colour"}));
    EXPECT_EQ(level.dataGraph.GetEdgeCount(), 1);
    EXPECT_EQ(level.levelNumberInRoom, (std::vector<int>{2, -1}));
    EXPECT_EQ(level.maxTryCount, 5);
    // maxStepCount is absent from the JSON, so the level's own default stays.
    EXPECT_EQ(level.maxStepCount, 10);
    // A vector given only x ends with y at 0.
    EXPECT_EQ(level.limitUnder, (Vector2Int{-3, 0}));
    EXPECT_FLOAT_EQ(level.limitDifficult.x, 1.5f);
    EXPECT_TRUE(level.isListAndSolve);

    // Each message starts with the path to the bad value: the member, its index in an array, and
    // the outer member first when nested.
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"maxTryCount": "many"})", "maxTryCount: expects an integer"},
        {R"({"listRoom": [1, "2"]})", "listRoom[1]: expects an integer"},
        {R"({"dataGraph": {"listEdge": [{"x": 1}, 3]}})", "dataGraph: listEdge[1]: expects an object"},
        {R"({"jsonGraph": "{oops"})", "jsonGraph: not valid JSON"},
        {R"({"listProcedural": ["a", 1]})", "listProcedural[1]: expects a string"},
    };
    for (const auto& c : cases) {
        ProceduralLevel l;
        try {
            LoadProceduralTemplate(nlohmann::json::parse(c.json), l);
            ADD_FAILURE() << c.json;
        } catch (const TemplateError& e) {
            // Finding the text at position 0 is a prefix match, so the wording after it stays
            // free.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}
