#pragma once
// Diagnostics and support: a bounded capture of recent log records, the diagnostics log file,
// the advertising-id source, the tracking-authorisation form, the in-app review service and the
// support mail.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Json.h"

namespace Tarn {

struct Logs {
    std::string condition;
    std::string stackTrace;
    int type = 3;  // 0 error, 1 assert, 2 warning, 3 log, 4 exception
    std::string dateTime;
};
TARN_JSON_FIELDS(Logs, condition, stackTrace, type, dateTime)

// The recent log records of the run: a ring, the oldest dropped past the cap.
class SaveLog {
public:
    static constexpr std::size_t kDefaultCap = 2000;
    static void AddLog(Logs log);
    static std::vector<Logs> GetLog();
    static void Clear();
    static void SetCap(std::size_t cap);
    static std::size_t dropped();
    // Listens to the engine log once; later calls do nothing.
    static void Install();
};

// The diagnostics file: "IDFA:" id, blank line, "Log:", the records as JSON, blank line,
// "PlayerData:", then "2" + the enciphered player record.
std::string BuildLogFileText(const std::string& idfa, const std::vector<Logs>& logs, const std::string& playerJson);
std::string EncipherPlayerData(const std::string& playerJson);

// Fields of the tracking-authorisation form, in order.
std::vector<std::pair<std::string, std::string>> BuildATTForm(const std::string& eventName);

// The platform's advertising-id query; answers once.
class IAdvertisingIdSource {
public:
    virtual ~IAdvertisingIdSource() = default;
    virtual void Request(std::function<void(std::string id, bool trackingEnabled, std::string error)> done) = 0;
};
// Answers at the next frame with the configured id (empty: "not available").
class SimulatedAdvertisingId : public IAdvertisingIdSource {
public:
    explicit SimulatedAdvertisingId(std::string id) : m_Id(std::move(id)) {}
    void Request(std::function<void(std::string, bool, std::string)> done) override;

private:
    std::string m_Id;
};

// The platform's in-app review: request a flow, then launch it; each step ends with an error
// code name, empty for success.
class IReviewService {
public:
    virtual ~IReviewService() = default;
    virtual void RequestReviewFlow(std::function<void(std::string error)> done) = 0;
    virtual void LaunchReviewFlow(std::function<void(std::string error)> done) = 0;
};
// mode: "ok", "request-error", "launch-error".
class SimulatedReviewService : public IReviewService {
public:
    explicit SimulatedReviewService(std::string mode) : m_Mode(std::move(mode)) {}
    void RequestReviewFlow(std::function<void(std::string)> done) override;
    void LaunchReviewFlow(std::function<void(std::string)> done) override;
    int requests = 0, launches = 0;

private:
    std::string m_Mode;
};

struct SupportMail {
    std::string to, subject, body, title;
    std::filesystem::path attachment;
};
// A MIME message (text body, the attachment in Base64) as an .eml file.
std::string BuildEml(const SupportMail& mail, const std::string& attachmentText, const std::string& date);
std::filesystem::path WriteEml(const std::filesystem::path& outbox, const SupportMail& mail);

}  // namespace Tarn
