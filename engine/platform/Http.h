#pragma once
// HTTP client on libcurl (HttpWeb.cpp: the browser's fetch). Every request runs on its own worker thread; its answer comes back as a
// callback queued on a main-thread dispatcher (the runtime drains it once per frame), so callers
// never block and never see another thread.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <string_view>
#include <vector>

#include "engine/platform/Json.h"

namespace engine {

class MainThreadDispatcher;

struct HttpResponse {
    bool ok = false;    // transfer done and status 2xx
    long status = 0;    // HTTP status; 0 when no answer arrived
    std::string body;
    std::string error;  // transport error, "HTTP <status>" or "answer larger than N bytes"; empty when ok
    bool tooLarge = false;  // the answer passed HttpOptions::maxBodyBytes (its body is dropped)
    // With HttpOptions::parseJson: the body as JSON, parsed before the callback runs; null when
    // the body is not JSON (or nests deeper than kMaxJsonDepth).
    std::shared_ptr<const Json> json;
};

struct HttpOptions {
    double timeoutSeconds = 10.0;  // whole request
    double connectTimeoutSeconds = 5.0;
    std::vector<std::pair<std::string, std::string>> headers;
    // An answer longer than this fails (announced or as it arrives) instead of being held.
    std::size_t maxBodyBytes = std::size_t{1} << 20;
    bool parseJson = false;
};

constexpr int kMaxJsonDepth = 64;
// The parse step of an answer, kept apart from the transfer and the callback: the threaded client
// runs it on the request's worker thread; a build without threads runs it between frames, under
// the same body cap, so no answer is ever parsed inside a frame's work.
std::shared_ptr<const Json> ParseJsonAnswer(std::string_view body, int maxDepth = kMaxJsonDepth);

class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    using Form = std::vector<std::pair<std::string, std::string>>;

    // Answers go to `dispatcher` (the process-wide main-thread queue by default).
    explicit HttpClient(MainThreadDispatcher* dispatcher = nullptr);
    // Aborts requests still running and waits for their threads; their callbacks are dropped.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void Get(const std::string& url, Callback done, HttpOptions options = {});
    // application/x-www-form-urlencoded; names and values are escaped here.
    void PostForm(const std::string& url, const Form& fields, Callback done, HttpOptions options = {});
    void PostJson(const std::string& url, const std::string& json, Callback done, HttpOptions options = {});

    // Blocking form for tools and worker code that is already off the main thread.
    static HttpResponse Perform(const std::string& method, const std::string& url, const std::string& body,
                                const std::string& contentType, const HttpOptions& options,
                                const std::atomic<bool>* abort = nullptr);
    static std::string EncodeForm(const Form& fields);

    std::size_t running() const;

private:
    void Start(std::string method, std::string url, std::string body, std::string contentType, Callback done,
               HttpOptions options);
    void ReapFinished();

    struct Worker {
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    MainThreadDispatcher* m_Dispatcher;
    std::shared_ptr<std::atomic<bool>> m_Abort;
    mutable std::mutex m_Mutex;
    std::list<Worker> m_Workers;
    // Requests on the way in the browser form (no workers there).
    std::shared_ptr<std::atomic<int>> m_InFlight = std::make_shared<std::atomic<int>>(0);
};

}  // namespace engine
