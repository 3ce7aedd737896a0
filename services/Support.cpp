/*
 * Collects diagnostics and builds what support needs from them. Once SaveLog::Install has run,
 * engine log records flow into one process-wide ring guarded by a mutex, and GetLog hands out
 * copies that BuildLogFileText turns into the diagnostics text. WriteEml reads an attachment from
 * disk and passes it to BuildEml, which assembles the message. The simulated platform services
 * answer through the main-thread queue, so their callbacks run after the request has returned.
 */
#include "services/Support.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/Crypto.h"
#include "engine/platform/Device.h"
#include "framework/SecurityPrefsStore.h"

namespace Tarn {

namespace {
// Every field is read and changed under mutex. dropped counts the records pushed out since the
// last Clear.
struct Ring {
    std::mutex mutex;
    std::deque<Logs> logs;
    std::size_t cap = SaveLog::kDefaultCap;
    std::size_t dropped = 0;
};
Ring& TheRing() {
    // Built on first use, with initialisation the language makes thread-safe, so logging may start
    // early and from several threads.
    static Ring r;
    return r;
}
std::string LocalDateTimeText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the local tm, so threads logging at the same moment do not share a buffer.
    localtime_r(&t, &tm);
    char b[64];
    std::strftime(b, sizeof b, "%m/%d/%Y %H:%M:%S", &tm);
    return b;
}
}  // namespace

void SaveLog::AddLog(Logs log) {
    Ring& r = TheRing();
    std::lock_guard lock(r.mutex);
    r.logs.push_back(std::move(log));
    // At the default cap, record 2001 pushes out the first one and dropped becomes 1.
    while (r.logs.size() > r.cap) {
        r.logs.pop_front();
        ++r.dropped;
    }
}

std::vector<Logs> SaveLog::GetLog() {
    Ring& r = TheRing();
    std::lock_guard lock(r.mutex);
    // A copy, oldest first, made under the lock; later logging does not change what the caller
    // holds.
    return {r.logs.begin(), r.logs.end()};
}

void SaveLog::Clear() {
    Ring& r = TheRing();
    std::lock_guard lock(r.mutex);
    r.logs.clear();
    r.dropped = 0;
}

void SaveLog::SetCap(std::size_t cap) {
    Ring& r = TheRing();
    std::lock_guard lock(r.mutex);
    // A cap of 0 becomes 1, so the newest record is kept. Lowering the cap trims at once: 5
    // records with a cap of 2 leave the last 2 and add 3 to dropped.
    r.cap = cap == 0 ? 1 : cap;
    while (r.logs.size() > r.cap) {
        r.logs.pop_front();
        ++r.dropped;
    }
}

std::size_t SaveLog::dropped() {
    Ring& r = TheRing();
    std::lock_guard lock(r.mutex);
    return r.dropped;
}

void SaveLog::Install() {
    static std::atomic<bool> installed{false};
    // exchange returns the old value in one atomic step, so of two threads calling together just
    // one adds the listener and no record is stored twice.
    if (installed.exchange(true)) return;
    engine::Log::AddListener([](const std::string& message, const std::string& trace, engine::LogType type) {
        AddLog({message, trace, static_cast<int>(type), LocalDateTimeText()});
    });
}

// The leading "2" is outside the cipher, so a reader has to take it off before deciphering.
std::string EncipherPlayerData(const std::string& playerJson) { return "2" + SecurityPrefsStore::Encrypt(playerJson); }

std::string BuildLogFileText(const std::string& idfa, const std::vector<Logs>& logs, const std::string& playerJson) {
    // Starts as an array, so a run without records writes [] and not null.
    engine::Json list = engine::Json::array();
    for (const auto& l : logs) list.push_back(l);
    std::string out = "IDFA:" + idfa;
    out += "\n\nLog:\n";
    out += list.dump();
    out += "\n\nPlayerData:\n";
    out += EncipherPlayerData(playerJson);
    return out;
}

std::vector<std::pair<std::string, std::string>> BuildATTForm(const std::string& eventName) {
    engine::Device& d = engine::Device::Current();
    return {
        {"data[bundleId]", engine::Application::identifier()},
        {"data[eventName]", eventName},
        {"data[deviceModel]", d.model()},
        {"data[deviceVersion]", d.operatingSystem()},
        {"data[appVersion]", engine::Application::version()},
    };
}

void SimulatedAdvertisingId::Request(std::function<void(std::string, bool, std::string)> done) {
    // Copied so the queued answer does not depend on this object still existing.
    std::string id = m_Id;
    engine::MainThreadDispatcher::Main().Enqueue([id, done] {
        if (id.empty()) done("", false, "advertising id not available");
        else done(id, true, "");
    });
}

void SimulatedReviewService::RequestReviewFlow(std::function<void(std::string)> done) {
    ++requests;
    // Each mode fails only its own step: with "launch-error" this request succeeds and
    // LaunchReviewFlow answers "LaunchFailed".
    std::string err = m_Mode == "request-error" ? "NoReviewInfo" : "";
    engine::MainThreadDispatcher::Main().Enqueue([done, err] { done(err); });
}

void SimulatedReviewService::LaunchReviewFlow(std::function<void(std::string)> done) {
    ++launches;
    std::string err = m_Mode == "launch-error" ? "LaunchFailed" : "";
    engine::MainThreadDispatcher::Main().Enqueue([done, err] { done(err); });
}

std::string BuildEml(const SupportMail& mail, const std::string& attachmentText, const std::string& date) {
    // Fixed, so the body must not contain a line that starts with it after two dashes. The Base64
    // part cannot, as its alphabet has no dash.
    const std::string boundary = "tarn-support-boundary";
    std::string name = mail.attachment.filename().string();
    std::string b64 = engine::Crypto::Base64Encode(engine::Crypto::AsBytes(attachmentText));
    std::string wrapped;
    // MIME limits encoded lines to 76 characters: 100 characters become lines of 76 and 24. The
    // last line also ends in CRLF, which puts the closing boundary on a line of its own.
    for (std::size_t i = 0; i < b64.size(); i += 76) wrapped += b64.substr(i, 76) + "\r\n";
    std::string body = mail.body;
    std::string crlfBody;
    for (char c : body) {
        // Mail lines end in CRLF. The body is expected with bare \n, since a \r is copied as it
        // stands.
        if (c == '\n') crlfBody += "\r\n";
        else crlfBody += c;
    }
    std::ostringstream s;
    s << "To: " << mail.to << "\r\n"
      << "Subject: " << mail.subject << "\r\n"
      << "Date: " << date << "\r\n"
      << "X-Composer-Title: " << mail.title << "\r\n"
      << "X-Unsent: 1\r\n"
      << "MIME-Version: 1.0\r\n"
      << "Content-Type: multipart/mixed; boundary=\"" << boundary << "\"\r\n\r\n"
      << "--" << boundary << "\r\n"
      << "Content-Type: text/plain; charset=utf-8\r\n"
      << "Content-Transfer-Encoding: 8bit\r\n\r\n"
      << crlfBody << "\r\n"
      << "--" << boundary << "\r\n"
      << "Content-Type: text/plain; charset=utf-8; name=\"" << name << "\"\r\n"
      << "Content-Disposition: attachment; filename=\"" << name << "\"\r\n"
      << "Content-Transfer-Encoding: base64\r\n\r\n"
      << wrapped << "--" << boundary << "--\r\n";
    return s.str();
}

std::filesystem::path WriteEml(const std::filesystem::path& outbox, const SupportMail& mail) {
    std::error_code ec;
    // With ec given, a failure here does not throw.
    std::filesystem::create_directories(outbox, ec);
    std::string attachment;
    {
        // A file that cannot be opened gives an empty attachment, and the mail is still written.
        std::ifstream in(mail.attachment, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        attachment = ss.str();
    }
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    // UTC, to match the fixed +0000 in the date header.
    gmtime_r(&t, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count() % 1000;
    // The milliseconds tell apart mails from the same second. They are not padded: 7 ms ends the
    // name in "-7.eml".
    std::filesystem::path file = outbox / ("support-" + std::string(stamp) + "-" + std::to_string(ms) + ".eml");
    // Binary mode keeps the CRLF line ends exactly as BuildEml wrote them.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << BuildEml(mail, attachment, date);
    return file;
}

}  // namespace Tarn
