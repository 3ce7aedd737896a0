/*
 * Runs an HTTP server on the loopback address that plays the time, location, analytics and sheet
 * services for a client and can also serve a folder of files. A service handler logs the request,
 * builds its ordinary body and hands it to a shared answer step, where the script set for that
 * endpoint may replace, delay or break it. Handlers run on the HTTP library's worker threads, so
 * scripts, settings, the log and collected events are shared under m_Mutex. The constructor and
 * ServeFolder register routes, Start binds and listens, and Stop wakes held answers before joining
 * the thread.
 */
#include "DevServer.h"

#include <httplib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

#include "StaticFiles.h"

namespace Tarn::DevServer {

// Turns a script's text into a Script, or returns nullopt and, when error is not null, says why.
// The word before the first colon picks the mode and the rest is read by that mode's own rules.
std::optional<Script> ParseScript(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& m) -> std::optional<Script> {
        if (error) *error = m;
        return std::nullopt;
    };
    std::string head = text, rest;
    // Only the first colon splits, so text after it may hold more: "value:a:b" gives head "value"
    // and rest "a:b".
    if (auto c = text.find(':'); c != std::string::npos) {
        head = text.substr(0, c);
        rest = text.substr(c + 1);
    }
    Script s;
    // Accepts a whole decimal number from 0 to 600. "1.5" passes; "5s" fails because stod used one
    // of its two characters, and empty text fails because stod throws. out may already be written
    // on failure, so callers must give up then.
    auto number = [&](const std::string& t, double& out) {
        try {
            std::size_t used = 0;
            out = std::stod(t, &used);
            return used == t.size() && out >= 0 && out <= 600;
        } catch (...) {
            return false;
        }
    };
    if (head == "value") {
        s.mode = Mode::Value;
        s.value = rest;
    } else if (head == "garbage") {
        s.mode = Mode::Garbage;
    } else if (head == "500") {
        s.mode = Mode::Error500;
    } else if (head == "delay") {
        s.mode = Mode::Delay;
        // "delay:2:hi" holds for 2 seconds and then answers "hi"; "delay:2" has no text, so the
        // endpoint's ordinary body goes out after the wait.
        std::string secs = rest, value;
        if (auto c = rest.find(':'); c != std::string::npos) {
            secs = rest.substr(0, c);
            value = rest.substr(c + 1);
        }
        if (!number(secs, s.seconds)) return fail("delay needs seconds (0..600): " + text);
        s.value = value;
    } else if (head == "none") {
        s.mode = Mode::NoAnswer;
        // A bare "none" holds the request for this default of 60 seconds; "none:5" overrides it
        // with 5.
        s.seconds = 60;
        if (!rest.empty() && !number(rest, s.seconds)) return fail("none takes seconds (0..600): " + text);
    } else if (head == "size") {
        s.mode = Mode::Size;
        std::string count = rest;
        if (auto c = rest.find(':'); c != std::string::npos) {
            count = rest.substr(0, c);
            s.value = rest.substr(c + 1);
        }
        const char* digits = count.c_str();
        char* end = nullptr;
        // strtoull reports overflow only through errno, so it must be cleared first. It also
        // accepts a minus sign and wraps the value round, which is why the check below looks for
        // '-' itself.
        errno = 0;
        unsigned long long n = std::strtoull(digits, &end, 10);
        // Up to 64 GiB: enough for any answer a client should refuse.
        if (count.empty() || count[0] == '-' || *end != '\0' || errno != 0 || n > (1ULL << 36))
            return fail("size needs a byte count (0..68719476736): " + text);
        s.bytes = n;
    } else if (head == "reset" && rest.empty()) {
        s.mode = Mode::Reset;
    } else {
        return fail("unknown script '" + text +
                    "' (value[:TEXT], garbage, 500, delay:S[:TEXT], none[:S], size:BYTES[:TEXT], reset)");
    }
    return s;
}

Server::Server() : m_Http(std::make_unique<httplib::Server>()) {
    m_Http->set_payload_max_length(kMaxBody);
    // The library takes ownership of the pool. A delayed or unanswered request keeps one of the 8
    // threads for its whole wait, so eight such requests at once leave later ones queued.
    m_Http->new_task_queue = [] { return new httplib::ThreadPool(8); };
    m_Http->set_read_timeout(10, 0);
    m_Http->set_write_timeout(10, 0);
    m_Http->set_keep_alive_max_count(20);

    // The last step shared by the service handlers. Size and Reset are dealt with here because
    // they stream through the response itself; the other modes go through Apply, which only
    // changes status and body. Handlers capture this lambda by copy, since it is local to the
    // constructor.
    auto answer = [this](const std::string& endpoint, httplib::Response& res, std::string body,
                         const char* type) {
        Script s = ScriptOf(endpoint);
        if (s.mode == Mode::Size) {
            const std::string fill = s.value.empty() ? std::string("x") : s.value;
            // The block is made of whole repeats of the fill, at least 64 KiB, so a huge answer
            // never has to sit in memory. With fill "abc" it is 21846 repeats, 65538 bytes; a
            // total of 100000 is then sent as 65538 and 34462 bytes.
            std::string block;
            while (block.size() < 65536) block += fill;
            const std::uint64_t total = s.bytes;
            res.status = 200;
            res.set_chunked_content_provider(type, [block, total](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= total) {
                    sink.done();
                    return true;
                }
                const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), total - offset));
                // Every block but the last is whole, so the fill repeats in step across blocks.
                return sink.write(block.data(), n);
            });
            return;
        }
        if (s.mode == Mode::Reset) {
            res.status = 200;
            // Returning false makes the library drop the connection, so the client gets a 200
            // status and then a body that breaks off.
            res.set_chunked_content_provider(type, [](std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        int status = 200;
        // False means the wait was cut short by Stop or the script gives no answer; a client still
        // connected then sees a 503.
        if (!Apply(endpoint, status, body)) {
            res.status = 503;
            return;
        }
        res.status = status;
        res.set_content(body, type);
    };

    m_Http->Get("/helper/get_time_utc", [this, answer](const httplib::Request& req, httplib::Response& res) {
        Log({kTime, req.method, req.path, req.body, {}});
        long long now;
        {
            // The lock ends with this block because answer takes m_Mutex again to look up the
            // script.
            std::lock_guard lock(m_Mutex);
            now = m_UnixTime ? *m_UnixTime : static_cast<long long>(std::time(nullptr));
        }
        answer(kTime, res, std::to_string(now), "text/plain");
    });
    m_Http->Get("/json/", [this, answer](const httplib::Request& req, httplib::Response& res) {
        Log({kGeo, req.method, req.path, req.body, {}});
        nlohmann::ordered_json j;
        {
            std::lock_guard lock(m_Mutex);
            j = {{"ipAddress", "127.0.0.1"}, {"countryCode", m_CountryCode}, {"countryName", m_CountryName},
                 {"region", ""}};
        }
        answer(kGeo, res, j.dump(), "application/json");
    });
    m_Http->Post("/sendAnalyticEvent.php", [this, answer](const httplib::Request& req, httplib::Response& res) {
        Received r{kForm, req.method, req.path, req.body, {}};
        // Fields in the order they were sent.
        std::size_t at = 0;
        // Walks the body from one '&' to the next. "a=1&b" gives ("a", "1") and ("b", ""); a
        // trailing '&' adds a pair of empty strings, and an empty body gives no pairs. Splitting
        // comes before decoding, so an encoded '&' or '=' stays inside its field.
        while (at <= req.body.size() && !req.body.empty()) {
            std::size_t amp = req.body.find('&', at);
            std::string pair = req.body.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
            std::size_t eq = pair.find('=');
            std::string k = httplib::detail::decode_url(pair.substr(0, eq), true);
            std::string v = eq == std::string::npos ? "" : httplib::detail::decode_url(pair.substr(eq + 1), true);
            r.form.emplace_back(k, v);
            if (amp == std::string::npos) break;
            at = amp + 1;
        }
        Log(std::move(r));
        answer(kForm, res, "ok", "text/plain");
    });
    m_Http->Post("/collect", [this, answer](const httplib::Request& req, httplib::Response& res) {
        Log({kCollect, req.method, req.path, req.body, {}});
        int status = 200;
        // Events are taken in before the script is consulted. With a "500" script the client sees
        // a failure although its events are stored, and sending them again counts them as
        // duplicates.
        std::string body = CollectBody(req.body, status);
        // A scripted collector answers its script; a plain one acknowledges what it took.
        Script s = ScriptOf(kCollect);
        if (s.mode == Mode::Value && s.value.empty()) {
            res.status = status;
            res.set_content(body, "application/json");
            return;
        }
        answer(kCollect, res, body, "application/json");
    });
    m_Http->Get("/sheet/export", [this, answer](const httplib::Request& req, httplib::Response& res) {
        Log({kSheet, req.method, req.path, req.body, {}});
        answer(kSheet, res, "KeyName,Value\nexample,1\n", "text/csv");
    });
    // The sheet-export service the editor's import speaks: {"token", "sheetUrl", "format":
    // "jsonarray"} in, the sheet's rows (arrays of cell texts, header first) out.
    m_Http->Post("/sheet", [this, answer](const httplib::Request& req, httplib::Response& res) {
        // With exceptions turned off, bad JSON comes back as a discarded value, which is tested
        // below after the request has been logged.
        auto body = nlohmann::json::parse(req.body, nullptr, false);
        // The token is a secret: the log shows that one came, not what it is.
        nlohmann::json shown = body;
        if (shown.is_object() && shown.contains("token")) shown["token"] = "***";
        Log({kSheet, req.method, req.path, shown.is_discarded() ? req.body : shown.dump(), {}});
        if (body.is_discarded() || !body.is_object() || !body.contains("sheetUrl")) {
            res.status = 400;
            res.set_content("expected {\"token\", \"sheetUrl\", \"format\"}", "text/plain");
            return;
        }
        std::string token;
        {
            std::lock_guard lock(m_Mutex);
            token = m_SheetToken;
        }
        // The check applies only once a token has been set. A missing "token" reads as null here,
        // so it is refused like a wrong one.
        if (!token.empty() && (!body["token"].is_string() || body["token"].get<std::string>() != token)) {
            res.status = 403;
            return;
        }
        answer(kSheet, res, R"([["Level Curent","Level Change"],["1","2"],["2","1"],["3","3"]])", "application/json");
    });
}

Server::~Server() { Stop(); }

// Registers a catch-all GET route for the folder, or returns false and registers nothing when it
// is not an existing directory. The library tries routes in the order they were added, so the
// service paths from the constructor win over files of the same name.
bool Server::ServeFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    auto root = std::filesystem::canonical(folder, ec);
    if (ec || !std::filesystem::is_directory(root, ec)) return false;
    m_Http->Get(".*", [this, root](const httplib::Request& req, httplib::Response& res) {
        Log({kStatic, req.method, req.path, {}, {}});
        bool refused = false;
        auto file = FileInFolder(root, req.path, &refused);
        if (!file) {
            res.status = refused ? 403 : 404;
            res.set_content(refused ? "outside the served folder" : "not found", "text/plain");
            return;
        }
        std::ifstream in(*file, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        if (!in) {
            res.status = 500;
            return;
        }
        // Shared ownership keeps the bytes alive while the provider below sends them, after this
        // handler has returned and even if another request replaces the cached copy.
        auto body = std::make_shared<const std::string>(read.str());
        const std::string type = MediaType(file->string());
        // Pictures are compressed already.
        const bool packable = type.rfind("image/png", 0) != 0 && body->size() > 256;
        if (packable && AcceptsGzip(req.get_header_value("Accept-Encoding"))) {
            std::error_code e;
            auto written = std::filesystem::last_write_time(*file, e);
            std::lock_guard lock(m_Mutex);
            // Compressed copies are kept per file path and made again when the file's write time
            // or size differs. The lock is held while compressing, so simultaneous requests for
            // one file do the work once.
            auto& packed = m_Packed[file->string()];
            if (!packed.gzip || packed.written != written || packed.size != body->size())
                packed = {written, body->size(), std::make_shared<const std::string>(Gzip(*body))};
            // An empty result from Gzip means the plain bytes are sent, without the encoding
            // header.
            if (!packed.gzip->empty()) {
                body = packed.gzip;
                res.set_header("Content-Encoding", "gzip");
            }
        }
        res.status = 200;
        res.set_header("Vary", "Accept-Encoding");
        // A development server: every load asks again, so a new build shows at once.
        res.set_header("Cache-Control", "no-cache");
        // Sent through a provider of known length, which the HTTP library passes on as it is
        // (it would compress some types again otherwise).
        res.set_content_provider(body->size(), type, [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, std::min(length, body->size() - offset));
        });
    });
    return true;
}

// Port 0 lets the system choose a free one. Binding happens before the thread starts, so the real
// port, or -1 on failure, is known here; returning only once the server runs lets the caller
// connect at once.
int Server::Start(int port) {
    if (port == 0) m_Port = m_Http->bind_to_any_port("127.0.0.1");
    else m_Port = m_Http->bind_to_port("127.0.0.1", port) ? port : -1;
    if (m_Port < 0) return -1;
    m_Thread = std::thread([this] { m_Http->listen_after_bind(); });
    while (!m_Http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return m_Port;
}

// The flag is set and waiters are woken before the join, because the listening thread ends only
// after its workers do and a scripted wait can last 600 seconds. A second call, such as the
// destructor's, finds nothing left to join.
void Server::Stop() {
    {
        std::lock_guard lock(m_Mutex);
        m_Stopped = true;
    }
    m_Stopping.notify_all();
    if (m_Http) m_Http->stop();
    if (m_Thread.joinable()) m_Thread.join();
}

// Needs the port from Start. kSheet and kSheetService give different addresses, but both handlers
// log and look up their script under kSheet. An endpoint not listed gets the bare base address.
std::string Server::Url(const std::string& endpoint) const {
    std::string base = "http://127.0.0.1:" + std::to_string(m_Port);
    if (endpoint == kTime) return base + "/helper/get_time_utc";
    if (endpoint == kGeo) return base + "/json/";
    if (endpoint == kForm) return base + "/sendAnalyticEvent.php";
    if (endpoint == kCollect) return base + "/collect";
    if (endpoint == kSheet) return base + "/sheet/export";
    if (endpoint == kSheetService) return base + "/sheet";
    return base;
}

void Server::SetScript(const std::string& endpoint, Script script) {
    std::lock_guard lock(m_Mutex);
    m_Scripts[endpoint] = std::move(script);
}

void Server::SetSheetToken(const std::string& token) {
    std::lock_guard lock(m_Mutex);
    m_SheetToken = token;
}

// Fixes the clock at this value: the time endpoint repeats it and does not count on from it.
void Server::SetUnixTime(long long seconds) {
    std::lock_guard lock(m_Mutex);
    m_UnixTime = seconds;
}

void Server::SetCountry(const std::string& code, const std::string& name) {
    std::lock_guard lock(m_Mutex);
    m_CountryCode = code;
    m_CountryName = name;
}

// Returns a copy, so a handler keeps working from its own script while SetScript changes the
// stored one.
Script Server::ScriptOf(const std::string& endpoint) const {
    std::lock_guard lock(m_Mutex);
    auto it = m_Scripts.find(endpoint);
    return it == m_Scripts.end() ? Script{} : it->second;
}

bool Server::Apply(const std::string& endpoint, int& status, std::string& body) {
    Script s = ScriptOf(endpoint);
    // True when the full time passed, false when Stop came first. Waiting releases m_Mutex, so
    // other requests go on meanwhile; the predicate also catches a stop that happened before the
    // wait began.
    auto hold = [&](double seconds) {
        std::unique_lock lock(m_Mutex);
        return !m_Stopping.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_Stopped; });
    };
    switch (s.mode) {
    case Mode::Value:
        if (!s.value.empty()) body = s.value;
        return true;
    case Mode::Garbage: body = "<html>not what you asked for"; return true;
    case Mode::Error500:
        status = 500;
        body = "internal error";
        return true;
    case Mode::Delay:
        if (!hold(s.seconds)) return false;
        if (!s.value.empty()) body = s.value;
        return true;
    case Mode::NoAnswer:
        hold(s.seconds);
        return false;
    case Mode::Size:
    case Mode::Reset: return true;  // answered by the handler itself
    }
    return true;
}

// Stores each event id once and acknowledges repeats too, so a client that resends can clear its
// queue. Ids a, a, b give the ack [a, a, b], two stored events and one duplicate. Entries without
// a string id are skipped and not acknowledged; a body of the wrong shape gets 400 and stores
// nothing.
std::string Server::CollectBody(const std::string& body, int& status) {
    auto tree = nlohmann::json::parse(body, nullptr, false);
    if (tree.is_discarded() || !tree.is_object() || !tree.contains("events") || !tree["events"].is_array()) {
        status = 400;
        return R"({"error":"expected {\"events\":[...]}"})";
    }
    nlohmann::json ack = nlohmann::json::array();
    std::lock_guard lock(m_Mutex);
    for (const auto& e : tree["events"]) {
        if (!e.is_object() || !e.contains("id") || !e["id"].is_string()) continue;
        std::string id = e["id"].get<std::string>();
        ack.push_back(id);
        if (m_EventIds.insert(id).second) m_Events.push_back(e);
        else ++m_Duplicates;
    }
    return nlohmann::json{{"ack", ack}}.dump();
}

// The printed line cuts the body at 2000 characters, while the stored entry keeps it whole. Beyond
// kMaxLog entries the oldest are dropped.
void Server::Log(Received r) {
    if (verbose) {
        std::printf("%s %s %s %s\n", r.endpoint.c_str(), r.method.c_str(), r.path.c_str(),
                    r.body.substr(0, 2000).c_str());
        std::fflush(stdout);
    }
    std::lock_guard lock(m_Mutex);
    m_Log.push_back(std::move(r));
    while (m_Log.size() > kMaxLog) m_Log.pop_front();
}

// Copies the matching requests, oldest first; an empty endpoint name selects them all. Requests
// already pushed out of the log are not included.
std::vector<Received> Server::received(const std::string& endpoint) const {
    std::lock_guard lock(m_Mutex);
    std::vector<Received> out;
    for (const auto& r : m_Log)
        if (endpoint.empty() || r.endpoint == endpoint) out.push_back(r);
    return out;
}

std::vector<nlohmann::json> Server::collectedEvents() const {
    std::lock_guard lock(m_Mutex);
    return m_Events;
}

std::size_t Server::collectorDuplicates() const {
    std::lock_guard lock(m_Mutex);
    return m_Duplicates;
}

}  // namespace Tarn::DevServer
