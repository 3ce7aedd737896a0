/*
 * Counts events and days of play, and holds analytics events while a receiver or the disk is
 * unavailable. An event pushed before its SDK is ready waits in the queue's pending table; once
 * delivered to the platform simulation it moves to the outbox, where it waits for the collector to
 * acknowledge its uid. The queue answers reads from memory and mirrors changes to SQLite, keeping
 * unwritten ones for a later Flush. Tick drives both the file retries and the sending, so it must
 * be called regularly.
 */
#include "services/Analytics.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"

namespace Tarn {

namespace {
std::string FloatText(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

// ---- counters ----

int EventCountModule::GetCount(const std::string& e) { return m_Data->GetInt(COUNT_PREFIX + e, 0); }

int EventCountModule::IncreaseCount(const std::string& e) {
    int v = GetCount(e) + 1;
    m_Data->SetInt(COUNT_PREFIX + e, v);
    return v;
}

void EventCountModule::ResetCount(const std::string& e) { m_Data->SetInt(COUNT_PREFIX + e, 0); }

// Keeps two counts that both start at 1: m_CountDate grows when the calendar date differs from
// that of the last update, m_CountDay is the number of full days since the first start, plus one.
// A first start at 23:00 and a second at 01:00 the next morning give m_CountDate 2 but m_CountDay
// 1.
void RetentionModule::UpdateTimeNow() {
    DateTicks now = m_Time->GetTimeNowToLocal();
    const std::string nowText = std::to_string(now.ticks);
    // Text that is not wholly a number, or does not fit, counts as the present time, so a bad
    // first time restarts the day count at 1.
    auto parse = [&](const std::string& text) {
        try {
            std::size_t used = 0;
            long long v = std::stoll(text, &used);
            if (used == text.size()) return DateTicks{v};
        } catch (...) {
        }
        return now;
    };
    if (!m_Data->HasKey(FIRST_TIME_KEY)) {
        m_Data->SetString(FIRST_TIME_KEY, nowText);
        m_Data->SetString(LAST_TIME_KEY, nowText);
        m_FirstTime = m_LastTime = now;
    } else {
        m_FirstTime = parse(m_Data->GetString(FIRST_TIME_KEY, nowText));
        m_LastTime = parse(m_Data->GetString(LAST_TIME_KEY, nowText));
    }
    m_CountDate = m_Data->GetInt(COUNT_DATE_KEY, 1);
    m_CountDay = m_Data->GetInt(COUNT_DAY_KEY, 1);
    if (m_LastTime.Date() != now.Date()) ++m_CountDate;
    m_Data->SetString(LAST_TIME_KEY, nowText);
    long long days = (now.ticks - m_FirstTime.ticks) / DateTicks::kTicksPerDay;
    // With the clock set back before the first start, the stored day count is kept.
    if (now.ticks - m_FirstTime.ticks >= 0) m_CountDay = static_cast<int>(days) + 1;
    m_Data->SetInt(COUNT_DATE_KEY, m_CountDate);
    m_Data->SetInt(COUNT_DAY_KEY, m_CountDay);
}

// ---- persistent queue ----

namespace {
constexpr const char* kTables[] = {"pending", "outbox"};
// Table names are joined into SQL text, where they cannot be bound as values, so Append and Remove
// accept only these two.
bool Valid(const std::string& t) { return t == "pending" || t == "outbox"; }
constexpr double kFirstBackoff = 1.0, kMaxBackoff = 60.0;
// A file another process holds is not waited for on the main thread; the next try comes later.
constexpr int kBusyWaitMs = 20;

double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Owns a prepared statement for one scope. A failed prepare leaves s null, which users test before
// stepping. Statements must be finalized before CloseDb, because sqlite3_close refuses a
// connection that still has some.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};

// Checks the type first, since sqlite3_column_text would convert a number or blob to text. The
// byte count keeps text with embedded zero bytes whole.
std::optional<std::string> TextColumn(sqlite3_stmt* st, int i) {
    if (sqlite3_column_type(st, i) != SQLITE_TEXT) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
}
}  // namespace

PersistentEventQueue::PersistentEventQueue(std::filesystem::path file, std::size_t cap, Clock clock)
    : m_File(std::move(file)), m_Cap(cap == 0 ? 1 : cap), m_Clock(clock ? std::move(clock) : Clock(SteadySeconds)) {
    for (const char* t : kTables) m_Tables[t];
    int rc = Connect();
    // Only these two codes count as damage to the file itself; a busy or unopenable file goes to
    // Failed below and is tried again later.
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
        std::string error;
        m_MovedAside = engine::MoveDamagedFileAside(m_File, &error);
        if (m_MovedAside.empty()) {
            engine::Log::Error("Analytics queue " + m_File.string() + " is damaged and could not be moved aside (" +
                               error + "); events are kept in memory");
            m_Failing = true;
            // Flush then makes no attempt until the destructor resets m_RetryAt, so the damaged
            // file is left alone during play.
            m_RetryAt = std::numeric_limits<double>::infinity();
            return;
        }
        engine::Log::Error("Analytics queue " + m_File.string() + " is damaged; moved it to " + m_MovedAside.string() +
                           " and started an empty queue");
        rc = Connect();
    }
    // After a failed open Connect has already closed the handle, so the text has to come from the
    // code.
    if (rc != SQLITE_OK) Failed(m_Db ? sqlite3_errmsg(m_Db) : sqlite3_errstr(rc));
}

PersistentEventQueue::~PersistentEventQueue() {
    // A last try, whatever the back-off says.
    if (HasUnwritten()) {
        m_RetryAt = 0;
        Flush();
    }
    CloseDb();
}

void PersistentEventQueue::CloseDb() {
    if (m_Db) sqlite3_close(m_Db);
    m_Db = nullptr;
}

// Opens the file, reads its rows, creates absent tables and only then merges into memory, so a
// failure on the way leaves the rows in memory unchanged. A failed open closes the handle; later
// failures leave it open for the caller to read the error text.
int PersistentEventQueue::Connect() {
    CloseDb();
    std::error_code ec;
    if (m_File.has_parent_path()) std::filesystem::create_directories(m_File.parent_path(), ec);
    int rc = sqlite3_open_v2(m_File.string().c_str(), &m_Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        CloseDb();
        // Masks an extended result code down to its primary one, which the callers compare.
        return rc & 0xff;
    }
    sqlite3_busy_timeout(m_Db, kBusyWaitMs);
    sqlite3_exec(m_Db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Read before writing anything, so a damaged file is moved aside as it was found.
    std::set<std::string> existing;
    {
        // Opening does not read the file's contents; this first query is where a file that is no
        // database shows itself.
        Stmt st(m_Db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        if (!st.s) return sqlite3_errcode(m_Db) & 0xff;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
            if (auto name = TextColumn(st.s, 0)) existing.insert(*name);
        if (rc != SQLITE_DONE) return rc & 0xff;
    }
    std::map<std::string, std::deque<AnalyticEventData>> stored;
    std::size_t skipped = 0;
    rc = ReadRows(existing, stored, skipped);
    if (rc != SQLITE_OK) return rc;
    for (const char* t : kTables) {
        if (existing.count(t)) continue;
        // The UNIQUE uid is what lets Write repeat an insert without storing the event twice.
        std::string sql = std::string("CREATE TABLE ") + t +
                          "(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT UNIQUE NOT NULL, name TEXT NOT NULL,"
                          " value REAL NOT NULL, params TEXT NOT NULL)";
        rc = sqlite3_exec(m_Db, sql.c_str(), nullptr, nullptr, nullptr) & 0xff;
        if (rc != SQLITE_OK) return rc;
    }
    if (skipped > 0)
        engine::Log::Warning("Analytics queue " + m_File.string() + ": dropped " + std::to_string(skipped) +
                             " row(s) that are not events");
    // Rows of the file come before the ones that waited in memory; what memory already holds or
    // has removed stays as memory says.
    for (auto& [name, rows] : stored) {
        Table& t = m_Tables[name];
        std::set<std::string> held;
        for (const auto& e : t.rows) held.insert(e.uid);
        std::deque<AnalyticEventData> merged;
        // With A, B and C in the file, D in memory and B's deletion still unwritten, the merged
        // order is A, C, D.
        for (auto& e : rows)
            if (!held.count(e.uid) && !t.deletes.count(e.uid)) merged.push_back(std::move(e));
        if (merged.empty()) continue;
        for (auto& e : t.rows) merged.push_back(std::move(e));
        t.rows = std::move(merged);
        Trim(name);
    }
    return SQLITE_OK;
}

int PersistentEventQueue::ReadRows(const std::set<std::string>& existing,
                                   std::map<std::string, std::deque<AnalyticEventData>>& out, std::size_t& skipped) {
    for (const char* t : kTables) {
        if (!existing.count(t)) continue;
        Stmt st(m_Db, std::string("SELECT seq, uid, name, value, params FROM ") + t + " ORDER BY seq");
        if (!st.s) {
            // Tables of another shape hold nothing we can read: damaged, as a corrupt file.
            int rc = sqlite3_errcode(m_Db) & 0xff;
            // SQLITE_ERROR here typically means a missing column. Reported as corruption, it makes
            // the constructor move the file aside; on a reconnect from Flush it is an ordinary
            // failure that is retried.
            return rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc;
        }
        auto& rows = out[t];
        int rc;
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            auto uid = TextColumn(st.s, 1);
            auto name = TextColumn(st.s, 2);
            auto params = TextColumn(st.s, 4);
            const int valueType = sqlite3_column_type(st.s, 3);
            // Parsing without exceptions turns bad JSON into a discarded value, which fails the
            // is_object test below just as an absent text does.
            engine::Json tree = params ? engine::Json::parse(*params, nullptr, false) : engine::Json();
            if (!uid || uid->empty() || !name || (valueType != SQLITE_FLOAT && valueType != SQLITE_INTEGER) ||
                !tree.is_object()) {
                ++skipped;
                // Deletion goes by seq because such a row may have no usable uid; the next Write
                // carries it out.
                m_Tables[t].unreadable.push_back(sqlite3_column_int64(st.s, 0));
                continue;
            }
            AnalyticEventData e;
            e.seq = sqlite3_column_int64(st.s, 0);
            e.uid = std::move(*uid);
            e.eventName = std::move(*name);
            e.value = static_cast<float>(sqlite3_column_double(st.s, 3));
            e.param = std::move(tree);
            rows.push_back(std::move(e));
        }
        if (rc != SQLITE_DONE) return rc & 0xff;
    }
    return SQLITE_OK;
}

bool PersistentEventQueue::HasUnwritten() const {
    for (const auto& [name, t] : m_Tables)
        if (!t.inserts.empty() || !t.deletes.empty() || !t.unreadable.empty()) return true;
    return false;
}

// Closes the connection so that the next attempt starts with a fresh Connect. The waits run 1, 2,
// 4, 8, 16, 32 and then 60 seconds, and the error is logged once per run of failures, not at each
// retry.
void PersistentEventQueue::Failed(const std::string& why) {
    CloseDb();
    if (!m_Failing)
        engine::Log::Error("Analytics queue: cannot write " + m_File.string() + " (" + why +
                           "); events are kept in memory and written when it can be written again");
    m_Failing = true;
    m_Backoff = m_Backoff <= 0 ? kFirstBackoff : std::min(m_Backoff * 2, kMaxBackoff);
    m_RetryAt = m_Clock() + m_Backoff;
}

// Returns true when nothing is left unwritten. While failing it returns at once until m_RetryAt,
// so frequent calls cost little; a success sets the back-off to zero.
bool PersistentEventQueue::Flush() {
    if (!m_Failing && !HasUnwritten()) return true;
    if (m_Failing && m_Clock() < m_RetryAt) return false;
    if (!m_Db) {
        int rc = Connect();
        if (rc != SQLITE_OK) {
            Failed(m_Db ? sqlite3_errmsg(m_Db) : sqlite3_errstr(rc));
            return false;
        }
    }
    if (std::string why = Write(); !why.empty()) {
        Failed(why);
        return false;
    }
    if (m_Failing) engine::Log::Info("Analytics queue: " + m_File.string() + " is written again");
    m_Failing = false;
    m_Backoff = 0;
    return true;
}

// Writes both tables in one transaction and returns the error text, or an empty string on success.
// The waiting lists are cleared only after COMMIT, so a failed write can be repeated in full.
std::string PersistentEventQueue::Write() {
    if (!HasUnwritten()) return {};
    // IMMEDIATE takes the write lock at the start, so a file held by another process fails here
    // and not halfway through the rows.
    if (sqlite3_exec(m_Db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errmsg(m_Db);
    bool ok = true;
    for (auto& [name, t] : m_Tables) {
        Stmt ins(m_Db, "INSERT OR IGNORE INTO " + name + "(uid, name, value, params) VALUES(?,?,?,?)");
        Stmt del(m_Db, "DELETE FROM " + name + " WHERE uid = ?");
        Stmt bad(m_Db, "DELETE FROM " + name + " WHERE seq = ?");
        ok = ins.s && del.s && bad.s;
        for (const auto& e : t.inserts) {
            if (!ok) break;
            std::string params = e.param.dump();
            sqlite3_bind_text(ins.s, 1, e.uid.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(ins.s, 2, e.eventName.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(ins.s, 3, e.value);
            sqlite3_bind_text(ins.s, 4, params.c_str(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(ins.s) == SQLITE_DONE;
            sqlite3_reset(ins.s);
        }
        for (const auto& u : t.deletes) {
            if (!ok) break;
            sqlite3_bind_text(del.s, 1, u.c_str(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(del.s) == SQLITE_DONE;
            sqlite3_reset(del.s);
        }
        for (std::int64_t seq : t.unreadable) {
            if (!ok) break;
            sqlite3_bind_int64(bad.s, 1, seq);
            ok = sqlite3_step(bad.s) == SQLITE_DONE;
            sqlite3_reset(bad.s);
        }
        if (!ok) break;
    }
    if (ok) ok = sqlite3_exec(m_Db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        // Keep the reason for the log before the rollback replaces it.
        std::string why = sqlite3_errmsg(m_Db);
        // SQLite rolls back by itself on some errors; autocommit is off only while the transaction
        // is still open.
        if (!sqlite3_get_autocommit(m_Db)) sqlite3_exec(m_Db, "ROLLBACK", nullptr, nullptr, nullptr);
        return why.empty() ? std::string("error") : why;
    }
    for (auto& [name, t] : m_Tables) {
        t.inserts.clear();
        t.deletes.clear();
        t.unreadable.clear();
    }
    return {};
}

// Joins two 64-bit draws as 32 hex digits, which with the terminator take 33 of the buffer's 40
// bytes. The generator is seeded once per process from two random_device values.
std::string PersistentEventQueue::NewUid() {
    static std::mt19937_64 rng{std::random_device{}() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
    char b[40];
    std::snprintf(b, sizeof b, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()));
    return b;
}

// rows holds the whole table and inserts only what the file lacks. A uid already in rows is
// ignored, so delivering an event twice does not queue it twice while the first copy waits.
void PersistentEventQueue::Append(const std::string& table, const AnalyticEventData& e) {
    if (!Valid(table)) return;
    Table& t = m_Tables[table];
    for (const auto& x : t.rows)
        if (x.uid == e.uid) return;
    t.rows.push_back(e);
    t.inserts.push_back(e);
    Trim(table);
    Flush();
}

// Settles what the file still has to learn about a removed row, so no uid stands in both inserts
// and deletes. Taking it out of rows is the caller's part.
void PersistentEventQueue::Drop(Table& t, const std::string& uid) {
    auto written = std::find_if(t.inserts.begin(), t.inserts.end(), [&](const auto& x) { return x.uid == uid; });
    if (written != t.inserts.end()) t.inserts.erase(written);  // never reached the file
    else t.deletes.insert(uid);
}

void PersistentEventQueue::Trim(const std::string& table) {
    Table& t = m_Tables[table];
    if (t.rows.size() <= m_Cap) return;
    std::size_t over = t.rows.size() - m_Cap;
    for (std::size_t i = 0; i < over; ++i) {
        // Comes before pop_front, because the uid is passed as a reference into that very row.
        Drop(t, t.rows.front().uid);
        t.rows.pop_front();
    }
    m_Dropped += over;
    engine::Log::Warning("Analytics queue full: dropped the " + std::to_string(over) + " oldest event(s) of " + table);
}

// Hands out copies, oldest first, and removes nothing; callers pass the uids to Remove once the
// events are delivered.
std::vector<AnalyticEventData> PersistentEventQueue::Peek(const std::string& table, std::size_t max) const {
    std::vector<AnalyticEventData> out;
    auto it = m_Tables.find(table);
    if (it == m_Tables.end()) return out;
    for (const auto& e : it->second.rows) {
        if (out.size() >= max) break;
        out.push_back(e);
    }
    return out;
}

// Uids no longer in rows, such as those Trim dropped while a request was under way, are passed
// over. One Flush covers the whole batch.
void PersistentEventQueue::Remove(const std::string& table, const std::vector<std::string>& uids) {
    if (!Valid(table) || uids.empty()) return;
    Table& t = m_Tables[table];
    bool changed = false;
    for (const auto& u : uids) {
        auto it = std::find_if(t.rows.begin(), t.rows.end(), [&](const auto& x) { return x.uid == u; });
        if (it == t.rows.end()) continue;
        t.rows.erase(it);
        Drop(t, u);
        changed = true;
    }
    if (changed) Flush();
}

std::size_t PersistentEventQueue::Count(const std::string& table) const {
    auto it = m_Tables.find(table);
    return it == m_Tables.end() ? 0 : it->second.rows.size();
}

// ---- platform analytics simulation ----

PlatformAnalyticsSim::PlatformAnalyticsSim(PersistentEventQueue* queue, std::string collectorUrl,
                                           std::size_t batchSize, double timeoutSeconds)
    : m_Queue(queue), m_Url(std::move(collectorUrl)), m_BatchSize(batchSize == 0 ? 1 : batchSize),
      m_Timeout(timeoutSeconds), m_Http(std::make_unique<engine::HttpClient>()) {}

// The response callback shares this flag and returns before using the object once it is false.
PlatformAnalyticsSim::~PlatformAnalyticsSim() { *m_Alive = false; }

engine::Json PlatformAnalyticsSim::EventJson(const std::string& name, const std::vector<PlatformParam>& params,
                                             const std::string& uid) {
    engine::Json j = engine::Json::object();
    j["id"] = uid;
    j["name"] = name;
    engine::Json p = engine::Json::object();
    for (const auto& x : params) p[x.name] = x.value;
    j["params"] = std::move(p);
    return j;
}

// The outbox row's param holds the complete event object, id and name included, so Tick can send
// it as it is. Without a collector URL the event is logged and not queued.
void PlatformAnalyticsSim::LogEvent(const std::string& name, const std::vector<PlatformParam>& params,
                                    const std::string& uid) {
    if (m_Url.empty()) {
        engine::Log::Info("Platform analytics event (no collector set): " + EventJson(name, params, uid).dump());
        return;
    }
    AnalyticEventData e;
    e.uid = uid;
    e.eventName = name;
    e.param = EventJson(name, params, uid);
    m_Queue->Append("outbox", e);
}

void PlatformAnalyticsSim::SetUserProperty(const std::string& name, const std::string& value) {
    userProperties[name] = value;
}

// Accepts only uids of this request: with a and b sent, an answer whose ack is ["a", "x", 5]
// acknowledges a alone. A missing answer or one of another shape acknowledges nothing.
std::vector<std::string> PlatformAnalyticsSim::Acknowledged(const engine::Json* answer,
                                                          const std::set<std::string>& sent) {
    std::vector<std::string> acked;
    if (!answer || !answer->is_object()) return acked;
    auto it = answer->find("ack");
    if (it == answer->end() || !it->is_array()) return acked;
    for (const auto& u : *it)
        if (u.is_string() && sent.count(u.get<std::string>())) acked.push_back(u.get<std::string>());
    return acked;
}

// now must be on the clock of engine::Time::realSeconds, because the callback sets m_NextSend from
// it. One request is under way at a time, and its events stay in the outbox while unacknowledged,
// so the collector can receive the same id more than once.
void PlatformAnalyticsSim::Tick(double now) {
    m_Queue->Flush();
    if (m_Url.empty() || *m_Sending || now < m_NextSend) return;
    auto batch = m_Queue->Peek("outbox", m_BatchSize);
    if (batch.empty()) return;
    engine::Json body = engine::Json::object();
    body["events"] = engine::Json::array();
    for (const auto& e : batch) body["events"].push_back(e.param);
    *m_Sending = true;
    engine::HttpOptions options;
    options.timeoutSeconds = m_Timeout;
    options.connectTimeoutSeconds = std::min(m_Timeout, 5.0);
    // The answer is read off the main thread, and only up to the cap.
    options.maxBodyBytes = ServicesSettings::Current().GetAnswerCap("httpMaxAnswerBytes");
    options.parseJson = true;
    std::set<std::string> sent;
    for (const auto& e : batch) sent.insert(e.uid);
    std::weak_ptr<bool> alive = m_Alive;
    m_Http->PostJson(
        m_Url, body.dump(),
        [this, alive, sent = std::move(sent)](const engine::HttpResponse& r) {
            auto a = alive.lock();
            if (!a || !*a) return;
            *m_Sending = false;
            const std::vector<std::string> acked = r.ok ? Acknowledged(r.json.get(), sent) : std::vector<std::string>();
            double t = engine::Time::realSeconds();
            // One acknowledged uid is enough to count as progress: the rest stay queued and the
            // next Tick may send at once.
            if (!acked.empty()) {
                m_Queue->Remove("outbox", acked);
                m_Backoff = 0;
                m_NextSend = t;
            } else {
                m_Backoff = m_Backoff <= 0 ? 1.0 : std::min(m_Backoff * 2, 60.0);
                m_NextSend = t + m_Backoff;
                engine::Log::Warning("Analytics collector did not acknowledge (" +
                                     (r.ok ? std::string("no ack") : r.error) + "); retry in " +
                                     FloatText(static_cast<float>(m_Backoff)) + " s");
            }
        },
        options);
}

void SocialSdkSim::LogAppEvent(const std::string& name, float valueToSum, const engine::Json& params) {
    if (logged.size() >= 1000) logged.erase(logged.begin());
    logged.push_back({name, valueToSum, params});
}

// ---- app-platform module ----

void PlatformAnalyticModule::SetPersonalised(bool personalised) {
    IAnalyticEvent::SetPersonalised(personalised);
    if (m_Sdk) m_Sdk->SetUserProperty("allow_personalized_ads", personalised ? "true" : "false");
}

// "level-up 1" becomes "level_up_1"; other characters pass through.
std::string PlatformAnalyticModule::SdkName(std::string name) {
    for (char& c : name)
        if (c == ' ' || c == '-') c = '_';
    return name;
}

// value goes in and out: an integer "level" in the parameters replaces it. With value 0 and
// {"level": 12} the result is value 12.0, currency USD and level 12, and Deliver logs 12 as well.
// Booleans, nulls, arrays and nested objects are left out.
std::vector<PlatformParam> PlatformAnalyticModule::Convert(float& value, const engine::Json& param) const {
    if (param.is_object() && param.contains("level")) {
        const auto& level = param.at("level");
        if (level.is_number_integer()) value = level.get<float>();
        else engine::Log::Warning("Platform analytics: \"level\" is not an integer (" + level.dump() + "); value kept");
    }
    std::vector<PlatformParam> out;
    out.push_back({m_Sdk->ValueParameterName(), static_cast<double>(value)});
    out.push_back({m_Sdk->CurrencyParameterName(), "USD"});
    if (!param.is_object()) return out;
    for (auto it = param.begin(); it != param.end(); ++it) {
        const auto& v = it.value();
        engine::Log::Info(std::string(v.type_name()));
        if (v.is_number_integer()) out.push_back({it.key(), v.get<long long>()});
        else if (v.is_number_float()) out.push_back({it.key(), v.get<double>()});
        else if (v.is_string()) out.push_back({it.key(), v});
    }
    return out;
}

// Passes the event's own uid on, so a pending event that is delivered a second time is ignored by
// Append while its first copy is still in the outbox.
void PlatformAnalyticModule::Deliver(const AnalyticEventData& e) {
    float value = e.value;
    auto params = Convert(value, e.param);
    engine::Log::Info("Push Platform Event: " + e.eventName + ", " + FloatText(value));
    m_Sdk->LogEvent(SdkName(e.eventName), params, e.uid);
}

void PlatformAnalyticModule::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    if (IsDisable) return;
    AnalyticEventData e;
    e.uid = PersistentEventQueue::NewUid();
    e.eventName = eventName;
    e.value = value;
    if (param) e.param = *param;
    if (!Ready()) {
        engine::Log::Info("Push Platform Event Failed: " + eventName);
        m_Queue->Append("pending", e);
        return;
    }
    Deliver(e);
}

// Before the SDK is ready the values wait in memory, the last one per name winning.
void PlatformAnalyticModule::SetUserProperty(const std::string& name, const std::string& property) {
    if (IsDisable) return;
    if (Ready()) m_Sdk->SetUserProperty(name, property);
    else m_CacheSetProperty[name] = property;
}

void PlatformAnalyticModule::PushCachedEvents() {
    if (IsDisable) return;
    std::size_t n = m_Queue->Count("pending");
    if (n > 0 && Ready()) {
        engine::Log::Info("Push Platform Cached Events: " + std::to_string(n));
        // One pass over a copy: the queue may refuse to forget them (an unwritable file), and
        // nothing here may wait on that.
        std::vector<std::string> sent;
        for (const auto& e : m_Queue->Peek("pending", n)) {
            Deliver(e);
            sent.push_back(e.uid);
        }
        m_Queue->Remove("pending", sent);
    }
    if (!m_CacheSetProperty.empty() && Ready()) {
        engine::Log::Info("Set Platform Cached Property: " + std::to_string(m_CacheSetProperty.size()));
        // Moved out first because SetUserProperty may write into m_CacheSetProperty again if the
        // SDK stops being ready; clear gives the moved-from map a known state.
        auto copy = std::move(m_CacheSetProperty);
        m_CacheSetProperty.clear();
        for (const auto& [k, v] : copy) SetUserProperty(k, v);
    }
}

// ---- social module ----

void SocialAnalyticEvent::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    if (IsDisable) return;
    if (!m_Sdk->IsInitialized()) {
        engine::Log::Info("Push Social Event Failed: " + eventName);
        AnalyticEventData e;
        e.uid = PersistentEventQueue::NewUid();
        e.eventName = eventName;
        e.value = value;
        if (param) e.param = *param;
        m_Queue->Append("pending", e);
        return;
    }
    engine::Log::Info("Push Social Event: " + eventName + ", " + FloatText(value));
    m_Sdk->LogAppEvent(eventName, value, param ? *param : engine::Json::object());
}

// Works on a copy of the waiting events and forgets them in one step after all have been logged.
void SocialAnalyticEvent::PushCachedEvents() {
    if (IsDisable || !m_Sdk->IsInitialized()) return;
    std::size_t n = m_Queue->Count("pending");
    if (n == 0) return;
    engine::Log::Info("Push Social CachedEvents: " + std::to_string(n));
    std::vector<std::string> sent;
    for (const auto& e : m_Queue->Peek("pending", n)) {
        m_Sdk->LogAppEvent(e.eventName, e.value, e.param);
        sent.push_back(e.uid);
    }
    m_Queue->Remove("pending", sent);
}

// ---- attribution ----

namespace {
// Every platform name other than "Android" yields the iOS id.
std::string PickId(const std::string& androidID, const std::string& iosID) {
    return engine::Application::platform() == "Android" ? androidID : iosID;
}
}  // namespace

namespace {
// Both attribution modules announce their id and version the same way.
void LogAttributionStart(const char* name, const std::string& id, bool loud) {
    // loud raises both lines from plain log entries to warnings.
    const auto type = loud ? engine::LogType::Warning : engine::LogType::Log;
    engine::Log::Write(type, std::string(name) + " AppID: " + (id.empty() ? std::string("null") : id));
    engine::Log::Write(type, std::string(name) + " Version:sim-1.0");
}
}  // namespace

AttributionAnalyticModule::AttributionAnalyticModule(const std::string& androidID, const std::string& iosID, bool loud)
    : appId(PickId(androidID, iosID)) {
    LogAttributionStart("Attribution", appId, loud);
}

SecondAttributionModule::SecondAttributionModule(const std::string& androidID, const std::string& iosID, bool loud)
    : appToken(PickId(androidID, iosID)) {
    LogAttributionStart("SecondAttribution", appToken, loud);
}

}  // namespace Tarn
