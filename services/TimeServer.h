#pragma once
// Server time: a time server asked for Unix seconds under a check policy, and a duration
// formatter. Date-times are tick counts (100 ns since 0001-01-01) of wall-clock time, local or
// universal as each operation says.
#include <cstdint>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/platform/Http.h"
#include "engine/tween/Task.h"
#include "services/ServicesConfig.h"

namespace Tarn {

class IJsonService;

struct DateTicks {
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;
    static constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;  // 1970-01-01

    std::int64_t ticks = 0;

    static DateTicks FromUnixUtc(std::int64_t unixSeconds) {
        return {kUnixEpochTicks + unixSeconds * kTicksPerSecond};
    }
    // The same instant as wall-clock time in the device's zone.
    static DateTicks UtcToLocal(DateTicks utc);
    static DateTicks UtcNow();
    static DateTicks LocalNow();
    std::int64_t Date() const { return ticks / kTicksPerDay; }  // calendar day number
    std::int64_t UnixSeconds() const { return (ticks - kUnixEpochTicks) / kTicksPerSecond; }
    std::string ToString() const;  // "2026-12-24 22:10:05"
    bool operator==(const DateTicks&) const = default;
};

class ITimeServer {
public:
    using Callback = std::function<void(bool)>;
    virtual ~ITimeServer() = default;
    virtual void SetCheckType(TimeCheckType type) = 0;
    virtual void RequestTimeAuto(float delayTime, Callback callback) = 0;
    virtual void RequestTimeNow(Callback callback) = 0;
    virtual bool IsHaveTimeNow() = 0;
    virtual DateTicks GetTimeNowToLocal() = 0;
    virtual DateTicks GetTimeNow() = 0;
    virtual void SetServerURL(const std::string& url) = 0;
};

class ITimeService {
public:
    virtual ~ITimeService() = default;
    virtual void SetTotalSeconds(long long seconds) = 0;
    virtual int GetSeconds() = 0;
    virtual int GetMinutes() = 0;
    virtual int GetHours() = 0;
    virtual std::string GetTimeString(bool withSpace) = 0;
};

class TimeModule : public ITimeService {
public:
    long long totalSeconds = 0;
    int days = 0, hours = 0, minutes = 0, seconds = 0;
    void SetTotalSeconds(long long s) override;
    int GetSeconds() override { return seconds; }
    int GetMinutes() override { return minutes; }
    int GetHours() override { return hours; }
    std::string GetTimeString(bool withSpace) override;
    std::string GetTimeStringMin3(bool withSpace);
};

class TimeServerModule : public ITimeServer {
public:
    // taskRunner owns the automatic loop. Every request ends within timeoutSeconds, so a stalled
    // server never blocks the requests after it.
    TimeServerModule(engine::Object* taskRunner, IJsonService* json, double timeoutSeconds = 10.0);
    ~TimeServerModule() override;

    void SetCheckType(TimeCheckType type) override { m_TimeCheckType = type; }
    void RequestTimeAuto(float delayTime, Callback callback) override;
    void RequestTimeNow(Callback callback) override;
    bool IsHaveTimeNow() override { return m_IsHaveServerResult; }
    DateTicks GetTimeNowToLocal() override;
    // Universal time: the held answer, else the device's clock in universal time.
    DateTicks GetTimeNow() override;
    void SetServerURL(const std::string& url) override;

    const std::string& serverURL() const { return m_ServerURL; }
    int requestsMade() const { return m_Requests; }

    // The time server's answer: unix seconds as decimal text (blanks and a '+' allowed) within
    // the years 1..9999; nothing for anything else.
    static std::optional<long long> ParseAnswer(std::string_view body);

private:
    void RaiseCallbacks(const Callback& callback, bool result);
    void OnAnswer(const engine::HttpResponse& r, double startGameTime, const Callback& callback);

    engine::Object* m_TaskRunner;
    IJsonService* m_Json;
    double m_Timeout;
    std::string m_ServerURL;
    bool m_IsHaveServerResult = false;
    DateTicks m_NowToLocal, m_Now;
    std::shared_ptr<bool> m_InFlight = std::make_shared<bool>(false);
    double m_LastRequestTime = 0;
    bool m_HasRequested = false;
    float m_TimeDelayRequest = 60;
    TimeCheckType m_TimeCheckType = TimeCheckType::AllOffline;
    int m_Requests = 0;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
    std::unique_ptr<engine::HttpClient> m_Http;
};

}  // namespace Tarn
