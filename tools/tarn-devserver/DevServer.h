#pragma once
// A small development server on 127.0.0.1 standing in for the maker's servers: server time,
// IP geolocation, the tracking-authorisation form, the analytics collector and the sheet export,
// and, when given a folder, the files of the browser build's page. Each endpoint is scriptable (a value, garbage, HTTP 500, a delay, no answer at all) and every
// request is logged. Bounded: small bodies, a few worker threads, a capped request log.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Server;
}

namespace Tarn::DevServer {

enum class Mode { Value, Garbage, Error500, Delay, NoAnswer, Size, Reset };

struct Script {
    Mode mode = Mode::Value;
    std::string value;     // Value/Delay: the answer body ("" = the endpoint's own answer)
    double seconds = 0;    // Delay: wait before answering; NoAnswer: how long to hold (cap)
    std::uint64_t bytes = 0;  // Size: the length of the answer, made of `value` repeated ("x" when empty)
};
// "value[:TEXT]", "garbage", "500", "delay:SECONDS[:TEXT]", "none[:SECONDS]", "size:BYTES[:TEXT]"
// (a 200 answer that long, sent in chunks with no length announced, never held in memory) and
// "reset" (the connection is dropped after the status line, with no body).
std::optional<Script> ParseScript(const std::string& text, std::string* error = nullptr);

struct Received {
    std::string endpoint;  // time, geo, form, collect, sheet
    std::string method, path, body;
    std::vector<std::pair<std::string, std::string>> form;  // form fields in order (form endpoint)
};

class Server {
public:
    static constexpr const char* kTime = "time";
    static constexpr const char* kGeo = "geo";
    static constexpr const char* kForm = "form";
    static constexpr const char* kCollect = "collect";
    static constexpr const char* kSheet = "sheet";
    static constexpr const char* kSheetService = "sheet-service";  // the import's POST address (scripted as "sheet")
    static constexpr const char* kStatic = "static";  // a file of the served folder

    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1 (port 0: a free one) and serves on a thread; the port, or -1.
    int Start(int port = 0);
    void Stop();
    int port() const { return m_Port; }
    std::string Url(const std::string& endpoint) const;  // the address of an endpoint

    void SetScript(const std::string& endpoint, Script script);
    // The answers when scripted with an empty value.
    void SetUnixTime(long long seconds);  // unset: the real clock
    // The token the sheet-export service insists on; empty: any.
    void SetSheetToken(const std::string& token);
    void SetCountry(const std::string& code, const std::string& name);
    // Serves the files under `folder` on every other GET address (before Start); false when it
    // is not a folder.
    bool ServeFolder(const std::filesystem::path& folder);

    std::vector<Received> received(const std::string& endpoint = "") const;
    // Collector: distinct events received (by their "id"), in order of first arrival.
    std::vector<nlohmann::json> collectedEvents() const;
    std::size_t collectorDuplicates() const;
    bool verbose = false;  // print each request on stdout

    static constexpr std::size_t kMaxBody = 1 << 20;
    static constexpr std::size_t kMaxLog = 2000;

private:
    void Log(Received r);
    Script ScriptOf(const std::string& endpoint) const;
    // Applies the script; true when the handler should answer with `body`.
    bool Apply(const std::string& endpoint, int& status, std::string& body);
    std::string CollectBody(const std::string& body, int& status);

    std::unique_ptr<httplib::Server> m_Http;
    std::thread m_Thread;
    int m_Port = -1;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Stopping;
    bool m_Stopped = false;
    std::map<std::string, Script> m_Scripts;
    std::optional<long long> m_UnixTime;
    std::string m_SheetToken;
    std::string m_CountryCode = "DE", m_CountryName = "Germany";
    std::deque<Received> m_Log;
    std::vector<nlohmann::json> m_Events;
    std::set<std::string> m_EventIds;
    std::size_t m_Duplicates = 0;
    struct Packed {
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        std::shared_ptr<const std::string> gzip;
    };
    std::map<std::string, Packed> m_Packed;  // gzip of served files, until they change
};

}  // namespace Tarn::DevServer
