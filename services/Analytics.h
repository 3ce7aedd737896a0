#pragma once
// The analytics modules behind the facade's fan-out, the per-event counters and the day
// counters. Events that wait for a back end sit in a bounded persistent queue (SQLite), so a
// crash or a back end that never comes up loses nothing, and each event is handed on once.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/Http.h"
#include "framework/DataService.h"
#include "services/SetUpSdk.h"
#include "services/TimeServer.h"
#include "services/TrackingEvents.h"

struct sqlite3;

namespace Tarn {

class EventCountModule {
public:
    static constexpr const char* COUNT_PREFIX = "EventCount.";
    explicit EventCountModule(IDataService* data) : m_Data(data) {}
    int GetCount(const std::string& eventID);
    int IncreaseCount(const std::string& eventID);
    void ResetCount(const std::string& eventID);

private:
    IDataService* m_Data;
};

class RetentionModule {
public:
    static constexpr const char* FIRST_TIME_KEY = "Retention.FirstTime";
    static constexpr const char* LAST_TIME_KEY = "Retention.LastTime";
    static constexpr const char* COUNT_DATE_KEY = "Retention.CountDate";
    static constexpr const char* COUNT_DAY_KEY = "Retention.CountDay";
    RetentionModule(IDataService* data, ITimeServer* time) : m_Data(data), m_Time(time) {}
    void UpdateTimeNow();
    int GetCountDate() const { return m_CountDate; }
    int GetCountDay() const { return m_CountDay; }

    IDataService* m_Data;
    ITimeServer* m_Time;
    DateTicks m_FirstTime, m_LastTime;
    int m_CountDate = 1;
    int m_CountDay = 1;
};

// A cached event.
struct AnalyticEventData {
    std::int64_t seq = 0;   // queue position
    std::string uid;        // unique per event, kept across runs: receivers drop repeats by it
    std::string eventName;
    float value = 1;
    engine::Json param = engine::Json::object();
};

// A bounded queue of events in its own SQLite file. The rows live in memory and every change is
// written through at once, so an event accepted before a crash is there at the next run. A file
// that cannot be written (full disk, read-only, locked by another process) never holds the game
// up: the changes wait in memory, bounded by the cap, and are written at a later try, with a
// back-off between tries (1 s doubling to 60 s) and one log line per outage. A file SQLite calls
// damaged is moved aside and kept, like the preference store's, and the queue starts empty; rows
// that cannot be read as events are dropped. Past the cap the oldest events are dropped (with a
// warning), never the new one.
class PersistentEventQueue {
public:
    using Clock = std::function<double()>;  // seconds, only differences matter
    PersistentEventQueue(std::filesystem::path file, std::size_t cap, Clock clock = {});
    ~PersistentEventQueue();
    PersistentEventQueue(const PersistentEventQueue&) = delete;
    PersistentEventQueue& operator=(const PersistentEventQueue&) = delete;

    // table: "pending" (waiting for the SDK) or "outbox" (handed on, waiting for a receiver).
    void Append(const std::string& table, const AnalyticEventData& e);
    std::vector<AnalyticEventData> Peek(const std::string& table, std::size_t max) const;
    void Remove(const std::string& table, const std::vector<std::string>& uids);
    std::size_t Count(const std::string& table) const;
    // Writes the changes still waiting when the back-off allows; true when nothing is left.
    bool Flush();
    std::size_t dropped() const { return m_Dropped; }
    // The file holds every change (no write waiting, no outage).
    bool isPersistent() const { return m_Db != nullptr && !m_Failing && !HasUnwritten(); }
    bool writeFailing() const { return m_Failing; }
    const std::filesystem::path& movedAside() const { return m_MovedAside; }
    static std::string NewUid();

private:
    struct Table {
        std::deque<AnalyticEventData> rows;          // in queue order
        std::vector<AnalyticEventData> inserts;      // rows not yet in the file
        std::set<std::string> deletes;               // uids still in the file
        std::vector<std::int64_t> unreadable;        // rows of the file to delete by position
    };
    int Connect();                 // open, make the tables, read the rows; SQLite's result code
    int ReadRows(const std::set<std::string>& existing, std::map<std::string, std::deque<AnalyticEventData>>& out,
                 std::size_t& skipped);
    std::string Write();           // one transaction with every waiting change; the reason on failure
    void Failed(const std::string& why);
    void CloseDb();
    bool HasUnwritten() const;
    void Drop(Table& t, const std::string& uid);
    void Trim(const std::string& table);

    std::filesystem::path m_File;
    std::filesystem::path m_MovedAside;
    std::size_t m_Cap;
    Clock m_Clock;
    sqlite3* m_Db = nullptr;
    std::map<std::string, Table> m_Tables;
    bool m_Failing = false;
    double m_Backoff = 0;
    double m_RetryAt = 0;
    std::size_t m_Dropped = 0;
};

// The app-platform analytics SDK as a device binding would offer it.
struct PlatformParam {
    std::string name;
    engine::Json value;  // integer, double or string
};
class IPlatformAnalyticsSdk {
public:
    virtual ~IPlatformAnalyticsSdk() = default;
    virtual void LogEvent(const std::string& name, const std::vector<PlatformParam>& params, const std::string& uid) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;
    virtual std::string ValueParameterName() const { return "value"; }
    virtual std::string CurrencyParameterName() const { return "currency"; }
};

// The simulated app-platform SDK: keeps what it is given in the queue's outbox and, when a
// collector address is set, posts it there as JSON batches {"events":[...]}, retrying with
// back-off (1 s doubling to 60 s) until the collector acknowledges the batch with 2xx and
// {"ack":[uids]}.
class PlatformAnalyticsSim : public IPlatformAnalyticsSdk {
public:
    // The uids of a collector's answer ({"ack": [uid, ...]}) that belong to the batch sent; an
    // answer acknowledging other ones would have the same batch sent again at once.
    static std::vector<std::string> Acknowledged(const engine::Json* answer, const std::set<std::string>& sent);
    PlatformAnalyticsSim(PersistentEventQueue* queue, std::string collectorUrl, std::size_t batchSize = 50,
                         double timeoutSeconds = 10.0);
    ~PlatformAnalyticsSim() override;
    void LogEvent(const std::string& name, const std::vector<PlatformParam>& params, const std::string& uid) override;
    void SetUserProperty(const std::string& name, const std::string& value) override;
    // Sends when due; the facade calls it every frame with real time.
    void Tick(double now);
    bool IsSending() const { return *m_Sending; }
    std::map<std::string, std::string> userProperties;

    static engine::Json EventJson(const std::string& name, const std::vector<PlatformParam>& params,
                                  const std::string& uid);

private:
    PersistentEventQueue* m_Queue;
    std::string m_Url;
    std::size_t m_BatchSize;
    double m_Timeout;
    double m_NextSend = 0;
    double m_Backoff = 0;
    std::shared_ptr<bool> m_Sending = std::make_shared<bool>(false);
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    std::unique_ptr<engine::HttpClient> m_Http;
};

// The social-platform SDK: app events with a value to sum.
class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    virtual bool IsInitialized() = 0;
    virtual void LogAppEvent(const std::string& name, float valueToSum, const engine::Json& params) = 0;
};

class SocialSdkSim : public ISocialSdk {
public:
    explicit SocialSdkSim(ISdkStarter* starter) : m_Starter(starter) {}
    bool IsInitialized() override { return m_Starter && m_Starter->IsInitialized(); }
    void LogAppEvent(const std::string& name, float valueToSum, const engine::Json& params) override;
    struct Logged {
        std::string name;
        float value;
        engine::Json params;
    };
    std::vector<Logged> logged;

private:
    ISdkStarter* m_Starter;
};

class PlatformAnalyticModule : public IAnalyticEvent {
public:
    PlatformAnalyticModule(ISetUpSdkService* platformSDK, IPlatformAnalyticsSdk* sdk, PersistentEventQueue* queue)
        : m_PlatformSDK(platformSDK), m_Sdk(sdk), m_Queue(queue) {}
    void Init() override {}
    void PushCachedEvents() override;
    void PushEvent(const std::string& eventName, float value, AnalyticParams param) override;
    void SetUserProperty(const std::string& name, const std::string& property) override;
    // Told to the SDK as its user property "allow_personalized_ads", so its data is kept from ad
    // personalisation when the player declined.
    void SetPersonalised(bool personalised) override;
    std::size_t CachedCount() const { return m_Queue->Count("pending"); }

    // The SDK form of an event: name with spaces and "-" as "_", the value (or "level"), then
    // the integer, double and text parameters in order.
    std::vector<PlatformParam> Convert(float& value, const engine::Json& param) const;
    static std::string SdkName(std::string name);

private:
    bool Ready() { return m_PlatformSDK && m_PlatformSDK->IsReady(); }
    void Deliver(const AnalyticEventData& e);

    ISetUpSdkService* m_PlatformSDK;
    IPlatformAnalyticsSdk* m_Sdk;
    PersistentEventQueue* m_Queue;
    std::map<std::string, std::string> m_CacheSetProperty;
};

class SocialAnalyticEvent : public IAnalyticEvent {
public:
    SocialAnalyticEvent(ISocialSdk* sdk, PersistentEventQueue* queue) : m_Sdk(sdk), m_Queue(queue) {}
    void Init() override {}
    void PushCachedEvents() override;
    void PushEvent(const std::string& eventName, float value, AnalyticParams param) override;
    void SetUserProperty(const std::string&, const std::string&) override {}
    std::size_t CachedCount() const { return m_Queue->Count("pending"); }

private:
    ISocialSdk* m_Sdk;
    PersistentEventQueue* m_Queue;
};

// The two attribution SDKs take no analytics events here; they only report their ids at start
// and hear of shown ads.
class AttributionModuleBase : public IAnalyticEvent {
public:
    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string&, float, AnalyticParams) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}
    void PushEventFullAd() {}
    void PushEventRewardAd() {}
};

class AttributionAnalyticModule : public AttributionModuleBase {
public:
    // loud: warnings, as on a device where the SDK starts; otherwise plain log lines.
    AttributionAnalyticModule(const std::string& androidID, const std::string& iosID, bool loud = true);
    std::string appId;
};

class SecondAttributionModule : public AttributionModuleBase {
public:
    SecondAttributionModule(const std::string& androidID, const std::string& iosID, bool loud = true);
    std::string appToken;
};

}  // namespace Tarn
