// The run and player records and the data controller that loads and saves the player record.
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "dispatcher_support.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "framework/DataController.h"
#include "framework/DataService.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/SecurityPrefsStore.h"
#include "services/ServicesController.h"
#include "engine/platform/TestDir.h"

using namespace fwtest;
using Tarn::DataController;
using Tarn::EventController;
using Tarn::PlayerSecret;
using Tarn::Pool;
using Tarn::ServicesController;

namespace {

TEST(GameRecord, DefaultsAndLevelClock) {
    Tarn::Game g;
    EXPECT_EQ(g.gameState, Tarn::GameState::Playing);
    EXPECT_EQ(g.levelVer, 1);
    EXPECT_TRUE(g.isCheckIgnoreNullLevel);
    EXPECT_TRUE(g.isShowRate);
    EXPECT_FALSE(g.isDebugReset);
    EXPECT_FALSE(g.IsWin());
    g.SetGameState(Tarn::GameState::Win);
    EXPECT_TRUE(g.IsWin());

    g.timeStartLevel = Tarn::DateTime{} + std::chrono::hours(1000);
    // 2900 milliseconds count as 2, since the duration is cut to whole seconds and not rounded.
    g.timeEndLevel = g.timeStartLevel + std::chrono::milliseconds(2900);
    EXPECT_EQ(g.TimeFinishLevel(), 2);
    g.SetTimeStartLevel();
    g.SetTimeEndLevel();
    EXPECT_EQ(g.TimeFinishLevel(), 0);
}

TEST(PlayerRecord, StoredFormKeepsFieldOrderAndMissingMembersKeepDefaults) {
    PlayerSecret p;
    Tarn::LibraryJsonModule json;
    // Pins the member names, their order and the defaults of the saved form. The two unset
    // optional texts are written as null.
    EXPECT_EQ(json.ToJson(p),
              R"({"lastVersion":null,"lastPlayTime":null,"isNoAds":false,"gold":0,"level":1,"levelTracking":1,)"
              R"("levelFirstTime":0,"levelRate":10,"vibration":true,"undoCount":1,"haveAlreadyRate":false,"sound":true})");

    // A record with few members and in another order must load, with absent members keeping their
    // initial values.
    auto old = json.FromJson<std::shared_ptr<PlayerSecret>>(R"({"level":4,"gold":9,"lastVersion":"0.0.9"})");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->level, 4);
    EXPECT_EQ(old->gold, 9);
    EXPECT_EQ(old->lastVersion, "0.0.9");
    EXPECT_EQ(old->levelTracking, 1);
    EXPECT_EQ(old->levelRate, 10);
    EXPECT_TRUE(old->vibration);
    EXPECT_EQ(old->undoCount, 1);
    EXPECT_FALSE(old->lastPlayTime);

    p.AddLevel();
    p.UseUndo();
    p.UseUndo();
    EXPECT_EQ(p.level, 2);
    EXPECT_EQ(p.undoCount, -1);  // no lower bound
    p.SetUndoCount(2);
    EXPECT_EQ(p.undoCount, 2);
}

TEST(PlayerRecord, LastPlayTimeRoundTripsAndBadTextGivesNow) {
    PlayerSecret p;
    p.SaveLastPlayTime();
    ASSERT_TRUE(p.lastPlayTime);
    EXPECT_EQ(p.lastPlayTime->size(), 19u);  // MM/dd/yyyy HH:mm:ss
    auto back = p.GetLastPlayDateTime();
    // The text has no fractions of a second and some time passes between the calls, so the
    // comparison allows two seconds.
    EXPECT_LE(std::chrono::abs(std::chrono::system_clock::now() - back), std::chrono::seconds(2));

    p.lastPlayTime = "03/04/2021 05:06:07";
    auto t = std::chrono::system_clock::to_time_t(p.GetLastPlayDateTime());
    std::tm tm{};
    // The stored text is local time with the month first. tm_year counts from 1900 and tm_mon from
    // 0, so March 2021 reads as 121 and 2.
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year, 121);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 4);
    EXPECT_EQ(tm.tm_hour, 5);
    EXPECT_EQ(PlayerSecret::FormatDateTime(p.GetLastPlayDateTime()), "03/04/2021 05:06:07");
    // The year-first form is accepted when parsing, although it is not the form that is written.
    EXPECT_TRUE(PlayerSecret::ParseDateTime("2021-03-04 05:06:07"));

    // Besides plain junk, the list has well-formed dates that a clock counting 64-bit nanoseconds
    // from 1970 cannot hold: its range is roughly 1677 to 2262. Each one must fall back to the
    // current time instead of overflowing.
    for (const char* bad : {"", "yesterday", "13/45/2021 99:00:00 extra", "01/01/2263 00:00:00", "9999-12-31",
                            "01/01/1600 00:00:00"}) {
        p.lastPlayTime = bad;
        EXPECT_LE(std::chrono::abs(std::chrono::system_clock::now() - p.GetLastPlayDateTime()), std::chrono::seconds(2))
            << bad;
    }
}

// Enough of a configuration for these tests, because SetGameConfig takes the object as an AnyRef
// and the emptyConfig pointer separately.
struct FakeConfig {
    Tarn::_EmptyConfig* emptyConfig = nullptr;
};

// A game scene's data side: the dispatcher with the services facade and the data controller, on a
// preference file of its own.
struct DataScene : Fixture {
    TempDir dir{"records"};
    // Built from dir, so it has to be declared after it.
    std::filesystem::path file = dir.path / "prefs.sqlite";
    // The scene owns both components. The pointers are null until Start and are replaced by
    // Restart, so a copy taken before a restart must not be used after it.
    ServicesController* services = nullptr;
    DataController* data = nullptr;

    void SetUp() override {
        engine::Application::SetEditor(false);
        // The store is in place before the base fixture starts and is let go after the base has
        // been torn down, so preferences used in between go to this test's file.
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(file));
        Fixture::SetUp();
    }
    void TearDown() override {
        Fixture::TearDown();
        engine::Prefs::Use(nullptr);
    }
    void Start(FakeConfig* config = nullptr) {
        auto* ec = MakeDispatcher();
        services = scene().CreateObject("Services", ec->entity())->Add<ServicesController>();
        data = scene().CreateObject("Data", ec->entity())->Add<DataController>();
        // The configuration has to be set before Activate and the first frame, because the
        // controller pools it while starting. A start without one logs the null object error once.
        if (config) data->SetGameConfig(Tarn::AnyRef::Borrow(config), config->emptyConfig);
        Activate(ec);
        Frame();
    }
    // A new run: a fresh runtime and the preference file opened again.
    void Restart() {
        // The old runtime goes first, together with its components. The pool and the controller
        // registry are static and outlive it, so they are emptied by hand, or the new run would
        // see the records of the old one.
        rt.reset();
        Pool::ClearAll();
        Tarn::Controllers::Clear();
        // Lets go of the current store before the same file is opened again, so the next run works
        // from what was written to the file.
        engine::Prefs::Use(nullptr);
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(file));
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        Start();
    }
    bool Stored() { return services->DataSecure()->HasKey(DataController::PLAYER_DATA_KEY); }
    std::shared_ptr<PlayerSecret> StoredRecord() {
        // A missing entry gives null, so callers check Stored or save first before using the
        // result.
        return services->DataSecure()->GetObject<std::shared_ptr<PlayerSecret>>(DataController::PLAYER_DATA_KEY, nullptr);
    }
};

TEST_F(DataScene, FirstStartUsesTheDefaultRecordAndWritesNothing) {
    // Taken before the data controller starts, so the pool makes a default record that the load
    // then replaces.
    PlayerSecret* before = Pool::Get<PlayerSecret>();
    Start();
    PlayerSecret* loaded = Pool::Get<PlayerSecret>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->level, 1);
    EXPECT_EQ(loaded->levelTracking, 1);
    EXPECT_EQ(loaded->levelRate, 10);
    EXPECT_TRUE(loaded->vibration);
    EXPECT_EQ(loaded->undoCount, 1);
    EXPECT_EQ(loaded->lastVersion, engine::Application::version());
    EXPECT_EQ(before->level, 1);  // the earlier reference still reads a live record
    EXPECT_EQ(log.Count("Application.version " + engine::Application::version()), 1);
    EXPECT_EQ(log.Count("event none"), 1);              // NONE raised before the first frame
    EXPECT_EQ(log.Count("Cannot set null object to Pool"), 1);  // no configuration set in this scene
    EXPECT_EQ(Tarn::Controllers::Get<DataController>(), data);
    // Loading sets lastVersion in memory but does not write, so a run that ends without a save
    // leaves no entry behind.
    EXPECT_FALSE(Stored());
}

TEST_F(DataScene, SavesAtPauseAndQuitButNotAtResume) {
    Start();
    Pool::Get<PlayerSecret>()->level = 5;
    // The level was changed in the pooled record alone; the pause event is what carries it to the
    // store, and it stamps lastPlayTime as well.
    EventController::SendApplicationPause(scene(), true);
    ASSERT_TRUE(Stored());
    EXPECT_EQ(StoredRecord()->level, 5);
    EXPECT_TRUE(StoredRecord()->lastPlayTime);

    Pool::Get<PlayerSecret>()->level = 6;
    EventController::SendApplicationPause(scene(), false);
    // The event with false is a resume. The store still holds 5, so the change to 6 waits for the
    // next save.
    EXPECT_EQ(StoredRecord()->level, 5);

    EventController::SendApplicationQuit(scene());
    EXPECT_EQ(StoredRecord()->level, 6);
}

TEST_F(DataScene, NoSaveAfterDataReset) {
    Start();
    Pool::Get<PlayerSecret>()->level = 3;
    // This flag blocks both the pause and the quit save, so data that was reset is not written
    // back.
    Pool::Get<Tarn::Game>()->isDebugReset = true;
    EventController::SendApplicationPause(scene(), true);
    EventController::SendApplicationQuit(scene());
    EXPECT_FALSE(Stored());
}

TEST_F(DataScene, RecordSavedByOneRunReadsBackInTheNext) {
    Start();
    Pool::Get<PlayerSecret>()->level = 7;
    Pool::Get<PlayerSecret>()->haveAlreadyRate = true;
    // Restart sends no pause or quit event, so without this save the level of 7 would be lost.
    EventController::SendApplicationPause(scene(), true);

    Restart();
    // The pointer is fetched again because the pool was emptied by the restart.
    PlayerSecret* p = Pool::Get<PlayerSecret>();
    EXPECT_EQ(p->level, 7);
    EXPECT_TRUE(p->haveAlreadyRate);
    EXPECT_TRUE(p->lastPlayTime);
    EXPECT_EQ(p->lastVersion, engine::Application::version());
}

TEST_F(DataScene, OlderOrDamagedRecordLoadsWithDefaults) {
    {
        // Writes through the same secure layer as the services, but before the scene starts, so
        // the first load finds a record with just two members. The absent levelRate must come out
        // as 10.
        Tarn::SecurePrefsStoreModule secure(std::make_shared<Tarn::LibraryJsonModule>());
        secure.SetString(DataController::PLAYER_DATA_KEY, R"({"level":12,"undoCount":0})");
        secure.Save();
    }
    Start();
    EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 12);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->undoCount, 0);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->levelRate, 10);

    // This entry decodes correctly but its text is not JSON, so the load falls back to defaults
    // and level drops from 12 to 1.
    services->DataSecure()->SetString(DataController::PLAYER_DATA_KEY, "not json");
    services->DataSecure()->Save();
    Restart();
    EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 1);
    EXPECT_EQ(Pool::Get<PlayerSecret>()->lastVersion, engine::Application::version());
}

TEST_F(DataScene, StoredLevelsOutsideTheLevelsAreClamped) {
    // Loaded levels are brought into 1 to kMaxLevel: the largest int comes down to kMaxLevel,
    // while -4 and 0 come up to 1.
    for (auto [stored, level] : std::vector<std::pair<const char*, int>>{
             {R"({"level":2147483647,"levelTracking":2147483647})", PlayerSecret::kMaxLevel},
             {R"({"level":-4,"levelTracking":0})", 1}}) {
        SCOPED_TRACE(stored);
        {
            Tarn::SecurePrefsStoreModule secure(std::make_shared<Tarn::LibraryJsonModule>());
            secure.SetString(DataController::PLAYER_DATA_KEY, stored);
            secure.Save();
        }
        Restart();
        EXPECT_EQ(Pool::Get<PlayerSecret>()->level, level);
        EXPECT_EQ(Pool::Get<PlayerSecret>()->levelTracking, level);
        Pool::Get<PlayerSecret>()->AddLevel();
        // AddLevel stops at the top, so a level of kMaxLevel stays there while a level of 1
        // becomes 2.
        EXPECT_EQ(Pool::Get<PlayerSecret>()->level, std::min(level + 1, PlayerSecret::kMaxLevel));
    }
}

TEST_F(DataScene, SavePlayerDataWritesTheRecordAtOnce) {
    Start();
    Pool::Get<PlayerSecret>()->level = 4;
    Pool::Get<PlayerSecret>()->undoCount = 0;
    // The static call saves without any pause or quit event and stamps lastPlayTime like the other
    // saves.
    DataController::SavePlayerData();
    ASSERT_TRUE(Stored());
    EXPECT_EQ(StoredRecord()->level, 4);
    EXPECT_EQ(StoredRecord()->undoCount, 0);
    EXPECT_TRUE(StoredRecord()->lastPlayTime);

    Pool::Get<PlayerSecret>()->level = 5;
    Pool::Get<Tarn::Game>()->isDebugReset = true;  // saving is off for the rest of the run
    DataController::SavePlayerData();
    EXPECT_EQ(StoredRecord()->level, 4);
}

TEST_F(DataScene, SavePlayerDataBeforeTheRecordIsLoadedKeepsTheStoredOne) {
    Start();
    Pool::Get<PlayerSecret>()->level = 9;
    DataController::SavePlayerData();
    Restart();
    // A data controller that has not loaded yet (its object still off): the pooled record is a
    // default one, and writing it would put level 1 over the stored 9.
    Pool::Get<PlayerSecret>()->level = 1;
    auto* idle = scene().CreateInactive("Idle")->Add<DataController>();
    // Puts the idle controller where the static save looks for it. Without this call the save
    // would go through the one that Restart loaded, and level 1 would be written.
    idle->LocateController();
    DataController::SavePlayerData();
    EXPECT_EQ(StoredRecord()->level, 9);
}

// Warnings and errors seen while alive.
struct Complaints {
    // The list named all keeps the messages in arrival order, which lets a test ask whether one
    // line came before another.
    std::vector<std::string> warnings, errors, all;
    int id;
    Complaints() {
        id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType t) {
            all.push_back(m);
            if (t == engine::LogType::Warning) warnings.push_back(m);
            // The scenes here set no configuration; that error is theirs.
            if ((t == engine::LogType::Error || t == engine::LogType::Exception) &&
                m != "Cannot set null object to Pool")
                errors.push_back(m);
        });
    }
    ~Complaints() { engine::Log::RemoveListener(id); }
};

TEST_F(DataScene, AnUnreadableRecordLogsOneWarningAndStartsFromDefaults) {
    // The name under which the secure layer files the record in the plain preferences. With it the
    // test can read and alter the stored text beneath that layer.
    const std::string entry = SecurityPrefsStore::PreferenceName(DataController::PLAYER_DATA_KEY);
    // Stores any text in properly encoded form, so decoding succeeds and the failure comes later,
    // when the text is read as a record.
    auto writeSecure = [](const std::string& text) {
        Tarn::SecurePrefsStoreModule secure(std::make_shared<Tarn::LibraryJsonModule>());
        secure.SetString(DataController::PLAYER_DATA_KEY, text);
        secure.Save();
    };
    const std::string saved = R"({"level":23,"undoCount":4})";
    struct Case {
        const char* name;
        std::function<void()> damage;
        std::vector<std::string> secrets;  // texts the warning must not show
    };
    // The first three cases spoil the encoded text itself. The others decode well and fail as
    // JSON, as a record, or on an int member: 3000000000 is above the 32-bit limit of 2147483647,
    // and 2.5 is not whole.
    const std::vector<Case> cases = {
        {"a changed character",
         [&] {
             writeSecure(saved);
             std::string stored = engine::Prefs::GetString(entry, "");
             // An A becomes B and anything else becomes A, so the character is sure to change and
             // the text keeps its length.
             stored[stored.size() / 2] = stored[stored.size() / 2] == 'A' ? 'B' : 'A';
             engine::Prefs::SetString(entry, stored);
             engine::Prefs::Save();
         },
         {saved}},
        {"not base64", [&] { engine::Prefs::SetString(entry, "%%%% not a cipher text %%%%"), engine::Prefs::Save(); },
         {"not a cipher text"}},
        {"a short cipher text", [&] { engine::Prefs::SetString(entry, "QUJD"), engine::Prefs::Save(); }, {"QUJD"}},
        {"decodes to no JSON", [&] { writeSecure("level=23 undo=4"); }, {"level=23"}},
        {"JSON, not a record", [&] { writeSecure("[23,4]"); }, {"[23,4]"}},
        {"a record of the wrong shape", [&] { writeSecure(R"({"level":"twenty-three"})"); }, {"twenty-three"}},
        {"an int member far out of range", [&] { writeSecure(R"({"level":1e300})"); }, {"1e300"}},
        {"an int member past 32 bits", [&] { writeSecure(R"({"gold":3000000000})"); }, {"3000000000"}},
        {"an int member below 32 bits", [&] { writeSecure(R"({"gold":-3000000000})"); }, {"-3000000000"}},
        {"an int member with a fraction", [&] { writeSecure(R"({"undoCount":2.5})"); }, {"2.5"}},
    };
    const std::vector<std::string> passPhrases = {std::string(SecurityPrefsStore::kDefaultKeyPassPhrase),
                                                  std::string(SecurityPrefsStore::kDefaultValuePassPhrase)};
    Start();
    for (const auto& c : cases) {
        // The damage is done before Complaints starts to listen, so the collected lines come from
        // the restart alone.
        c.damage();
        Complaints complaints;
        Restart();
        // The saved text in the first case held level 23 and undoCount 4, so 1 and 1 show that
        // nothing of a damaged record was taken over.
        EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 1) << c.name;
        EXPECT_EQ(Pool::Get<PlayerSecret>()->undoCount, 1) << c.name;
        // Stops the test on a failure because the code below reads the first warning.
        ASSERT_EQ(complaints.warnings.size(), 1u) << c.name;
        // The streamed message is evaluated only when the check fails, so front is not called on
        // an empty list.
        EXPECT_TRUE(complaints.errors.empty()) << c.name << ": " << complaints.errors.front();
        const std::string& warning = complaints.warnings.front();
        EXPECT_NE(warning.find("PlayerData"), std::string::npos) << warning;
        // Before the defaults start: the warning comes ahead of the load's version line.
        auto at = [&](const std::string& line) {
            // Gives the position of the first matching line, or the number of lines if there is
            // none.
            return std::find(complaints.all.begin(), complaints.all.end(), line) - complaints.all.begin();
        };
        EXPECT_LT(at(warning), at("Application.version " + engine::Application::version())) << c.name;
        std::vector<std::string> hidden = c.secrets;
        hidden.insert(hidden.end(), passPhrases.begin(), passPhrases.end());
        // The raw stored entry is hidden too, along with the case's own texts and both pass
        // phrases.
        hidden.push_back(engine::Prefs::GetString(entry, ""));
        for (const auto& line : complaints.all)
            for (const auto& secret : hidden)
                EXPECT_EQ(line.find(secret), std::string::npos) << c.name << ": the log shows \"" << secret << "\"";
        // The next save writes over the entry, so it is first kept, as stored, beside the store.
        const auto kept = warning.find("the stored entry is kept in ");
        ASSERT_NE(kept, std::string::npos) << c.name << ": " << warning;
        // The path is everything after the marker text, so the warning has to end with it.
        const std::filesystem::path copy = warning.substr(kept + std::string("the stored entry is kept in ").size());
        EXPECT_EQ(copy.parent_path(), file.parent_path()) << c.name;
        std::ifstream in(copy, std::ios::binary);
        // The copy is read in binary and compared with the entry still in the preferences, which
        // also shows that the failed load left that entry in place.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), engine::Prefs::GetString(entry, "")) << c.name;
    }
    // No entry, or an entry that holds no record, is a first start: nothing to warn about.
    for (const char* text : {"", "null"}) {
        // The entry left by the last case is removed first. The empty text then writes nothing and
        // tests a missing entry, while "null" is stored in encoded form.
        engine::Prefs::DeleteKey(entry);
        if (*text) writeSecure(text);
        Complaints complaints;
        Restart();
        EXPECT_TRUE(complaints.warnings.empty()) << "'" << text << "': " << complaints.warnings.front();
        EXPECT_EQ(Pool::Get<PlayerSecret>()->level, 1);
    }
}

TEST_F(DataScene, ConfigurationIsPooledAndItsTemplateValueLogged) {
    Tarn::_EmptyConfig empty{3};
    // Both objects live on the stack and are only borrowed, so the pool must hand back this very
    // address, and they have to outlive the calls that read them.
    FakeConfig config{&empty};
    Start(&config);
    EXPECT_EQ(Pool::Get<FakeConfig>(), &config);
    EXPECT_EQ(log.Count("emptyConfig : 3"), 1);
    // The same start without a configuration logs this error once, so a count of zero shows that
    // the configuration reached the pool.
    EXPECT_EQ(log.Count("Cannot set null object to Pool"), 0);
}

}  // namespace
