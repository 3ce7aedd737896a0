/*
 * Checks the preference store kept in an SQLite file, and the lock on the data folder. A value is
 * visible at once in the store that set it but reaches the file only through Save or the store's
 * destructor, so inner blocks decide when a store closes. Separate SQLite connections count rows,
 * create a foreign table or hold the file locked. An unreadable file is moved aside, while a
 * locked one has to stay in place. One test starts this binary again as a child process to read
 * the file back.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/platform/Prefs.h"
#include "TestDir.h"

using engine::PrefsStore;

namespace {

// Keeps only messages of type Error. The listener holds this object's address, so the object must
// not be moved or copied while registered.
struct LogCapture {
    std::vector<std::string> errors;
    int id;
    LogCapture() {
        id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType t) {
            if (t == engine::LogType::Error) errors.push_back(m);
        });
    }
    ~LogCapture() { engine::Log::RemoveListener(id); }
};

// Counts through a connection of its own and so sees only committed rows. Opening read-only also
// keeps the check from creating the file.
int RowCount(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    // Stays -1 when the file or the table cannot be read, so a failure is not taken for an empty
    // table.
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM prefs", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

}  // namespace

TEST(Prefs, ValuesOfEveryKindSurviveReopening) {
    TempDir dir("prefs");
    auto file = dir.path / "prefs.sqlite";
    // Quotes, a semicolon, a line break and a two-byte UTF-8 character would break SQL made by
    // joining text. The string serves as a value and as a key.
    const std::string tricky = "it's \"quoted\"; DROP TABLE prefs; --\n\xC3\xA9";
    {
        PrefsStore s(file);
        s.SetInt("count", -42);
        s.SetFloat("ratio", 0.1f);
        s.SetString("name", tricky);
        s.SetString("empty", "");
        s.SetString(tricky, "key with odd text");
        EXPECT_EQ(s.GetInt("count"), -42);  // visible before Save
        ASSERT_TRUE(s.Save());
    }
    PrefsStore s(file);
    EXPECT_EQ(s.GetInt("count", 7), -42);
    EXPECT_EQ(s.GetFloat("ratio"), 0.1f);
    EXPECT_EQ(s.GetString("name"), tricky);
    EXPECT_TRUE(s.HasKey("empty"));
    // An empty string is a stored value, so the default "x" must not take its place.
    EXPECT_EQ(s.GetString("empty", "x"), "");
    EXPECT_EQ(s.GetString(tricky), "key with odd text");
    EXPECT_TRUE(s.movedAside().empty());
}

TEST(Prefs, MissingKeysAndOtherKindsGiveTheDefault) {
    TempDir dir("prefs");
    PrefsStore s(dir.path / "p.sqlite");
    s.SetString("text", "5");
    EXPECT_EQ(s.GetInt("absent", 3), 3);
    // Kinds are not converted: the text "5" read as an integer gives the default 3, not 5.
    EXPECT_EQ(s.GetInt("text", 3), 3);
    EXPECT_EQ(s.GetFloat("text", 1.5f), 1.5f);
    EXPECT_FALSE(s.HasKey("absent"));
    s.SetInt("text", 9);  // a key changes kind when rewritten
    EXPECT_EQ(s.GetInt("text"), 9);
    EXPECT_EQ(s.GetString("text", "d"), "d");
}

TEST(Prefs, UnsavedWritesAreNotOnDiskUntilSave) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    PrefsStore s(file);
    s.SetInt("a", 1);
    s.SetInt("b", 2);
    // Zero rather than -1 shows that the table exists as soon as the store is open, though no
    // value has been written.
    EXPECT_EQ(RowCount(file), 0);
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(RowCount(file), 2);
}

TEST(Prefs, DeletesAreSavedInOrderWithLaterWrites) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    {
        PrefsStore s(file);
        s.SetInt("a", 1);
        s.SetInt("b", 2);
        s.Save();
        // The changes must be applied in the order they were made. DeleteAll clears a and the old
        // b, c is written after it and stays, d is written and deleted, and b goes through 5 and
        // deletion to 6. Running the deletes last would lose b and c.
        s.DeleteAll();
        s.SetInt("c", 3);
        s.SetInt("d", 4);
        s.DeleteKey("d");
        s.SetInt("b", 5);
        s.DeleteKey("b");
        s.SetInt("b", 6);
        EXPECT_FALSE(s.HasKey("a"));
        s.Save();
    }
    PrefsStore s(file);
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(s.GetInt("b"), 6);
    EXPECT_EQ(s.GetInt("c"), 3);
    EXPECT_FALSE(s.HasKey("d"));
}

// The temporary store is destroyed at the end of its statement without a call to Save, so only its
// destructor can have written the value.
TEST(Prefs, ClosingTheStoreSavesPendingWrites) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    { PrefsStore(file).SetString("k", "v"); }
    EXPECT_EQ(PrefsStore(file).GetString("k"), "v");
}

TEST(Prefs, CorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    // A run of 'x' lacks the header of an SQLite file, so it cannot be opened as a database.
    const std::string garbage(4096, 'x');
    std::ofstream(file, std::ios::binary) << garbage;
    // Listening starts before the store is made, because the constructor is what reports the
    // damaged file.
    LogCapture log;
    {
        PrefsStore s(file);
        EXPECT_FALSE(s.HasKey("anything"));
        ASSERT_FALSE(s.movedAside().empty());
        EXPECT_TRUE(std::filesystem::exists(s.movedAside()));
        std::ifstream kept(s.movedAside(), std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        // The moved file keeps its content byte for byte, so the user's data can still be
        // examined.
        EXPECT_EQ(content, garbage);
        EXPECT_FALSE(log.errors.empty());
        s.SetInt("fresh", 1);
        EXPECT_TRUE(s.Save());
    }
    EXPECT_EQ(PrefsStore(file).GetInt("fresh"), 1);
}

TEST(Prefs, WrongSchemaCountsAsUnreadable) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(file.string().c_str(), &db);
    // This is a valid database with a table of the right name but without the columns the store
    // needs, so it is treated like a damaged file.
    sqlite3_exec(db, "CREATE TABLE prefs (other INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    PrefsStore s(file);
    EXPECT_FALSE(s.movedAside().empty());
    s.SetInt("x", 2);
    EXPECT_TRUE(s.Save());
}

TEST(Prefs, FailedSaveReportsAndKeepsTheChanges) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    // The second argument limits how long the store waits for a lock; 50 ms keeps the failing Save
    // short.
    PrefsStore s(file, std::chrono::milliseconds(50));
    s.SetInt("a", 1);
    // Another connection holds the write lock, so the commit cannot happen.
    sqlite3* other = nullptr;
    sqlite3_open(file.string().c_str(), &other);
    sqlite3_busy_timeout(other, 0);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    LogCapture log;
    EXPECT_FALSE(s.Save());
    ASSERT_FALSE(log.errors.empty());
    EXPECT_EQ(log.errors.front(), "Could not store preference value");
    // A failed Save drops nothing: the value can still be read and stays pending, so the Save
    // after the rollback writes it.
    EXPECT_EQ(s.GetInt("a"), 1);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(RowCount(file), 1);
}

// The child half of the next test: when the parent re-runs this binary with the variable set, the
// binary only reads the store back and exits (0 when it holds what the parent saved).
const int g_PrefsChild = [] {
    // This runs while globals are initialised, before main, so the child exits without starting
    // gtest. In a normal run the variable is not set and startup goes on.
    const char* file = std::getenv("TARN_PREFS_CHILD_FILE");
    if (!file) return 0;
    bool ok;
    {
        // The block closes the store before std::exit, which does not destroy local objects.
        PrefsStore s(file);
        ok = s.GetInt("level") == 12 && s.GetString("name") == "tarn";
    }
    std::fprintf(stderr, "child read %s: %s\n", file, ok ? "as saved" : "NOT as saved");
    std::exit(ok ? 0 : 3);
}();

TEST(Prefs, SavedStoreReadsBackInAFreshProcess) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    PrefsStore s(file);  // stays open: the child must find the data on disk, not in a cache
    s.SetInt("level", 12);
    s.SetString("name", "tarn");
    ASSERT_TRUE(s.Save());
    // Resolved here because inside the shell started below the same link would name the shell.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // The variable is set for the child alone, and the single quotes let paths contain spaces. The
    // child's output goes to a log in the test folder.
    const std::string cmd = "TARN_PREFS_CHILD_FILE='" + file.string() + "' '" + self +
                            "' > '" + (dir.path / "child.log").string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(Prefs, ALockedStoreIsWaitedForAndNeverMovedAside) {
    TempDir dir("prefs");
    auto file = dir.path / "p.sqlite";
    {
        PrefsStore s(file);
        s.SetInt("level", 23);
        ASSERT_TRUE(s.Save());
    }
    // Another process holds the file locked (as a second game or a tool would).
    sqlite3* other = nullptr;
    // This connection is opened while the file is free and reused for both halves of the test;
    // only its transactions lock and unlock the file.
    sqlite3_open(file.string().c_str(), &other);
    auto lock = [&] { ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK); };
    auto unlock = [&] { sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr); };

    // Released within the wait: the store opens with the saved values.
    lock();
    std::thread release([&] {
        // 700 ms is well within the store's 5 second wait, so the constructor below blocks and
        // then succeeds.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        unlock();
    });
    {
        PrefsStore s(file, std::chrono::seconds(5));
        // After the join only this thread uses the other connection again, for the second lock.
        release.join();
        EXPECT_TRUE(s.movedAside().empty());
        EXPECT_EQ(s.GetInt("level"), 23);
        EXPECT_TRUE(s.isPersistent());
    }
    // Held past the wait: nothing moved, nothing written over, the values there for the next open.
    lock();
    {
        LogCapture log;
        // The lock outlasts these 200 ms, so the store opens without its file: isPersistent is
        // false and Save has to fail.
        PrefsStore s(file, std::chrono::milliseconds(200));
        EXPECT_TRUE(s.movedAside().empty());
        EXPECT_FALSE(s.isPersistent());
        ASSERT_FALSE(log.errors.empty());
        EXPECT_NE(log.errors.front().find("left as it is"), std::string::npos) << log.errors.front();
        // This 1 must never reach the file; the store opened at the end still has to read 23.
        s.SetInt("level", 1);
        EXPECT_FALSE(s.Save());
    }
    unlock();
    sqlite3_close(other);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    // A single name shows that no copy was moved aside and no journal file was left behind.
    EXPECT_EQ(names, std::vector<std::string>{"p.sqlite"});
    PrefsStore again(file);
    EXPECT_EQ(again.GetInt("level"), 23);
}

// The lock lives as long as the object returned by Acquire, and a refusal explains itself through
// why.
TEST(DataFolder, OneHolderAtATime) {
    TempDir dir("lock");
    std::string why;
    // The test does not create the "data" folder, so Acquire has to cope with one that is not
    // there yet.
    auto first = engine::DataFolderLock::Acquire(dir.path / "data", &why);
    ASSERT_TRUE(first) << why;
    // The second attempt comes from the same process and must still fail, so the lock belongs to
    // the holder object and not to the process.
    EXPECT_FALSE(engine::DataFolderLock::Acquire(dir.path / "data", &why));
    EXPECT_NE(why.find("another game is already running on the data folder"), std::string::npos) << why;
    first.reset();
    EXPECT_TRUE(engine::DataFolderLock::Acquire(dir.path / "data", &why)) << "released with its holder";
}
