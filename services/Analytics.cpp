#include "services/Analytics.h"

#include <sqlite3.h>

#include <random>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"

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

void RetentionModule::UpdateTimeNow() {
    DateTicks now = m_Time->GetTimeNowToLocal();
    const std::string nowText = std::to_string(now.ticks);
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
    if (now.ticks - m_FirstTime.ticks >= 0) m_CountDay = static_cast<int>(days) + 1;
    m_Data->SetInt(COUNT_DATE_KEY, m_CountDate);
    m_Data->SetInt(COUNT_DAY_KEY, m_CountDay);
}

// ---- persistent queue ----

PersistentEventQueue::PersistentEventQueue(std::filesystem::path file, std::size_t cap)
    : m_File(std::move(file)), m_Cap(cap == 0 ? 1 : cap) {
    std::error_code ec;
    if (m_File.has_parent_path()) std::filesystem::create_directories(m_File.parent_path(), ec);
    if (sqlite3_open(m_File.string().c_str(), &m_Db) != SQLITE_OK) {
        engine::Log::Error("Analytics queue: cannot open " + m_File.string() + "; events kept in memory");
        sqlite3_close(m_Db);
        m_Db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_Db, 2000);
    Exec("PRAGMA synchronous=FULL");
    for (const char* t : {"pending", "outbox"}) {
        std::string sql = std::string("CREATE TABLE IF NOT EXISTS ") + t +
                          "(seq INTEGER PRIMARY KEY AUTOINCREMENT, uid TEXT UNIQUE NOT NULL, name TEXT NOT NULL,"
                          " value REAL NOT NULL, params TEXT NOT NULL)";
        Exec(sql.c_str());
    }
}

PersistentEventQueue::~PersistentEventQueue() {
    if (m_Db) sqlite3_close(m_Db);
}

void PersistentEventQueue::Exec(const char* sql) const {
    if (!m_Db) return;
    char* err = nullptr;
    if (sqlite3_exec(m_Db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        engine::Log::Error(std::string("Analytics queue: ") + (err ? err : "error"));
        sqlite3_free(err);
    }
}

std::string PersistentEventQueue::NewUid() {
    static std::mt19937_64 rng{std::random_device{}() ^ (static_cast<std::uint64_t>(std::random_device{}()) << 32)};
    char b[40];
    std::snprintf(b, sizeof b, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()));
    return b;
}

namespace {
bool Valid(const std::string& t) { return t == "pending" || t == "outbox"; }
}  // namespace

void PersistentEventQueue::Append(const std::string& table, const AnalyticEventData& e) {
    if (!Valid(table)) return;
    if (!m_Db) {
        auto& q = m_Memory[table];
        for (const auto& x : q)
            if (x.uid == e.uid) return;
        q.push_back(e);
        Trim(table);
        return;
    }
    std::string sql = "INSERT OR IGNORE INTO " + table + "(uid, name, value, params) VALUES(?,?,?,?)";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return;
    std::string params = e.param.dump();
    sqlite3_bind_text(st, 1, e.uid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, e.eventName.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 3, e.value);
    sqlite3_bind_text(st, 4, params.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) engine::Log::Error("Analytics queue: could not store an event");
    sqlite3_finalize(st);
    Trim(table);
}

void PersistentEventQueue::Trim(const std::string& table) {
    std::size_t n = Count(table);
    if (n <= m_Cap) return;
    std::size_t over = n - m_Cap;
    if (!m_Db) {
        auto& q = m_Memory[table];
        for (std::size_t i = 0; i < over && !q.empty(); ++i) q.pop_front();
    } else {
        std::string sql = "DELETE FROM " + table + " WHERE seq IN (SELECT seq FROM " + table +
                          " ORDER BY seq LIMIT " + std::to_string(over) + ")";
        Exec(sql.c_str());
    }
    m_Dropped += over;
    engine::Log::Warning("Analytics queue full: dropped the " + std::to_string(over) + " oldest event(s) of " + table);
}

std::vector<AnalyticEventData> PersistentEventQueue::Peek(const std::string& table, std::size_t max) const {
    std::vector<AnalyticEventData> out;
    if (!Valid(table)) return out;
    if (!m_Db) {
        auto it = m_Memory.find(table);
        if (it == m_Memory.end()) return out;
        for (const auto& e : it->second) {
            if (out.size() >= max) break;
            out.push_back(e);
        }
        return out;
    }
    std::string sql = "SELECT seq, uid, name, value, params FROM " + table + " ORDER BY seq LIMIT " + std::to_string(max);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_Db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        AnalyticEventData e;
        e.seq = sqlite3_column_int64(st, 0);
        e.uid = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        e.eventName = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        e.value = static_cast<float>(sqlite3_column_double(st, 3));
        auto tree = engine::Json::parse(reinterpret_cast<const char*>(sqlite3_column_text(st, 4)), nullptr, false);
        e.param = tree.is_discarded() ? engine::Json::object() : tree;
        out.push_back(std::move(e));
    }
    sqlite3_finalize(st);
    return out;
}

void PersistentEventQueue::Remove(const std::string& table, const std::vector<std::string>& uids) {
    if (!Valid(table) || uids.empty()) return;
    if (!m_Db) {
        auto& q = m_Memory[table];
        for (const auto& u : uids)
            for (auto it = q.begin(); it != q.end(); ++it)
                if (it->uid == u) {
                    q.erase(it);
                    break;
                }
        return;
    }
    Exec("BEGIN");
    std::string sql = "DELETE FROM " + table + " WHERE uid = ?";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_Db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        for (const auto& u : uids) {
            sqlite3_bind_text(st, 1, u.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    Exec("COMMIT");
}

std::size_t PersistentEventQueue::Count(const std::string& table) const {
    if (!Valid(table)) return 0;
    if (!m_Db) {
        auto it = m_Memory.find(table);
        return it == m_Memory.end() ? 0 : it->second.size();
    }
    std::string sql = "SELECT COUNT(*) FROM " + table;
    sqlite3_stmt* st = nullptr;
    std::size_t n = 0;
    if (sqlite3_prepare_v2(m_Db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        if (sqlite3_step(st) == SQLITE_ROW) n = static_cast<std::size_t>(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    return n;
}

// ---- platform analytics simulation ----

PlatformAnalyticsSim::PlatformAnalyticsSim(PersistentEventQueue* queue, std::string collectorUrl,
                                           std::size_t batchSize, double timeoutSeconds)
    : m_Queue(queue), m_Url(std::move(collectorUrl)), m_BatchSize(batchSize == 0 ? 1 : batchSize),
      m_Timeout(timeoutSeconds), m_Http(std::make_unique<engine::HttpClient>()) {}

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

void PlatformAnalyticsSim::Tick(double now) {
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
    std::weak_ptr<bool> alive = m_Alive;
    m_Http->PostJson(
        m_Url, body.dump(),
        [this, alive](const engine::HttpResponse& r) {
            auto a = alive.lock();
            if (!a || !*a) return;
            *m_Sending = false;
            std::vector<std::string> acked;
            if (r.ok) {
                auto tree = engine::Json::parse(r.body, nullptr, false);
                if (!tree.is_discarded() && tree.is_object() && tree.contains("ack") && tree["ack"].is_array())
                    for (const auto& u : tree["ack"])
                        if (u.is_string()) acked.push_back(u.get<std::string>());
            }
            double t = engine::Time::realSeconds();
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

std::string PlatformAnalyticModule::SdkName(std::string name) {
    for (char& c : name)
        if (c == ' ' || c == '-') c = '_';
    return name;
}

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

void PlatformAnalyticModule::Deliver(const AnalyticEventData& e, bool fromCache) {
    float value = e.value;
    auto params = Convert(value, e.param);
    engine::Log::Info("Push Platform Event: " + e.eventName + ", " + FloatText(value));
    m_Sdk->LogEvent(SdkName(e.eventName), params, e.uid);
    if (fromCache) m_Queue->Remove("pending", {e.uid});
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
    Deliver(e, false);
}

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
        for (;;) {
            auto batch = m_Queue->Peek("pending", 200);
            if (batch.empty()) break;
            for (const auto& e : batch) Deliver(e, true);
        }
    }
    if (!m_CacheSetProperty.empty() && Ready()) {
        engine::Log::Info("Set Platform Cached Property: " + std::to_string(m_CacheSetProperty.size()));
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

void SocialAnalyticEvent::PushCachedEvents() {
    if (IsDisable || !m_Sdk->IsInitialized()) return;
    std::size_t n = m_Queue->Count("pending");
    if (n == 0) return;
    engine::Log::Info("Push Social CachedEvents: " + std::to_string(n));
    for (;;) {
        auto batch = m_Queue->Peek("pending", 200);
        if (batch.empty()) break;
        for (const auto& e : batch) {
            m_Sdk->LogAppEvent(e.eventName, e.value, e.param);
            m_Queue->Remove("pending", {e.uid});
        }
    }
}

// ---- attribution ----

namespace {
std::string PickId(const std::string& androidID, const std::string& iosID) {
    return engine::Application::platform() == "Android" ? androidID : iosID;
}
}  // namespace

namespace {
// Both attribution modules announce their id and version the same way.
void LogAttributionStart(const char* name, const std::string& id, bool loud) {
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
