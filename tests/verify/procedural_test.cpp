// The committed procedural templates: up to date with the level sources' graphs, registered in the
// run-time asset, and the entry the game picks for each is won in the game by the solver's list
// with the game recolouring the level from that entry.
#include <fstream>
#include <iostream>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "level/ColorHuman.h"
#include "procedural/ListLevelRandomConfigAsset.h"
#include "verify_support.h"

namespace {

using namespace verify;
using nlohmann::json;

// A file that cannot be opened and one that does not parse both give nullopt, so one check on the
// result covers both cases.
std::optional<json> ReadJson(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    try {
        return json::parse(in);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Level names registered in the run-time asset, in its order.
std::vector<std::string> RegisteredLevels() {
    // GoogleTest calls this while it registers the parameterised tests, before a test body runs,
    // so an unreadable asset has to give an empty list here and not an assertion.
    std::vector<std::string> out;
    auto asset = ReadJson(RandomConfigPath());
    if (!asset || !asset->contains("dataLevels")) return out;
    for (const auto& t : (*asset)["dataLevels"]) {
        std::string name = t.value("name", "");
        // rfind with position 0 matches only at the start of the name. The prefix is 11 characters
        // long, so "Procedural_Cave" gives "Cave"; other names are passed over here and reported
        // by the test below.
        if (name.rfind("Procedural_", 0) == 0) out.push_back(name.substr(11));
    }
    return out;
}

const char* kRegenerate = " (run scripts/make-procedural and commit the result)";

TEST(ProceduralTemplates, UpToDateWithTheLevelSources) {
    // Levels whose source still exports a graph. The first loop fills the set and the second uses
    // it to find leftover templates.
    std::set<std::string> expressible;
    for (const auto& name : ShippedLevels()) {
        auto source = Tarn::LevelSource::LoadLevel(LevelSourcePath(name).string(), false);
        auto exported = GraphTemplate(source, nullptr);
        auto committed = ReadJson(TemplatePath(name));
        if (!exported) {
            EXPECT_FALSE(committed) << TemplatePath(name) << " exists, but the level graph no longer expresses "
                                    << name << kRegenerate;
            continue;
        }
        expressible.insert(name);
        ASSERT_TRUE(committed) << "no readable template " << TemplatePath(name) << " for " << name << kRegenerate;
        // Only the members that come from the graph are compared, so listProcedural cannot cause a
        // difference here. Objects keep their keys sorted, so the dumped text does not depend on
        // key order in the file. A member missing on one side reads as null and shows up as a
        // difference.
        for (const char* member : {"dataGraph", "levelNumberInRoom", "listRoom"})
            EXPECT_EQ((*committed)[member].dump(), (*exported)[member].dump())
                << TemplatePath(name).filename() << ": " << member << " differs from the level source's graph"
                << kRegenerate;
    }
    // The loop above starts from the sources, so it cannot see a template whose level was removed
    // or renamed. This one starts from the templates.
    for (const auto& name : CommittedTemplates())
        EXPECT_TRUE(expressible.count(name)) << "template for a level without an expressible source: " << name;

    // The run-time asset holds exactly the templates with entries, as committed.
    auto asset = ReadJson(RandomConfigPath());
    ASSERT_TRUE(asset && (*asset)["dataLevels"].is_array()) << RandomConfigPath() << " is not a readable asset";
    std::set<std::string> registered;
    for (const auto& t : (*asset)["dataLevels"]) {
        std::string name = t.value("name", "");
        // This has to stop the test: the substr(11) calls below throw on a name shorter than the
        // prefix.
        ASSERT_EQ(name.rfind("Procedural_", 0), 0u) << "registered template without a Procedural_ name: " << t.dump();
        registered.insert(name.substr(11));
        auto committed = ReadJson(TemplatePath(name.substr(11)));
        ASSERT_TRUE(committed) << name << " is registered but has no template file" << kRegenerate;
        json expected = *committed;
        // The name is set to the registered one before comparing, so every other member must match
        // the template file exactly.
        expected["name"] = name;
        EXPECT_EQ(t, expected) << name << ": the registered copy differs from its template file" << kRegenerate;
    }
    for (const auto& name : CommittedTemplates()) {
        auto t = ReadJson(TemplatePath(name));
        // A missing listProcedural reads as null and counts as empty. The comparison works both
        // ways: a template with entries must be registered, and one without must not be, which is
        // allowed and only printed.
        bool hasEntries = t && !(*t)["listProcedural"].empty();
        EXPECT_EQ(registered.count(name) == 1, hasEntries) << name << kRegenerate;
        if (!hasEntries) std::cout << name << ": the list run found no entries; not registered\n";
    }

    // The game finds the asset under the name its configuration gives.
    auto config = ReadJson(SourceDir() / "assets" / "config" / "GameConfig.json");
    ASSERT_TRUE(config);
    EXPECT_EQ((*config)["listLevelSpawnRandom"], "ListLevelRandomConfig");
}

// The parameter is a level name without the Procedural_ prefix, one test for each registered
// level.
class ProceduralEntry : public ::testing::TestWithParam<std::string> {};

// Takes the entry the asset picks, solves the template with its numbers, then plays the resulting
// pins in the graph model and in the game. The two plays must agree on crowd total, outcome and
// encounters.
TEST_P(ProceduralEntry, TheGamesPickIsWonByTheSolversList) {
    const std::string name = GetParam();
    auto asset = ReadJson(RandomConfigPath());
    ASSERT_TRUE(asset);
    auto templ = ReadJson(TemplatePath(name));
    ASSERT_TRUE(templ);

    // The entry the spawner asks for, through the asset as the game loads it.
    std::optional<std::vector<int>> numbers;
    std::string text;
    {
        // The runtime ends with this block, so the pick and its numbers are kept in locals
        // declared outside it.
        engine::Runtime rt{std::make_unique<engine::ManualClock>()};
        auto config = Tarn::LoadListLevelRandomConfig(*asset, rt.scene(), RandomConfigPath().string());
        text = config->GetRandomNumber(name);
        // Level 11 must get an entry and level 10 none, which fixes the boundary between them. The
        // game run below uses the same 11.
        numbers = config->GetSpawnNumbers(true, 11, name);
        EXPECT_FALSE(config->GetSpawnNumbers(true, 10, name)) << "level 10 keeps the authored crowds";
    }
    ASSERT_TRUE(numbers) << name << ": the registered template gives no entry to the game (picked '" << text << "')";

    Solved solved = Solve(*templ, numbers);
    ASSERT_FALSE(solved.pins.empty()) << name << ": stored entry " << text << " has no win for the solver";
    ModelPlay model = PlayModel(*templ, *numbers, solved.pins);

    // The game receives the authored level unchanged; the switch and the player level must make it
    // apply the entry by itself.
    auto data = ConvertedLevel(name);
    ASSERT_TRUE(data);
    Tarn::SimOptions options;
    options.gameSwitches = {{"isUseLevelProcedural", "true"}};
    options.playerLevel = 11;
    auto played = PlayGame(*data, solved.pins, options);
    ASSERT_TRUE(played);
    std::string both = "\n  entry " + text + ", solver list " + Join(solved.pins) + "\n  game: " +
                             played->outcome + ", encounters " + JoinText(Encounters(*played)) +
                             "\n  model: " + model.outcome + ", encounters " + JoinText(model.encounters);
    // The same entry written into the level data: tells a spawner that does not recolour apart
    // from an entry the game cannot win.
    Tarn::LevelDataAsset recoloured = *data;
    if (recoloured.rootLevelObj.childs && recoloured.rootLevelObj.childs->size() > 1)
        for (auto& crowd : *(*recoloured.rootLevelObj.childs)[1].childs) {
            // Node IDs count from 1, so node 3 takes numbers[2]. A crowd with an ID outside the
            // entry keeps its authored values.
            int i = crowd.crowdData.nodeID - 1;
            if (i < 0 || i >= static_cast<int>(numbers->size())) continue;
            int v = (*numbers)[static_cast<size_t>(i)];
            // The sign carries the colour and the magnitude the size: 5 becomes 5 green humans, -3
            // becomes 3 red ones.
            crowd.crowdData.colorHumanGroup = v > 0 ? ColorHuman::Green : ColorHuman::Red;
            crowd.crowdData.numberHuman = std::abs(v);
        }
    // This run only adds to the failure text, though a simulation error still fails the test
    // inside PlayGame.
    if (auto direct = PlayGame(recoloured, solved.pins))
        both += "\n  game with the entry written into the level data: " + direct->outcome + ", encounters " +
                JoinText(Encounters(*direct));
    // The same pins on the authored numbers. The hint is added only if the game matches this play
    // and the entry's play differs from it; otherwise the match would prove nothing.
    ModelPlay authored = PlayModel(*templ, (*templ)["levelNumberInRoom"].get<std::vector<int>>(), solved.pins);
    if (Encounters(*played) == authored.encounters && authored.encounters != model.encounters)
        both += "\n  the game met the authored crowds: the entry was not applied (is the ListLevelRandomConfig"
                " asset loaded into the game at start?)";
    // Signs are dropped, so an entry of 5, -3 and 2 must show 10 humans in the game. A total says
    // nothing about which crowd has which size; the encounter comparison at the end looks at the
    // pairs.
    int entryHumans = 0, gameHumans = 0;
    for (int v : *numbers) entryHumans += std::abs(v);
    for (const auto& c : played->crowds) gameHumans += c.count;
    EXPECT_EQ(gameHumans, entryHumans) << name << ": the game did not recolour the level from the entry "
                                       << "(is the ListLevelRandomConfig asset loaded at start?)" << both;
    EXPECT_EQ(played->outcome, "win") << name << ": the solver's win of the stored entry is not a win in the game"
                                      << both;
    EXPECT_EQ(Encounters(*played), model.encounters)
        << name << ": the model and the game meet different crowds" << both;
}

// The level name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Registered, ProceduralEntry, ::testing::ValuesIn(RegisteredLevels()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

}  // namespace
