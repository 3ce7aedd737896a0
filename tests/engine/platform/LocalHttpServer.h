/*
 * Answers HTTP requests from a table of handlers keyed by method and path, on a loopback port that
 * the system picks. On fills the table, Start launches the accept thread, which gives each
 * connection its own thread running Serve, and Stop joins them all. Serve reads the table without
 * a lock, so routes have to be registered before Start. The list of connection threads is shared
 * by the accept thread and Stop under m_Mutex. Handlers run on those threads, possibly several at
 * once, so state they share needs its own protection.
 */
#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 for client tests: one thread per connection, one request
// per connection. (The packaged cpp-httplib ships a shared library that this test binary does
// not link, so the tests carry their own.)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

    // The key is the exact text "GET /time"; a query string would be part of the path and has to
    // match too. Registering the same pair again replaces the handler.
    void On(const std::string& method, const std::string& path, Handler h) { m_Routes[method + " " + path] = std::move(h); }

    int Start() {
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, so parallel test runs do not collide;
        // getsockname below reads back the chosen one.
        addr.sin_port = 0;
        if (::bind(m_Listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_Listen, 16) != 0) return 0;
        socklen_t len = sizeof addr;
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_Accept = std::thread([this, listenFd = m_Listen] { AcceptLoop(listenFd); });
        return ntohs(addr.sin_port);
    }

    void Stop() {
        if (m_Listen < 0) return;
        // The flag is set before shutdown wakes the blocked accept, so the loop ends either way.
        // The descriptor is closed only after the join, so its number cannot be reused while the
        // accept thread may still call accept on it.
        m_Stopping = true;
        ::shutdown(m_Listen, SHUT_RDWR);
        if (m_Accept.joinable()) m_Accept.join();
        ::close(m_Listen);
        m_Listen = -1;
        std::lock_guard lock(m_Mutex);
        // No thread can be added any more, as the accept thread is gone. Each join waits for its
        // handler to finish, so a sleeping handler delays Stop.
        for (auto& t : m_Connections) t.join();
        m_Connections.clear();
    }
    ~LocalHttpServer() { Stop(); }

private:
    void AcceptLoop(int listenFd) {
        while (!m_Stopping) {
            int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0) break;
            std::lock_guard lock(m_Mutex);
            m_Connections.emplace_back([this, fd] { Serve(fd); });
        }
    }

    void Serve(int fd) {
        std::string data;
        char buf[4096];
        std::size_t headerEnd;
        // One recv may bring only part of the headers, or the headers and some of the body, so
        // data grows until the blank line shows up.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return (void)::close(fd);
            data.append(buf, static_cast<std::size_t>(n));
        }
        LocalRequest req;
        std::size_t lineEnd = data.find("\r\n");
        std::string first = data.substr(0, lineEnd);
        req.method = first.substr(0, first.find(' '));
        // For "GET /time HTTP/1.1" the method takes 3 characters and the last space is at 9, so
        // the path starts at 4 and is 9 - 3 - 1 = 5 long: "/time".
        req.path = first.substr(req.method.size() + 1, first.rfind(' ') - req.method.size() - 1);
        // headerEnd points at the line break that ends the last header, so the find below always
        // succeeds and p then passes headerEnd.
        for (std::size_t p = lineEnd + 2; p < headerEnd;) {
            std::size_t e = data.find("\r\n", p);
            std::string line = data.substr(p, e - p);
            std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.erase(0, 1);
            req.headers[name] = value;
            p = e + 2;
        }
        std::size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
        // Body bytes that arrived together with the headers are kept; the loop fetches only the
        // rest.
        req.body = data.substr(headerEnd + 4);
        while (req.body.size() < length) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            req.body.append(buf, static_cast<std::size_t>(n));
        }
        LocalResponse res{404, "", "text/plain"};
        if (auto it = m_Routes.find(req.method + " " + req.path); it != m_Routes.end()) res = it->second(req);
        std::string out = "HTTP/1.1 " + std::to_string(res.status) + " X\r\nContent-Type: " + res.contentType +
                          "\r\nContent-Length: " + std::to_string(res.body.size()) + "\r\nConnection: close\r\n\r\n" + res.body;
        ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
        ::close(fd);
    }

    std::map<std::string, Handler> m_Routes;
    int m_Listen = -1;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Accept;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Connections;
};
