/*
 * Runs HTTP requests through libcurl and hands their answers back on a dispatcher queue. Get and
 * the two Post methods go through Start, which adds a worker to the list; its thread calls the
 * blocking Perform, parses JSON if asked and enqueues the callback. One shared abort flag ties the
 * client to its transfers and queued answers, so setting it in the destructor stops the former and
 * drops the latter. The mutex guards the worker list, and the dispatcher must outlive the client.
 */
#include "engine/platform/Http.h"

#include <curl/curl.h>

#include "engine/core/Checked.h"
#include "engine/core/MainThreadDispatcher.h"

namespace engine {
namespace {

// The static Perform and EncodeForm can run before any client exists, so they call this too;
// concurrent callers wait until the one initialization is done.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    std::string* body;
    std::size_t max;
    bool tooLarge = false;
};

// Returning anything but the size offered makes libcurl fail the transfer, and tooLarge tells
// Perform why. With max 10 and 8 bytes held, a piece of 2 is kept, while a piece of 3 is refused.
std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    if (sink->body->size() + n > sink->max) {
        sink->tooLarge = true;
        return 0;  // ends the transfer
    }
    try {
        sink->body->append(data, n);
    } catch (...) {  // no exception may cross libcurl
        sink->tooLarge = true;
        return 0;
    }
    return n;
}

// A nonzero result makes libcurl end the transfer. A null flag, the default for direct calls to
// Perform, means it cannot be cancelled.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort && abort->load() ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(MainThreadDispatcher* dispatcher)
    : m_Dispatcher(dispatcher ? dispatcher : &MainThreadDispatcher::Main()),
      m_Abort(std::make_shared<std::atomic<bool>>(false)) {
    GlobalInit();
}

// The flag is set before the joins, which would otherwise wait for transfers to run their course.
// Joining under m_Mutex cannot deadlock, because the workers do not take it.
HttpClient::~HttpClient() {
    m_Abort->store(true);
    std::lock_guard lock(m_Mutex);
    for (Worker& w : m_Workers)
        if (w.thread.joinable()) w.thread.join();
}

std::string HttpClient::EncodeForm(const Form& fields) {
    GlobalInit();
    std::string out;
    CURL* curl = curl_easy_init();
    for (const auto& [name, value] : fields) {
        // Each earlier pair left at least its '=', so only the first one goes without a separator.
        // The pair "a b", "1&2" becomes a%20b=1%262.
        if (!out.empty()) out += '&';
        char* n = curl_easy_escape(curl, name.data(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
        out += n ? n : "";
        out += '=';
        out += v ? v : "";
        curl_free(n);
        curl_free(v);
    }
    curl_easy_cleanup(curl);
    return out;
}

HttpResponse HttpClient::Perform(const std::string& method, const std::string& url, const std::string& body,
                                 const std::string& contentType, const HttpOptions& options,
                                 const std::atomic<bool>* abort) {
    GlobalInit();
    HttpResponse r;
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "Could not start an HTTP request";
        return r;
    }
    curl_slist* headers = nullptr;
    if (!contentType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    for (const auto& [name, value] : options.headers)
        headers = curl_slist_append(headers, (name + ": " + value).c_str());

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Signals act on the whole process, so libcurl must not use them for timeouts when several
    // threads run transfers.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Milliseconds from 1 ms to a day: a NaN or huge timeout must not reach an undefined cast.
    auto ms = [](double seconds, const char* what) {
        // The range starts at 1 because libcurl reads a total timeout of 0 as no limit. The
        // default 10.0 seconds becomes 10000.
        return Checked<long>(seconds * 1000, 1, 86'400'000, 10'000, what);
    };
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, ms(options.timeoutSeconds, "HTTP timeout (ms)"));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ms(options.connectTimeoutSeconds, "HTTP connect timeout (ms)"));
    Sink sink{&r.body, options.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    // An announced length past the cap is refused before any of it arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    // libcurl calls Progress only when this is 0, so cancelling depends on it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // The size goes first: COPYPOSTFIELDS copies that many bytes, and without it would stop at
        // the first zero byte.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    // Tested before rc, since a refusal by WriteBody shows up there as a mere write error.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        r.tooLarge = true;
        r.body.clear();
        r.body.shrink_to_fit();
        r.error = "answer larger than " + std::to_string(options.maxBodyBytes) + " bytes";
    } else if (rc != CURLE_OK) {
        r.error = curl_easy_strerror(rc);
    } else if (r.status < 200 || r.status >= 300) {
        // The transfer itself worked, so a 404 keeps its body beside the error "HTTP 404".
        r.error = "HTTP " + std::to_string(r.status);
    } else {
        r.ok = true;
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

// The caller must hold m_Mutex. Joining comes before erasing, since destroying a joinable
// std::thread terminates the program.
void HttpClient::ReapFinished() {
    for (auto it = m_Workers.begin(); it != m_Workers.end();) {
        if (it->finished.load()) {
            if (it->thread.joinable()) it->thread.join();
            it = m_Workers.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpClient::Start(std::string method, std::string url, std::string body, std::string contentType,
                       Callback done, HttpOptions options) {
    std::lock_guard lock(m_Mutex);
    ReapFinished();
    Worker& w = m_Workers.emplace_back();
    // A std::list does not move its elements, so this pointer survives other workers being added
    // or erased.
    std::atomic<bool>* finished = &w.finished;
    w.thread = std::thread([=, abort = m_Abort, dispatcher = m_Dispatcher, done = std::move(done)]() mutable {
        HttpResponse r = Perform(method, url, body, contentType, options, abort.get());
        if (r.ok && options.parseJson) r.json = ParseJsonAnswer(r.body);
        if (!abort->load() && done) {
            // The abort flag travels with the answer: a client gone before the drain drops it.
            dispatcher->Enqueue([abort, done = std::move(done), r = std::move(r)] {
                if (!abort->load()) done(r);
            });
        }
        // Must stay the last step: from here on, a later Start may join this thread and erase its
        // entry.
        finished->store(true);
    });
}

void HttpClient::Get(const std::string& url, Callback done, HttpOptions options) {
    Start("GET", url, {}, {}, std::move(done), std::move(options));
}

void HttpClient::PostForm(const std::string& url, const Form& fields, Callback done, HttpOptions options) {
    Start("POST", url, EncodeForm(fields), "application/x-www-form-urlencoded", std::move(done), std::move(options));
}

void HttpClient::PostJson(const std::string& url, const std::string& json, Callback done, HttpOptions options) {
    Start("POST", url, json, "application/json", std::move(done), std::move(options));
}

// Finished workers stay listed until the next Start, so the list's size alone would count too
// many.
std::size_t HttpClient::running() const {
    std::lock_guard lock(m_Mutex);
    std::size_t n = 0;
    for (const Worker& w : m_Workers) n += w.finished.load() ? 0 : 1;
    return n;
}

}  // namespace engine
