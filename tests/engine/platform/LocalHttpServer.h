#pragma once
// An HTTP server on 127.0.0.1 for client tests, on cpp-httplib: routes by method and path, and a
// wait that a slow handler can use so stopping the server never waits for it.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct LocalRequest {
    std::string method, path, body;
    std::map<std::string, std::string> headers;  // names lowercased
};
struct LocalResponse {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
};

class LocalHttpServer {
public:
    using Handler = std::function<LocalResponse(const LocalRequest&)>;

    void On(const std::string& method, const std::string& path, Handler h) {
        auto route = [h = std::move(h), method](const httplib::Request& req, httplib::Response& res) {
            LocalRequest r{method, req.path, req.body, {}};
            for (const auto& [name, value] : req.headers) {
                std::string lower = name;
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                r.headers[lower] = value;
            }
            LocalResponse out = h(r);
            res.status = out.status;
            res.set_content(out.body, out.contentType);
        };
        if (method == "GET") m_Http.Get(path, route);
        else m_Http.Post(path, route);
    }

    // Returns the port, or 0 when nothing could be bound.
    int Start() {
        int port = m_Http.bind_to_any_port("127.0.0.1");
        if (port <= 0) return 0;
        // The socket already listens after the bind, so requests made before the loop starts wait.
        m_Thread = std::thread([this] { m_Http.listen_after_bind(); });
        // A stop before the loop runs would be lost and the loop would never end.
        for (int i = 0; i < 2000 && !m_Http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return port;
    }

    // Sleeps up to `d`, or less once Stop was called; true when the full time passed.
    bool Wait(std::chrono::milliseconds d) {
        std::unique_lock lock(m_Mutex);
        return !m_StopWait.wait_for(lock, d, [this] { return m_Stopping; });
    }

    void Stop() {
        {
            std::lock_guard lock(m_Mutex);
            m_Stopping = true;
        }
        m_StopWait.notify_all();
        m_Http.stop();
        if (m_Thread.joinable()) m_Thread.join();
    }
    ~LocalHttpServer() { Stop(); }

private:
    httplib::Server m_Http;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_StopWait;
    bool m_Stopping = false;
};
