// Analytics: counters, day counters on an injected clock, the app-platform and social modules
// over their simulations, the persistent queue across a kill, and delivery to a collector.
#include "ServicesFixture.h"

#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>
#include <functional>

#include "DevServer.h"

// Drives the analytics code from event push to delivery, with test doubles standing in for the
// SDKs and the clock, and a local server in the collector's role. Module tests push events while a
// fake SDK is down, raise its flag, flush, and compare what was recorded. Queue tests put a fault
// on the SQLite file, lift it, and reopen the file to see what really reached the disk. The last
// stages run the whole controller, including a second process of this same binary that is killed
// with events still queued. Checks depend on the fixture's shared log, so loops clear it between
// cases.
extern char** environ;

namespace {

using svc_test::ServicesTest;
using Tarn::DateTicks;
using Tarn::ServicesController;

// A clock that stands still until a test assigns now. It reports the time as known and gives the
// same ticks for local and server time, so the two can't disagree; the request methods drop their
// callbacks, so code that waits for one would get no answer here.
class FakeTime : public Tarn::ITimeServer {
public:
    DateTicks now;
    void SetCheckType(Tarn::TimeCheckType) override {}
    void RequestTimeAuto(float, Callback) override {}
    void RequestTimeNow(Callback) override {}
    bool IsHaveTimeNow() override { return true; }
    DateTicks GetTimeNowToLocal() override { return now; }
    DateTicks GetTimeNow() override { return now; }
    void SetServerURL(const std::string&) override {}
};

// The two getters differ once a day is skipped: GetCountDate counts the dates on which an update
// ran (1, then 2), while GetCountDay is the age since the first update, starting at 1 (1, then 3).
// The repeat an hour later must change neither.
TEST_F(ServicesTest, RetentionCountsCalendarDaysAndInstallAge) {
    Tarn::PrefsStoreModule store(std::make_shared<Tarn::LibraryJsonModule>());
    FakeTime clock;
    // Subtracting the remainder of 86400 rounds down to midnight UTC: 1700000000 leaves 80000,
    // giving 1699920000, and 20 hours more give 1699992000. With a 20:00 start, +50 h is 22:00 two
    // dates later and +51 h is 23:00 on that same date, so the last step doesn't cross midnight.
    const DateTicks start = DateTicks::FromUnixUtc(1'700'000'000 - 1'700'000'000 % 86400 + 20 * 3600);  // 20:00
    const std::int64_t hour = 3600 * DateTicks::kTicksPerSecond;
    struct Step {
        std::int64_t hoursFromStart;
        int dx, dy;
    };
    // First update; 50 hours later (the second calendar day after); that same date again.
    const Step steps[] = {{0, 1, 1}, {50, 2, 3}, {51, 2, 3}};
    for (const auto& s : steps) {
        clock.now = {start.ticks + s.hoursFromStart * hour};
        Tarn::RetentionModule r(&store, &clock);  // a new module each time: the values are stored
        r.UpdateTimeNow();
        EXPECT_EQ(r.GetCountDate(), s.dx) << s.hoursFromStart;
        EXPECT_EQ(r.GetCountDay(), s.dy) << s.hoursFromStart;
    }
}

// Custom parameters are merged over the standard ones: the callback's count of 99 replaces the
// running count in the params sent, yet the counter behind EventCount still advances and ends at 2
// for the two play_level pushes. An event with no callback gets just count, Dx and Dy, even when
// pushed with null params.
TEST_F(ServicesTest, EveryEventCarriesCountDxDyAndCustomParameters) {
    ServicesController* s = rt->scene().CreateObject("S")->Add<ServicesController>();
    s->BehaviourAwake();
    s->GetServiceData().SetDictEventParam("play_level", [] { return engine::Json{{"mode", "hard"}, {"count", 99}}; });
    s->PushEvent("play_level", 1, nullptr);
    s->PushEvent("other", 1, nullptr);
    s->PushEvent("play_level", 1, nullptr);
    // The reference form of dynamic_cast throws if the first module is of another type, so a
    // changed module order fails here instead of reading the wrong object.
    auto& mock = dynamic_cast<Tarn::AnalyticEventMock&>(*s->Analytics().at(0));
    ASSERT_EQ(mock.events.size(), 3u);
    EXPECT_EQ(mock.events[0].params, (engine::Json{{"count", 99}, {"Dx", 1}, {"Dy", 1}, {"mode", "hard"}}));
    EXPECT_EQ(mock.events[1].params, (engine::Json{{"count", 1}, {"Dx", 1}, {"Dy", 1}}));
    EXPECT_EQ(s->EventCount()->GetCount("play_level"), 2);
    // Mock binding: the mock, then the two attribution modules.
    ASSERT_EQ(s->Analytics().size(), 3u);
    EXPECT_NE(dynamic_cast<Tarn::AttributionAnalyticModule*>(s->Analytics()[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<Tarn::SecondAttributionModule*>(s->Analytics()[2].get()), nullptr);
}

// Keeps events in call order but user properties by name, so a later value overwrites an earlier
// one. A test can see the final property value, not how many times it was set.
struct RecordingSdk : Tarn::IPlatformAnalyticsSdk {
    struct Logged {
        std::string name;
        std::vector<Tarn::PlatformParam> params;
    };
    std::vector<Logged> logged;
    std::map<std::string, std::string> props;
    void LogEvent(const std::string& n, const std::vector<Tarn::PlatformParam>& p, const std::string&) override {
        logged.push_back({n, p});
    }
    void SetUserProperty(const std::string& n, const std::string& v) override { props[n] = v; }
};
// Readiness is a plain flag the test flips. Init drops its callback, so a module using this fake
// learns of the change by asking IsReady or GetState.
struct Switch : Tarn::ISetUpSdkService {
    bool ready = false;
    void Init(std::function<void(bool)>) override {}
    Tarn::SdkState GetState() override { return ready ? Tarn::SdkState::Initialized : Tarn::SdkState::Initializing; }
    bool IsReady() override { return ready; }
};

// An event pushed before the SDK is ready is queued and reported as failed; after the flag flips,
// the flush must hand it over ahead of the newer push. The conversion is checked on the SDK side,
// while the log lines still carry the name as the caller wrote it.
TEST_F(ServicesTest, PlatformModuleConvertsCachesAndFlushesInOrder) {
    Tarn::PersistentEventQueue queue(dir / "q.sqlite", 100);
    RecordingSdk sdk;
    Switch setup;
    Tarn::PlatformAnalyticModule m(&setup, &sdk, &queue);
    auto params = Tarn::NewAnalyticParams();
    *params = engine::Json{{"level", 7}, {"time", 12}, {"ratio", 0.5}, {"isWin", true}, {"who", "x"}};
    m.PushEvent("game over-now", 1, params);
    m.SetUserProperty("Level", "3");
    m.SetUserProperty("Level", "4");
    EXPECT_TRUE(log.Has("Push Platform Event Failed: game over-now"));
    // One, although two user properties were set as well: waiting properties are not part of this
    // count.
    EXPECT_EQ(m.CachedCount(), 1u);
    EXPECT_TRUE(sdk.logged.empty());

    setup.ready = true;
    auto bad = Tarn::NewAnalyticParams();
    *bad = engine::Json{{"level", "seven"}};
    // Flushing before the next push gives the assertions fixed places: logged[0] is the cached
    // event and logged[1] the one with the bad level.
    m.PushCachedEvents();
    m.PushEvent("play_level", 1, bad);
    ASSERT_EQ(sdk.logged.size(), 2u);
    EXPECT_EQ(sdk.logged[0].name, "game_over_now");
    std::vector<std::string> names;
    for (auto& p : sdk.logged[0].params) names.push_back(p.name);
    // value and currency come first, then the caller's parameters in the order written. The
    // boolean isWin is not passed on, while the integers, the fraction and the string are.
    EXPECT_EQ(names, (std::vector<std::string>{"value", "currency", "level", "time", "ratio", "who"}));
    EXPECT_EQ(sdk.logged[0].params[0].value, 7.0);  // "level" becomes the value
    EXPECT_TRUE(log.Has("Push Platform Event: game over-now, 7"));
    // A non-integer level keeps the value 1, with a warning.
    EXPECT_EQ(sdk.logged[1].params[0].value, 1.0);
    EXPECT_TRUE(log.Has("\"level\" is not an integer"));
    EXPECT_EQ(sdk.props, (std::map<std::string, std::string>{{"Level", "4"}}));
    EXPECT_EQ(m.CachedCount(), 0u);
}

// Marks an event with ":isWin" when that key is present, whatever its value. That is enough to
// show that parameters survive being stored and read back.
struct FakeSocial : Tarn::ISocialSdk {
    bool up = false;
    std::vector<std::string> names;
    bool IsInitialized() override { return up; }
    void LogAppEvent(const std::string& n, float, const engine::Json& p) override {
        names.push_back(n + (p.contains("isWin") ? ":isWin" : ""));
    }
};

TEST_F(ServicesTest, SocialModuleKeepsEventsUntilItsSdkIsUpEvenAcrossRuns) {
    FakeSocial sdk;
    {
        Tarn::PersistentEventQueue q(dir / "social.sqlite", 100);
        Tarn::SocialAnalyticEvent m(&sdk, &q);
        auto p = Tarn::NewAnalyticParams();
        (*p)["isWin"] = true;
        m.PushEvent("game_over", 1, p);
        m.PushEvent("play_level", 1, nullptr);
        m.PushCachedEvents();  // not up: nothing happens
        EXPECT_TRUE(sdk.names.empty());
        EXPECT_TRUE(log.Has("Push Social Event Failed: game_over"));
    }
    Tarn::PersistentEventQueue q(dir / "social.sqlite", 100);
    Tarn::SocialAnalyticEvent m(&sdk, &q);
    sdk.up = true;
    m.PushCachedEvents();
    // Pushed after the flush with the SDK up, so it goes straight out and lands behind the two
    // restored events, which keeps the overall order.
    m.PushEvent("next", 1, nullptr);
    EXPECT_EQ(sdk.names, (std::vector<std::string>{"game_over:isWin", "play_level", "next"}));
    EXPECT_TRUE(log.Has("Push Social CachedEvents: 2"));
    EXPECT_EQ(m.CachedCount(), 0u);
}

// With room for 3 rows, appending e0 to e4 pushes out e0 and then e1, so e2 is at the front and
// dropped() is 2. Peek asks for 10 to show that no more than the cap is held.
TEST_F(ServicesTest, QueueIsBoundedDroppingTheOldest) {
    Tarn::PersistentEventQueue q(dir / "cap.sqlite", 3);
    for (int i = 0; i < 5; ++i) {
        Tarn::AnalyticEventData e;
        e.uid = "u" + std::to_string(i);
        e.eventName = "e" + std::to_string(i);
        q.Append("pending", e);
    }
    auto rows = q.Peek("pending", 10);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.front().eventName, "e2");
    EXPECT_EQ(q.dropped(), 2u);
    EXPECT_TRUE(log.Has("Analytics queue full"));
}

// ---- a queue file that cannot be written, or is damaged ----

// Ways a queue file refuses writes while the game runs: another process holding it in a write
// transaction, and a full disk (a file size cap of 0 bytes, as `ulimit -f 0`).
struct WriteFault {
    const char* name;
    std::function<std::function<void()>(const std::filesystem::path&)> start;  // returns the undo
};

// SQLite locks work between connections, so a second connection in this process blocks the queue
// just as another process would. BEGIN EXCLUSIVE takes the lock at once instead of at the first
// write. The undo owns the connection: it ends the empty transaction and closes the handle.
std::function<void()> HoldLocked(const std::filesystem::path& file) {
    sqlite3* other = nullptr;
    sqlite3_open(file.string().c_str(), &other);
    sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    return [other] {
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(other);
    };
}

// The limit holds for the whole process, not for one file, which is why the path is unused; while
// it is on, other file writes fail too.
std::function<void()> CapFileSize(const std::filesystem::path&) {
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignoring it turns
    // the write into an ordinary error the queue can handle, so this must come before setrlimit,
    // and the undo restores the limit before the handler.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = old;
    // Just the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // may raise the soft one again in the undo.
    cap.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &cap);
    return [old, oldHandler] {
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    };
}

Tarn::AnalyticEventData Event(const std::string& uid) {
    Tarn::AnalyticEventData e;
    e.uid = uid;
    e.eventName = "ev_" + uid;
    return e;
}

std::vector<std::string> Uids(const std::vector<Tarn::AnalyticEventData>& rows) {
    std::vector<std::string> out;
    for (const auto& e : rows) out.push_back(e.uid);
    return out;
}

// The cached events are delivered once and the game goes on, while the file refuses every write;
// the changes are written once it takes them again, after the back-off, with one log line for the
// whole outage.
TEST_F(ServicesTest, AnUnwritableQueueNeitherHoldsTheGameNorLosesEvents) {
    const WriteFault faults[] = {{"locked", HoldLocked}, {"full disk", CapFileSize}};
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Each fault gets its own file, so rows left by the first can't be counted in the second.
        const auto file = dir / (std::string("q-") + (fault.name[0] == 'l' ? "locked" : "full") + ".sqlite");
        double clock = 0;
        RecordingSdk sdk;
        Switch setup;
        {
            // The queue reads time through this reference to the local clock. It stands at 0 for
            // the whole outage, so no back-off runs out until the test moves it.
            Tarn::PersistentEventQueue q(file, 100, [&] { return clock; });
            Tarn::PlatformAnalyticModule m(&setup, &sdk, &q);
            for (int i = 0; i < 3; ++i) m.PushEvent("cached_" + std::to_string(i), 1, nullptr);
            // Confirms that the three rows are on disk before the fault starts; their removal is
            // then a write that the file refuses.
            ASSERT_TRUE(q.isPersistent());
            auto undo = fault.start(file);
            setup.ready = true;
            m.PushCachedEvents();  // used to deliver the same rows for ever
            EXPECT_EQ(sdk.logged.size(), 3u);
            // The rows can't be deleted from the file yet, so the zero comes from the queue's own
            // record of what was delivered. Without it the next flush would send them again.
            EXPECT_EQ(m.CachedCount(), 0u);
            setup.ready = false;
            for (int i = 0; i < 50; ++i) m.PushEvent("later_" + std::to_string(i), 1, nullptr);
            EXPECT_EQ(m.CachedCount(), 50u);
            EXPECT_TRUE(q.writeFailing());
            EXPECT_EQ(log.Count("Analytics queue: cannot write"), 1);
            undo();
            // The file is writable again, but the clock still reads 0 and the first back-off is
            // one second, so Flush refuses without success. Moving to 1.5 gets past it.
            EXPECT_FALSE(q.Flush()) << "tried again before the back-off ran out";
            clock += 1.5;
            EXPECT_TRUE(q.Flush());
            EXPECT_TRUE(q.isPersistent());
            EXPECT_TRUE(log.Has("is written again"));
        }
        Tarn::PersistentEventQueue again(file, 100);
        auto rows = again.Peek("pending", 100);
        // Both kinds of held-back change must have been written: the removal of the 3 delivered
        // rows and the addition of the 50 later ones. Had the removal been lost, there would be 53
        // rows with cached_0 in front.
        ASSERT_EQ(rows.size(), 50u);
        EXPECT_EQ(rows.front().eventName, "later_0");
        EXPECT_EQ(rows.back().eventName, "later_49");
        // The next fault expects exactly one "cannot write" line, so this one's must be gone.
        log.lines.clear();
    }
}

// The back-off grows while the outage lasts, and memory stays within the cap.
TEST_F(ServicesTest, AnUnwritableQueueBacksOffAndStaysBounded) {
    double clock = 0;
    const auto file = dir / "q.sqlite";
    Tarn::PersistentEventQueue q(file, 10, [&] { return clock; });
    q.Append("outbox", Event("first"));
    auto undo = HoldLocked(file);
    std::vector<double> tries;
    for (int step = 0; step < 400; ++step) {  // 100 s in quarter seconds
        clock = step * 0.25;
        q.Append("outbox", Event("e" + std::to_string(step)));
        // Collects the moments at which the queue looks healthy despite the lock. The list must
        // stay empty, as a refused retry must not clear the failing state.
        if (!q.writeFailing()) tries.push_back(clock);
    }
    EXPECT_TRUE(tries.empty());
    // 401 events were given in all, "first" and e0 to e399; the cap of 10 leaves the newest, e390
    // to e399.
    EXPECT_EQ(q.Count("outbox"), 10u);
    EXPECT_EQ(log.Count("Analytics queue: cannot write"), 1);
    undo();
    // Tries at 1, 3, 7, 15, 31 and 63 s; the back-off stops growing at 60 s, so the next is at 123 s.
    clock = 122.5;
    EXPECT_FALSE(q.Flush());
    clock = 123;
    EXPECT_TRUE(q.Flush());
    Tarn::PersistentEventQueue again(file, 10);
    // Compares the file with memory by uid and order: rows dropped from memory during the outage
    // must not come back from the file.
    EXPECT_EQ(Uids(again.Peek("outbox", 20)), Uids(q.Peek("outbox", 20)));
}

// A damaged queue file is moved aside and kept, the queue starts empty and keeps what it is given;
// rows that are not events are dropped instead of crashing the reader.
TEST_F(ServicesTest, ADamagedQueueIsMovedAsideAndBadRowsAreDropped) {
    // An empty sql list selects a plain text file. Otherwise the statements build a real database,
    // either with a foreign table layout or with the expected layout and bad rows in it.
    struct Case {
        const char* name;
        std::vector<const char*> sql;  // empty: the file is not a database
        bool movedAside;
        std::vector<std::string> kept;  // uids read back from "pending"
    };
    const Case cases[] = {
        {"not a database", {}, true, {}},
        {"tables of another shape", {"CREATE TABLE pending(x)", "INSERT INTO pending VALUES(1)"}, true, {}},
        {"null and broken rows",
         {"CREATE TABLE pending(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT, name TEXT, value REAL, params TEXT)",
          "INSERT INTO pending(uid, name, value, params) VALUES(NULL, 'a', 1, '{}')",
          "INSERT INTO pending(uid, name, value, params) VALUES('u1', NULL, 1, '{}')",
          "INSERT INTO pending(uid, name, value, params) VALUES('u2', 'b', 1, NULL)",
          "INSERT INTO pending(uid, name, value, params) VALUES('u3', 'c', 'x', '[oops')",
          "INSERT INTO pending(uid, name, value, params) VALUES('good', 'd', 2, '{\"level\":3}')"},
         false,
         {"good"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first four characters name the file, so they must differ between cases: "not ",
        // "tabl" and "null".
        const auto file = dir / (std::string(c.name).substr(0, 4) + ".sqlite");
        if (c.sql.empty()) {
            std::ofstream(file) << "these are not the rows you are looking for, and never were";
        } else {
            sqlite3* db = nullptr;
            sqlite3_open(file.string().c_str(), &db);
            for (const char* q : c.sql) ASSERT_EQ(sqlite3_exec(db, q, nullptr, nullptr, nullptr), SQLITE_OK) << q;
            sqlite3_close(db);
        }
        // Measured before the queue opens the file, because afterwards the path may hold a fresh
        // database.
        const auto before = std::filesystem::file_size(file);
        {
            Tarn::PersistentEventQueue q(file, 100);
            EXPECT_EQ(!q.movedAside().empty(), c.movedAside);
            if (c.movedAside) {
                EXPECT_EQ(std::filesystem::file_size(q.movedAside()), before) << "the damaged file is kept as it was";
                EXPECT_TRUE(log.Has("is damaged; moved it to"));
            }
            // With the expected layout the file stays in place, and four of its five rows are
            // dropped: a null uid, a null name, null params, and a text value with broken JSON.
            // Reading skips past them to "good".
            EXPECT_EQ(Uids(q.Peek("pending", 10)), c.kept);
            q.Append("pending", Event("new"));
            EXPECT_TRUE(q.isPersistent());
        }
        // Reopening shows that the queue was really writing to the file after the damage: "new"
        // follows the kept row, or stands alone where the old file was moved aside.
        Tarn::PersistentEventQueue again(file, 100);
        auto expected = c.kept;
        expected.push_back("new");
        EXPECT_EQ(Uids(again.Peek("pending", 10)), expected);
        // Bad rows are reported once and gone from the file.
        EXPECT_EQ(log.Count("row(s) that are not events"), c.movedAside ? 0 : 1);
        log.lines.clear();
    }
}

// ---- collector answers that are not acknowledgements ----

// Whatever the collector answers in place of an acknowledgement (garbage, a body far past the cap,
// a dropped connection, a stall past the timeout, acks of other events), the batch stays queued,
// is sent again only after the back-off (on the frame clock), and goes once the collector is well
// again.
TEST_F(ServicesTest, ACollectorAnsweringBadlyIsRetriedWithBackOff) {
    const std::pair<const char*, const char*> answers[] = {
        {"garbage", "garbage"},
        {"4 GB of it", "size:4294967296:{\"ack\":["},
        {"reset", "reset"},
        {"stall", "delay:5"},
        {"acks of other events", "value:{\"ack\":[\"someone-else\"]}"},
    };
    for (const auto& [name, script] : answers) {
        SCOPED_TRACE(name);
        Tarn::DevServer::Server server;
        ASSERT_GT(server.Start(0), 0);
        server.SetScript("collect", *Tarn::DevServer::ParseScript(script));
        Settings().Set("analyticsCollectorUrl", server.Url("collect"));
        Settings().Set("httpTimeoutSeconds", "0.5");
        ServicesController::UseDeviceBinding(true);
        ServicesController* s = MakeServices();
        for (int i = 0; i < 3; ++i) s->PushEvent("ev_" + std::to_string(i), 1, nullptr);
        ASSERT_TRUE(StepUntil([&] { return log.Has("Analytics collector did not acknowledge"); }, 10));
        // Later checks compare with this count instead of a fixed number, as more than one request
        // may already have gone out.
        const auto first = server.received("collect").size();
        EXPECT_GE(first, 1u);
        // The back-off is a second of the frame clock at first: nothing goes out before it ends.
        for (int i = 0; i < 45; ++i) rt->Step(0.02);
        EXPECT_EQ(server.received("collect").size(), first);
        server.SetScript("collect", {});
        // Waits for the new request and also for sending to end. The server sees a request before
        // the game has handled its answer, so the count alone would be too early.
        ASSERT_TRUE(StepUntil([&] { return server.received("collect").size() > first && !s->AnalyticsPart().PlatformSim()->IsSending(); }, 10));
        // Every event was kept until acknowledged, and nothing goes after that.
        EXPECT_EQ(server.collectedEvents().size(), 3u);
        const auto posts = server.received("collect").size();
        for (int i = 0; i < 100; ++i) rt->Step(0.02);
        EXPECT_EQ(server.received("collect").size(), posts);
        NewRuntime();
        std::filesystem::remove(dir / "analytics-platform.sqlite");
        // The log must be emptied before the next answer, or the wait for "did not acknowledge"
        // would be met at once by this round's line. The new runtime and removed queue file
        // likewise keep old events out.
        log.lines.clear();
    }
}

// An answer is cut at the cap, whether announced or not, and parsed to a bounded depth; a cut
// connection is a failure, never a short success.
TEST(HttpAnswers, LongAnswersAreRefusedAndDeepOnesAreNotParsed) {
    Tarn::DevServer::Server server;
    ASSERT_GT(server.Start(0), 0);
    struct Case {
        const char* script;
        bool ok, tooLarge;
        std::size_t bytes;
    };
    // Must outlive the cases array, which keeps a pointer into this string.
    const std::string announced = "value:" + std::string(5000, 'y');  // sent with its length
    const Case cases[] = {
        {"size:1000", true, false, 1000},
        {"size:1048576", true, false, 1048576},
        {"size:1048577", false, true, 0},
        {"size:4294967296", false, true, 0},
        {announced.c_str(), false, true, 0},
        {"reset", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script).substr(0, 24));
        server.SetScript("time", *Tarn::DevServer::ParseScript(c.script));
        engine::HttpOptions options;
        // The announced body is 5000 bytes, far below the usual limit, so this case lowers the
        // limit to 4096 to go over it.
        options.maxBodyBytes = std::string(c.script) == announced ? 4096 : std::size_t{1} << 20;
        auto r = engine::HttpClient::Perform("GET", server.Url("time"), {}, {}, options);
        EXPECT_EQ(r.ok, c.ok) << r.error;
        EXPECT_EQ(r.tooLarge, c.tooLarge);
        EXPECT_EQ(r.body.size(), c.bytes);
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
    // About a million open brackets would exhaust the stack of a parser that recurses without a
    // limit. The checks below fix the exact edge: kMaxJsonDepth levels parse, one more gives null,
    // as does text that ends too soon.
    EXPECT_EQ(engine::ParseJsonAnswer(std::string(1 << 20, '[')), nullptr);
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NE(engine::ParseJsonAnswer(nested(engine::kMaxJsonDepth)), nullptr);
    EXPECT_EQ(engine::ParseJsonAnswer(nested(engine::kMaxJsonDepth + 1)), nullptr);
    EXPECT_EQ(engine::ParseJsonAnswer("{\"ack\": [\"a\""), nullptr);
    auto ok = engine::ParseJsonAnswer("{\"ack\": [\"a\"]}");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ((*ok)["ack"][0], "a");
}

// ---- exactly once across a kill ----

constexpr int kKillEvents = 25;

// The child half: device binding with an app-platform SDK that never comes up; it pushes the
// events, says so and waits to be killed.
class QueueKillChild : public ::testing::Environment {
public:
    void SetUp() override {
        const char* data = std::getenv("TARN_QUEUE_CHILD_DIR");
        if (!data) return;
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        engine::Application::SetDataFolder(data);
        engine::Prefs::Use(std::make_shared<engine::PrefsStore>(std::filesystem::path(data) / "prefs.sqlite"));
        auto settings = Tarn::ServicesSettings::Defaults();
        settings.Set("platformSdkReadiness", "never");
        settings.Set("socialSdkReadiness", "never");
        settings.Set("analyticsCollectorUrl", "http://127.0.0.1:9/collect");
        Tarn::ServicesSettings::UseCurrent(settings);
        ServicesController::UseDeviceBinding(true);
        // Not deleted, so no destructor gets to save anything: what the next run finds was stored
        // by the pushes themselves.
        auto* rt = new engine::Runtime(std::make_unique<engine::ManualClock>());
        rt->Service<engine::TaskScheduler>();
        auto* s = rt->scene().CreateObject("S")->Add<ServicesController>();
        s->BehaviourAwake();
        for (int i = 0; i < kKillEvents; ++i) s->PushEvent("queued_" + std::to_string(i), 1, nullptr);
        const std::string marker = std::string(data) + "/pushed";
        std::ofstream(marker + ".tmp") << "pushed\n";
        // The rename makes the marker appear in one step with its content complete. It follows the
        // last push, so seeing it tells the parent that all the events were handed over.
        std::filesystem::rename(marker + ".tmp", marker);
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
};
// Registered during static initialization, ahead of the test run; the test framework takes
// ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const g_QueueKillChild = ::testing::AddGlobalTestEnvironment(new QueueKillChild);

TEST_F(ServicesTest, EventsQueuedBeforeAKillAreDeliveredExactlyOnceByTheNextRun) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env = {"TARN_QUEUE_CHILD_DIR=" + dir.string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    // The pointers refer to the strings' own buffers, so they are collected after env is complete;
    // growing the vector earlier could move the strings.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    bool ready = false, exited = false;
    // Waits up to 30 s (600 times 50 ms) and stops early if the child ends by itself.
    for (int i = 0; i < 600 && !ready && !exited; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ready = std::filesystem::exists(dir / "pushed");
        int st = 0;
        exited = waitpid(pid, &st, WNOHANG) == pid;
    }
    int status = 0;
    // A child that was already reaped must not be signalled, since its pid may belong to another
    // process by now. The second waitpid makes sure that the child is gone, with its file locks,
    // before this process opens the same queue.
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // Asserted after the kill, so a child that was too slow isn't left running when the test
    // returns.
    ASSERT_TRUE(ready) << "the child did not push its events";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    Tarn::DevServer::Server server;
    ASSERT_GT(server.Start(0), 0);
    // The collector fails first, so the batch is sent again after the back-off.
    server.SetScript("collect", {Tarn::DevServer::Mode::Error500, "", 0});
    Settings().Set("analyticsCollectorUrl", server.Url("collect"));
    Settings().Set("analyticsBatchSize", "10");
    ServicesController::UseDeviceBinding(true);
    ServicesController* s = MakeServices();
    // The failure must have reached the game before the collector recovers (the server reads its
    // script after logging the request).
    ASSERT_TRUE(StepUntil([&] { return log.Has("Analytics collector did not acknowledge"); }, 10));
    server.SetScript("collect", {});
    s->PushEvent("after_restart", 1, nullptr);
    ASSERT_TRUE(StepUntil([&] { return server.collectedEvents().size() >= kKillEvents + 1 && !s->AnalyticsPart().PlatformSim()->IsSending(); }, 20, 0.25));
    // Five more seconds of game time give a duplicate the chance to arrive before the exact count
    // of 26 is checked.
    for (int i = 0; i < 20; ++i) rt->Step(0.25);

    auto events = server.collectedEvents();
    ASSERT_EQ(events.size(), static_cast<std::size_t>(kKillEvents + 1));
    // Order and parameters must be those stored by the child. Each name was pushed once, so its
    // count is 1.
    for (int i = 0; i < kKillEvents; ++i) {
        EXPECT_EQ(events[i]["name"], "queued_" + std::to_string(i));
        EXPECT_EQ(events[i]["params"]["count"], 1);
        EXPECT_EQ(events[i]["params"]["Dx"], 1);
    }
    EXPECT_EQ(events.back()["name"], "after_restart");
    EXPECT_EQ(s->AnalyticsPart().Platform()->CachedCount(), 0u);
}

}  // namespace

namespace {

// The events take their level from the shared pool, so it is cleared first, given a player at
// level 12, and cleared again at the end to leave nothing for later tests. The names are compared
// literally, including uneven ones such as "click_btn__kill_1_human".
TEST(TrackingEvents, NamesAndParametersOfTheTable) {
    Tarn::Pool::ClearAll();
    auto player = std::make_shared<Tarn::PlayerSecret>();
    player->levelTracking = 12;
    Tarn::Pool::Set<Tarn::PlayerSecret>(player);
    namespace T = Tarn::TrackingEvent;
    const std::pair<std::unique_ptr<T::AnalyticEvent>, const char*> levelEvents[] = {
        {std::make_unique<T::PlayLevel>(), "play_level"},
        {std::make_unique<T::PlayLevelFirstTime>(), "play_level_first_time"},
        {std::make_unique<T::Replay>(), "click_btn_replay"},
        {std::make_unique<T::NextLevel>(), "click_btn_next_level"},
        {std::make_unique<T::RestartLevel>(), "click_btn_restart_level"},
        {std::make_unique<T::SkipLevel>(), "click_btn_reward_skip_level"},
        {std::make_unique<T::RewardSkipLevel>(), "reward_skip_level"},
        {std::make_unique<T::ConvertColorHuman>(), "click_btn_convert_color_human"},
        {std::make_unique<T::RewardConvertColor>(), "reward_skip_convert_color"},
        {std::make_unique<T::ClickKillEnemy>(), "click_btn__kill_1_human"},
        {std::make_unique<T::RewardKillEnemy>(), "reward_kill_1_human_red"},
        {std::make_unique<T::ClickUndo>(), "click_btn_undo"},
        {std::make_unique<T::RewardUndo>(), "reward_undo"},
        {std::make_unique<T::VibrationOn>(), "click_btn_Vibration_ON"},
        {std::make_unique<T::VibrationOff>(), "click_btn_Vibration_Off"},
        {std::make_unique<T::ShowRate>(), "show_rate"},
        {std::make_unique<T::RateLoveIt>(), "rate_love_it"},
        {std::make_unique<T::RateNoThank>(), "rate_no_thank"},
    };
    for (const auto& [e, name] : levelEvents) {
        EXPECT_EQ(e->Name(), name);
        EXPECT_EQ(*e->GetParams(), (engine::Json{{"level", 12}})) << name;
        EXPECT_EQ(e->GetValue(), 1.0f);
    }
    auto* game = Tarn::Pool::Get<Tarn::Game>();
    // GameOver reads the result from the pooled game, so the Win state must be set before
    // GetParams builds the parameters.
    game->gameState = Tarn::GameState::Win;
    auto over = T::GameOver().GetParams();
    EXPECT_EQ((*over)["isWin"], true);
    EXPECT_EQ((*over)["level"], 12);
    // Just the presence of time is checked, as the test doesn't set up a known duration.
    EXPECT_TRUE(over->contains("time"));
    EXPECT_EQ(T::OpenCheat().Name(), "open_cheat");
    EXPECT_EQ(*T::UnlockCheat().GetParams(), engine::Json::object());
    Tarn::Pool::ClearAll();
}

// A script is a mode with optional parts after colons: "delay:1.5:42" gives 1.5 seconds and the
// value "42". Input that doesn't fit gives an empty result, with the reason written to the error
// string when one is passed.
TEST(DevServerScripts, ParseEachFormAndRefuseTheRest) {
    using Tarn::DevServer::Mode;
    auto s = Tarn::DevServer::ParseScript("delay:1.5:42");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->mode, Mode::Delay);
    EXPECT_DOUBLE_EQ(s->seconds, 1.5);
    EXPECT_EQ(s->value, "42");
    EXPECT_EQ(Tarn::DevServer::ParseScript("none")->mode, Mode::NoAnswer);
    EXPECT_EQ(Tarn::DevServer::ParseScript("value:abc")->value, "abc");
    std::string error;
    EXPECT_FALSE(Tarn::DevServer::ParseScript("delay:soon", &error));
    EXPECT_NE(error.find("delay needs seconds"), std::string::npos);
    EXPECT_FALSE(Tarn::DevServer::ParseScript("sometimes"));
    auto big = Tarn::DevServer::ParseScript("size:4294967296:[");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->mode, Mode::Size);
    // 4294967296 is 2 to the 32nd, one more than 32 bits can hold, so a narrower field would wrap
    // to 0.
    EXPECT_EQ(big->bytes, 4294967296ULL);
    EXPECT_EQ(big->value, "[");
    EXPECT_EQ(Tarn::DevServer::ParseScript("reset")->mode, Mode::Reset);
    // Sizes must be whole, unsigned and free of suffixes; the twenty-digit one is beyond the
    // 64-bit range and must be refused, not wrapped. reset takes no argument, so "reset:1" is
    // refused as well.
    for (const char* bad : {"size", "size:", "size:-1", "size:12kb", "size:99999999999999999999", "reset:1"})
        EXPECT_FALSE(Tarn::DevServer::ParseScript(bad)) << bad;
}

}  // namespace
