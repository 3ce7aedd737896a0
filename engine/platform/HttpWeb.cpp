// The browser form of the HTTP client: requests go through the page's fetch, whose answers
// arrive on the main loop; they are queued on the dispatcher like the desktop's worker answers,
// so callers see them at the same point (the next drain).
#include "engine/platform/Http.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/MainThreadDispatcher.h"

namespace engine {
namespace {

struct Pending {
    MainThreadDispatcher* dispatcher;
    std::shared_ptr<std::atomic<bool>> abort;
    HttpClient::Callback done;
    std::string body;  // kept alive for the fetch
    std::vector<std::string> headerText;
    std::vector<const char*> headers;
    std::shared_ptr<std::atomic<int>> running;
    std::size_t maxBodyBytes;
    bool parseJson;
};

void Finish(emscripten_fetch_t* fetch, bool transferred) {
    auto* p = static_cast<Pending*>(fetch->userData);
    HttpResponse r;
    r.status = transferred ? fetch->status : 0;
    const auto bytes = static_cast<std::size_t>(fetch->numBytes);
    // The page's fetch holds the whole answer before this sees it; the cap still decides.
    if (transferred && bytes > p->maxBodyBytes) {
        r.tooLarge = true;
        r.error = "answer larger than " + std::to_string(p->maxBodyBytes) + " bytes";
    } else {
        if (transferred && bytes > 0) r.body.assign(fetch->data, bytes);
        r.ok = transferred && r.status >= 200 && r.status < 300;
        if (!r.ok) r.error = r.status ? "HTTP " + std::to_string(r.status) : std::string("request failed");
    }
    emscripten_fetch_close(fetch);
    --*p->running;
    // Between frames (fetch answers arrive on the main loop), never inside one's work.
    if (r.ok && p->parseJson) r.json = ParseJsonAnswer(r.body);
    if (!p->abort->load()) {
        if (p->done)
            p->dispatcher->Enqueue([abort = p->abort, done = std::move(p->done), r = std::move(r)] {
                if (!abort->load()) done(r);
            });
    }
    delete p;
}

}  // namespace

HttpClient::HttpClient(MainThreadDispatcher* dispatcher)
    : m_Dispatcher(dispatcher ? dispatcher : &MainThreadDispatcher::Main()),
      m_Abort(std::make_shared<std::atomic<bool>>(false)) {}

// Answers of requests still on the way are dropped by the abort flag they carry.
HttpClient::~HttpClient() { m_Abort->store(true); }

std::string HttpClient::EncodeForm(const Form& fields) {
    // Percent-encoding of everything but the unreserved characters, as the desktop's encoder does.
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto escape = [](std::string& out, const std::string& text) {
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else {
                out += '%';
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        }
    };
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        escape(out, name);
        out += '=';
        escape(out, value);
    }
    return out;
}

HttpResponse HttpClient::Perform(const std::string&, const std::string&, const std::string&, const std::string&,
                                 const HttpOptions&, const std::atomic<bool>*) {
    // The page's main thread may not block on the network.
    HttpResponse r;
    r.error = "blocking requests are not available in the browser";
    return r;
}

void HttpClient::ReapFinished() {}

void HttpClient::Start(std::string method, std::string url, std::string body, std::string contentType,
                       Callback done, HttpOptions options) {
    auto* p = new Pending{m_Dispatcher, m_Abort,    std::move(done),      std::move(body), {}, {},
                          m_InFlight,   options.maxBodyBytes, options.parseJson};
    if (!contentType.empty()) {
        p->headerText.push_back("Content-Type");
        p->headerText.push_back(contentType);
    }
    for (auto& [name, value] : options.headers) {
        p->headerText.push_back(name);
        p->headerText.push_back(value);
    }
    for (const auto& h : p->headerText) p->headers.push_back(h.c_str());
    p->headers.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method.c_str(), sizeof(attr.requestMethod) - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned>(options.timeoutSeconds * 1000);
    attr.requestHeaders = p->headers.data();
    if (!p->body.empty()) {
        attr.requestData = p->body.data();
        attr.requestDataSize = p->body.size();
    }
    attr.userData = p;
    attr.onsuccess = [](emscripten_fetch_t* f) { Finish(f, true); };
    attr.onerror = [](emscripten_fetch_t* f) { Finish(f, f->status != 0); };
    ++*m_InFlight;
    emscripten_fetch(&attr, url.c_str());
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

std::size_t HttpClient::running() const { return static_cast<std::size_t>(std::max(0, m_InFlight->load())); }

}  // namespace engine
