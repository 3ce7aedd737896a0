#pragma once
// The persistent key-value preference store: ints, floats and strings by name, kept in one SQLite
// file (table key -> kind, value). Writes are visible at once and become permanent at Save (or
// when the store closes). A file SQLite calls damaged (not a database, or corrupt) is moved aside,
// kept, and replaced by an empty store, so the game always starts. A file another process holds
// locked is waited for; one still locked (or unreadable for any other reason) is left as it is and
// the store works from memory without ever writing over it.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace engine {

// Renames a damaged SQLite file (and its side files) to FILE.corrupt-<seconds>[-n], kept for a
// look later; the new name, or empty with the reason in *error.
std::filesystem::path MoveDamagedFileAside(const std::filesystem::path& file, std::string* error = nullptr);

class PrefsStore {
public:
    enum class Kind { Int = 0, Float = 1, String = 2 };

    // Opens (or creates) the file. Never throws; on trouble it logs and works from memory.
    explicit PrefsStore(std::filesystem::path file, std::chrono::milliseconds busyWait = std::chrono::seconds(5));
    ~PrefsStore();  // saves pending writes
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    // A value stored as another kind reads as absent, as with the key missing.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();
    // Writes every change since the last Save in one transaction. On failure logs
    // "Could not store preference value", keeps the changes for the next Save, returns false.
    bool Save();
    // The last Save could not write its changes (a full disk, a read-only or locked file, a store
    // kept in memory); they wait for the next Save.
    bool saveRefused() const { return m_SaveRefused.load(); }

    const std::filesystem::path& file() const { return m_File; }
    // Where a broken file was moved to at open; empty when it opened cleanly.
    const std::filesystem::path& movedAside() const { return m_MovedAside; }
    bool isPersistent() const { return m_Db != nullptr; }

private:
    using Value = std::variant<int, float, std::string>;
    struct Change {
        enum class Op { Put, Remove, RemoveAll } op;
        std::string key;
    };
    // SQLite's primary result code of the first failing step (SQLITE_OK when all went well).
    int OpenDb();
    int LoadAll();
    void CloseDb();
    void Put(const std::string& key, Value value);

    std::filesystem::path m_File;
    std::filesystem::path m_MovedAside;
    std::chrono::milliseconds m_BusyWait;
    sqlite3* m_Db = nullptr;
    mutable std::mutex m_Mutex;
    std::map<std::string, Value> m_Values;
    std::vector<Change> m_Changes;
    std::atomic<bool> m_SaveRefused{false};
};

// The process-wide store, opened at first use at <dataFolder>/prefs.sqlite.
class Prefs {
public:
    static PrefsStore& Store();
    // Replace the store (tests, tools); null reopens the default file at next use.
    static void Use(std::shared_ptr<PrefsStore> store);
    static std::filesystem::path DefaultFile();

    static void SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
    static void SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
    static void SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
    static int GetInt(const std::string& key, int d = 0) { return Store().GetInt(key, d); }
    static float GetFloat(const std::string& key, float d = 0.0f) { return Store().GetFloat(key, d); }
    static std::string GetString(const std::string& key, const std::string& d = "") { return Store().GetString(key, d); }
    static bool HasKey(const std::string& key) { return Store().HasKey(key); }
    static void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    static bool Save() { return Store().Save(); }
    // The open store's last Save was refused; false when no store is open.
    static bool SaveRefused();
};

}  // namespace engine
