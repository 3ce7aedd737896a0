#include "services/TimeServer.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Tarn {

namespace {
// The offset depends on the instant because of daylight saving; a zone two hours ahead of UTC
// gives 7200.
long OffsetSecondsAt(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm.tm_gmtoff;
}
std::string Two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}
}  // namespace

DateTicks DateTicks::UtcToLocal(DateTicks utc) {
    std::time_t t = static_cast<std::time_t>(utc.UnixSeconds());
    return {utc.ticks + static_cast<std::int64_t>(OffsetSecondsAt(t)) * kTicksPerSecond};
}

DateTicks DateTicks::UtcNow() {
    using namespace std::chrono;
    auto us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // A tick is 100 ns, so a microsecond is 10 ticks.
    return {kUnixEpochTicks + us * 10};
}

DateTicks DateTicks::LocalNow() { return UtcToLocal(UtcNow()); }

std::string DateTicks::ToString() const {
    std::time_t t = static_cast<std::time_t>(UnixSeconds());
    std::tm tm{};
    // The ticks are printed as they stand: a local value already contains its offset, and
    // localtime_r would add it twice.
    gmtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

void TimeModule::SetTotalSeconds(long long s) {
    totalSeconds = s;
    // Set before hours, which subtracts it. 93784 s gives 1 day, 26 - 24 = 2 hours, 184 / 60 = 3
    // minutes and 4 seconds.
    days = static_cast<int>(s / 86400);
    hours = static_cast<int>(s / 3600 - 24LL * days);
    minutes = static_cast<int>((s % 3600) / 60);
    seconds = static_cast<int>(s % 60);
}

// Leading units that are zero are left out: 184 s gives "03:04" and 4 s gives "04", where
// GetTimeStringMin3 gives "00:00:04".
std::string TimeModule::GetTimeString(bool withSpace) {
    const std::string sep = withSpace ? " : " : ":";
    if (days >= 1) return Two(days) + sep + Two(hours) + sep + Two(minutes) + sep + Two(seconds);
    if (hours >= 1) return Two(hours) + sep + Two(minutes) + sep + Two(seconds);
    if (minutes >= 1) return Two(minutes) + sep + Two(seconds);
    return Two(seconds);
}

std::string TimeModule::GetTimeStringMin3(bool withSpace) {
    const std::string sep = withSpace ? " : " : ":";
    if (days >= 1) return Two(days) + sep + Two(hours) + sep + Two(minutes) + sep + Two(seconds);
    return Two(hours) + sep + Two(minutes) + sep + Two(seconds);
}

TimeServerModule::TimeServerModule(engine::Object* taskRunner, IJsonService* json, double timeoutSeconds)
    : m_TaskRunner(taskRunner), m_Json(json), m_Timeout(timeoutSeconds),
      m_ServerURL(ServicesSettings::Defaults().Get("timeServerUrl")),
      m_Http(std::make_unique<engine::HttpClient>()) {}

// Ends the AutoLoop task at its next frame and makes a late HTTP answer return before it touches
// the module.
TimeServerModule::~TimeServerModule() { *m_Alive = false; }

void TimeServerModule::SetServerURL(const std::string& url) {
    m_ServerURL = url;
    engine::Log::Info("Set server url: " + url);
}

namespace {
engine::Task AutoLoop(TimeServerModule* self, std::shared_ptr<bool> alive, std::function<void()> tick) {
    for (;;) {
        co_await engine::NextFrame{};
        // Tested after the wait and before tick, which uses the module. The task's own shared
        // pointer keeps the flag readable after the module is gone.
        if (!*alive) co_return;
        tick();
    }
}
}  // namespace

void TimeServerModule::RequestTimeAuto(float delayTime, Callback callback) {
    m_TimeDelayRequest = delayTime;
    auto tick = [this, callback] {
        double now = engine::Time::realSeconds();
        if (!m_HasRequested || now - m_LastRequestTime >= m_TimeDelayRequest) RequestTimeNow(callback);
    };
    engine::StartTask(m_TaskRunner, AutoLoop(this, m_Alive, tick));
}

void TimeServerModule::RequestTimeNow(Callback callback) {
    if (*m_InFlight) return;
    m_LastRequestTime = engine::Time::realSeconds();
    m_HasRequested = true;
    m_IsHaveServerResult = false;
    if (m_TimeCheckType == TimeCheckType::AllOffline) {
        RaiseCallbacks(callback, true);
        return;
    }
    if (m_ServerURL.empty()) {
        // No address set: no request, the answer of a server that cannot be reached.
        engine::HttpResponse none;
        none.error = "no time server address set";
        OnAnswer(none, engine::Time::time(), callback);
        return;
    }
    *m_InFlight = true;
    ++m_Requests;
    double start = engine::Time::time();
    engine::HttpOptions options;
    options.timeoutSeconds = m_Timeout;
    options.connectTimeoutSeconds = std::min(m_Timeout, 5.0);
    options.maxBodyBytes = ServicesSettings::Current().GetAnswerCap("httpMaxAnswerBytes");
    std::weak_ptr<bool> alive = m_Alive;
    m_Http->Get(
        m_ServerURL,
        [this, alive, start, callback](const engine::HttpResponse& r) {
            auto a = alive.lock();
            if (!a || !*a) return;
            OnAnswer(r, start, callback);
        },
        options);
}

std::optional<long long> TimeServerModule::ParseAnswer(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long seconds = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (seconds <= -62135596800LL || seconds >= 253402300799LL) return std::nullopt;
    return seconds;
}

void TimeServerModule::OnAnswer(const engine::HttpResponse& r, double startGameTime, const Callback& callback) {
    engine::Log::Info("time run:" + std::to_string(engine::Time::time() - startGameTime));
    bool result = false;
    if (!r.ok) {
        engine::Log::Info("Error get time server: " + r.error);
    } else {
        engine::Log::Info("TimeServer: " + r.body);
        if (auto seconds = ParseAnswer(r.body)) {
            DateTicks utc = DateTicks::FromUnixUtc(*seconds);
            m_NowToLocal = DateTicks::UtcToLocal(utc);
            m_Now = utc;
            engine::Log::Info("Time Server now:" + m_Now.ToString());
            engine::Log::Info("Time Server to Local now:" + m_NowToLocal.ToString());
            m_IsHaveServerResult = true;
            result = true;
        } else {
            engine::Log::Info("error to long");
        }
    }
    *m_InFlight = false;
    RaiseCallbacks(callback, result);
}

void TimeServerModule::RaiseCallbacks(const Callback& callback, bool result) {
    if (!callback) return;
    // Only AllOnline reports a failed request; the other modes report true, as the getters still
    // have the device clock.
    callback(m_TimeCheckType == TimeCheckType::AllOnline ? result : true);
}

DateTicks TimeServerModule::GetTimeNowToLocal() { return m_IsHaveServerResult ? m_NowToLocal : DateTicks::LocalNow(); }

DateTicks TimeServerModule::GetTimeNow() { return m_IsHaveServerResult ? m_Now : DateTicks::UtcNow(); }

}  // namespace Tarn
