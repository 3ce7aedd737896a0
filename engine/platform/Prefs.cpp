/*
 * Keeps preferences in memory and mirrors them to an SQLite table. The PrefsStore constructor
 * loads the whole table into m_Values; getters and setters then work on that map alone, and each
 * change also adds an entry to m_Changes. Save replays those entries in one transaction and clears
 * them only after the commit, so a failed save can be repeated. If the file cannot be used, the
 * store goes on without a database. The Prefs functions at the end share one store for the
 * process, opened on first use.
 */
#include "engine/platform/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileWrite.h"

namespace engine {
namespace {

constexpr const char* kStoreError = "Could not store preference value";

// Owns a prepared statement for one scope. A failed prepare leaves s null, which the bool test
// reports and sqlite3_finalize accepts.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Finds an unused name next to the file. At second 1000, prefs.sqlite becomes
// prefs.sqlite.corrupt-1000; if that exists, -1 is added, then -2 and so on, so an earlier copy is
// not overwritten.
std::filesystem::path AsideName(const std::filesystem::path& file) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::filesystem::path candidate = file;
    candidate += ".corrupt-" + std::to_string(stamp);
    for (int n = 1; std::filesystem::exists(candidate); ++n) {
        candidate = file;
        candidate += ".corrupt-" + std::to_string(stamp) + "-" + std::to_string(n);
    }
    return candidate;
}

}  // namespace

// Expects the database to be closed already. The result is the new path, or an empty one if the
// main file could not be renamed; the side files do not affect it.
std::filesystem::path MoveDamagedFileAside(const std::filesystem::path& file, std::string* error) {
    std::error_code ec;
    std::filesystem::path aside = AsideName(file);
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        if (error) *error = ec.message();
        return {};
    }
    // SQLite's side files belong to the damaged file, not to the fresh one.
    for (const char* extra : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path side = file;
        side += extra;
        if (std::filesystem::exists(side, ec)) {
            std::filesystem::path sideAside = aside;
            // The suffix goes after the whole new name, as in prefs.sqlite.corrupt-1000-wal, so
            // SQLite still finds the side files if the moved database is opened.
            sideAside += extra;
            std::filesystem::rename(side, sideAside, ec);
        }
    }
    return aside;
}

PrefsStore::PrefsStore(std::filesystem::path file, std::chrono::milliseconds busyWait)
    : m_File(std::move(file)), m_BusyWait(busyWait) {
    // Tries the file as it is first. Only damage leads to the second attempt below, which starts
    // from a fresh file.
    int rc = OpenDb();
    if (rc == SQLITE_OK) rc = LoadAll();
    if (rc == SQLITE_OK) return;
    // The message belongs to the connection, so it has to be copied before CloseDb.
    const std::string reason = m_Db ? sqlite3_errmsg(m_Db) : sqlite3_errstr(rc);
    CloseDb();
    // LoadAll may have read some rows before it failed; they are dropped so that the store does
    // not start half filled.
    m_Values.clear();
    // Only a file SQLite itself calls damaged is moved aside; a locked or otherwise unreachable
    // one may hold the player's progress and is never touched.
    if (rc != SQLITE_NOTADB && rc != SQLITE_CORRUPT) {
        Log::Error("Preference file " + m_File.string() + " could not be read (" + reason +
                   "); it is left as it is and preferences are kept in memory only");
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists(m_File, ec)) {
        std::string error;
        std::filesystem::path aside = MoveDamagedFileAside(m_File, &error);
        if (aside.empty()) {
            Log::Error("Preference file " + m_File.string() + " is unreadable and could not be moved aside (" +
                       error + "); preferences are kept in memory only");
            return;
        }
        m_MovedAside = aside;
        Log::Error("Preference file " + m_File.string() + " is unreadable (" + reason + "); moved it to " +
                   aside.string() + " and started with empty preferences");
    }
    if (OpenDb() != SQLITE_OK || LoadAll() != SQLITE_OK) {
        CloseDb();
        m_Values.clear();
        Log::Error("Could not open preference file " + m_File.string() + "; preferences are kept in memory only");
    }
}

// Writes pending changes while the connection is still open; after CloseDb they could no longer
// reach the file.
PrefsStore::~PrefsStore() {
    Save();
    CloseDb();
}

// Returns a primary SQLite code. The mask removes the extended part, so 267 becomes 11
// (SQLITE_CORRUPT) and the constructor's comparisons work.
int PrefsStore::OpenDb() {
    std::error_code ec;
    // The error is ignored here because a missing folder makes the open below fail anyway.
    if (m_File.has_parent_path()) std::filesystem::create_directories(m_File.parent_path(), ec);
    int rc = sqlite3_open_v2(m_File.string().c_str(), &m_Db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return rc & 0xff;
    // Another process (a second game, a tool) may hold the file for a moment; wait for it.
    sqlite3_busy_timeout(m_Db, static_cast<int>(m_BusyWait.count()));
    // SQLite reads the file only when first needed, so a file that is no database is usually
    // noticed here and not at the open. The value column has no declared type and therefore keeps
    // integers, reals and text as they were bound.
    rc = sqlite3_exec(m_Db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
                      nullptr, nullptr, nullptr);
    return rc & 0xff;
}

// A failed open can still leave a handle to close, so this also runs after errors. Resetting m_Db
// marks the store as memory-only for Save.
void PrefsStore::CloseDb() {
    if (m_Db) sqlite3_close(m_Db);
    m_Db = nullptr;
}

int PrefsStore::LoadAll() {
    Stmt q(m_Db, "SELECT key, kind, value FROM prefs");
    if (!q) {
        // A database whose prefs table has another shape holds nothing we can read: damaged, like a
        // corrupt one. Busy and locked stay what they are.
        int rc = sqlite3_errcode(m_Db) & 0xff;
        return rc == SQLITE_ERROR ? SQLITE_CORRUPT : rc;
    }
    int rc;
    while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(q.s, 0);
        if (!k) continue;
        // The byte count is passed along so that a key containing a zero byte is not cut short.
        std::string key(reinterpret_cast<const char*>(k), static_cast<std::size_t>(sqlite3_column_bytes(q.s, 0)));
        switch (sqlite3_column_int(q.s, 1)) {
            case static_cast<int>(Kind::Int): m_Values[key] = sqlite3_column_int(q.s, 2); break;
            case static_cast<int>(Kind::Float): m_Values[key] = static_cast<float>(sqlite3_column_double(q.s, 2)); break;
            case static_cast<int>(Kind::String): {
                const unsigned char* v = sqlite3_column_text(q.s, 2);
                m_Values[key] = v ? std::string(reinterpret_cast<const char*>(v),
                                                static_cast<std::size_t>(sqlite3_column_bytes(q.s, 2)))
                                  : std::string();
                break;
            }
            // The row is left out of memory but stays in the file, since Save touches only changed
            // keys.
            default: Log::Warning("Preference entry of unknown kind skipped"); break;
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc & 0xff;
}

// The change holds just the key; Save looks up the value when it runs. Setting a key to 1 and then
// 2 queues two entries, and both write 2.
void PrefsStore::Put(const std::string& key, Value value) {
    std::lock_guard lock(m_Mutex);
    m_Values[key] = std::move(value);
    m_Changes.push_back({Change::Op::Put, key});
}

void PrefsStore::SetInt(const std::string& key, int value) { Put(key, value); }
void PrefsStore::SetFloat(const std::string& key, float value) { Put(key, value); }
void PrefsStore::SetString(const std::string& key, const std::string& value) { Put(key, value); }

// Kinds are not converted: after SetFloat("x", 1.0f), GetInt("x", 5) returns 5. The other getters
// follow the same rule.
int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return defaultValue;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : defaultValue;
}

float PrefsStore::GetFloat(const std::string& key, float defaultValue) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return defaultValue;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return defaultValue;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : defaultValue;
}

bool PrefsStore::HasKey(const std::string& key) const {
    std::lock_guard lock(m_Mutex);
    return m_Values.count(key) != 0;
}

// The removal is queued even for an unknown key, where the DELETE simply matches no row.
void PrefsStore::DeleteKey(const std::string& key) {
    std::lock_guard lock(m_Mutex);
    m_Values.erase(key);
    m_Changes.push_back({Change::Op::Remove, key});
}

void PrefsStore::DeleteAll() {
    std::lock_guard lock(m_Mutex);
    m_Values.clear();
    // Earlier changes no longer matter once everything goes, so a single entry replaces them.
    // Later puts queue behind it and survive.
    m_Changes.clear();
    m_Changes.push_back({Change::Op::RemoveAll, {}});
}

bool PrefsStore::Save() {
    std::lock_guard lock(m_Mutex);
    if (m_Changes.empty()) {
        m_SaveRefused = false;
        return true;
    }
    // Without a database, pending changes make every call fail, while the values remain readable
    // in memory.
    if (!m_Db) {
        Log::Error(kStoreError);
        m_SaveRefused = true;
        return false;
    }
    std::string detail;
    auto check = [&](bool step) {
        // Only the first failure is kept, as later calls on the connection replace its message.
        if (!step && detail.empty()) detail = sqlite3_errmsg(m_Db);
        return step;
    };
    // IMMEDIATE takes the write lock at once, so waiting for another process happens here and not
    // halfway through the batch.
    bool ok = check(Exec(m_Db, "BEGIN IMMEDIATE"));
    Stmt put(m_Db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
    Stmt del(m_Db, "DELETE FROM prefs WHERE key = ?1");
    Stmt clear(m_Db, "DELETE FROM prefs");
    ok = ok && check(put && del && clear);
    // Replays in order: removing a key and then setting it to 3 deletes the row and inserts 3.
    for (const Change& c : m_Changes) {
        if (!ok) break;
        sqlite3_stmt* s = nullptr;
        if (c.op == Change::Op::RemoveAll) {
            s = clear.s;
        } else if (c.op == Change::Op::Remove) {
            s = del.s;
            sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
        } else {
            auto it = m_Values.find(c.key);
            if (it == m_Values.end()) continue;  // deleted later in this batch
            s = put.s;
            sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_TRANSIENT);
            if (const int* i = std::get_if<int>(&it->second)) {
                sqlite3_bind_int(s, 2, static_cast<int>(Kind::Int));
                sqlite3_bind_int(s, 3, *i);
            } else if (const float* f = std::get_if<float>(&it->second)) {
                sqlite3_bind_int(s, 2, static_cast<int>(Kind::Float));
                sqlite3_bind_double(s, 3, *f);
            } else {
                const std::string& v = std::get<std::string>(it->second);
                sqlite3_bind_int(s, 2, static_cast<int>(Kind::String));
                sqlite3_bind_text(s, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            }
        }
        ok = check(sqlite3_step(s) == SQLITE_DONE);
        // Each statement serves many entries, so it must be reset before its next bind and before
        // the commit.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    ok = ok && check(Exec(m_Db, "COMMIT"));
    if (!ok) {
        // Autocommit is on when BEGIN failed or SQLite has already rolled back by itself; only an
        // open transaction needs the ROLLBACK.
        if (!sqlite3_get_autocommit(m_Db)) Exec(m_Db, "ROLLBACK");
        Log::Error(kStoreError);
        Log::Warning("Preference file " + m_File.string() + ": " + detail);
        m_SaveRefused = true;
        return false;
    }
    m_Changes.clear();
    // Said as loudly as the refusal was.
    if (m_SaveRefused.exchange(false)) Log::Warning("Preference file " + m_File.string() + " is written again");
    // Runs with m_Mutex still held, so the hook must not call back into this store.
    NotifySaved();
    return true;
}

namespace {
// Guards only the pointer below; the store's contents have their own mutex.
std::mutex g_prefsMutex;
std::shared_ptr<PrefsStore> g_prefs;
}  // namespace

// Does not open a store just to ask: with none in use the answer is false.
bool Prefs::SaveRefused() {
    std::lock_guard lock(g_prefsMutex);
    return g_prefs && g_prefs->saveRefused();
}

std::filesystem::path Prefs::DefaultFile() {
    return std::filesystem::path(Application::dataFolder()) / "prefs.sqlite";
}

// The reference is not an owner, so it must not be used after Use replaces the store unless
// someone else holds it.
PrefsStore& Prefs::Store() {
    std::lock_guard lock(g_prefsMutex);
    if (!g_prefs) g_prefs = std::make_shared<PrefsStore>(DefaultFile());
    return *g_prefs;
}

// Dropping the last owner of the old store saves and closes it here. Passing null makes the next
// Store call open the default file.
void Prefs::Use(std::shared_ptr<PrefsStore> store) {
    std::lock_guard lock(g_prefsMutex);
    g_prefs = std::move(store);
}

}  // namespace engine
