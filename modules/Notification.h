#pragma once
// Local notifications: whenever the game goes to the background or quits, every pending
// reminder is cancelled and a fresh set is scheduled from the "NotificationData" asset.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "modules/FieldTable.h"

namespace _TarnModules {

enum class NotificationTimeType { Second = 0, Hour = 1, Day = 2 };
template <>
struct EnumNames<NotificationTimeType> {
    static constexpr const char* names[] = {"Second", "Hour", "Day"};
};

struct NotificationInfo {
    std::string message;  // empty: a random message of listMgs
    float time = 0;
    NotificationTimeType timeType = NotificationTimeType::Second;
};

struct NotificationData {
    std::vector<std::string> listMgs;
    std::vector<NotificationInfo> listInfo;

    // A uniformly chosen message; nothing when the list is empty.
    std::optional<std::string> RandomMessage() const;
    std::optional<std::string> GetMessage(int id) const;
    std::chrono::seconds GetTimeSpan(int id) const;

    // The asset "NotificationData": NotificationData.json in configDir when given, else in the
    // resource folders; nothing when it is missing or unreadable.
    static std::shared_ptr<NotificationData> Load(const std::filesystem::path& configDir = {});
};

template <>
struct FieldTable<NotificationInfo> {
    static const std::vector<Field<NotificationInfo>>& Get();
};
template <>
struct FieldTable<NotificationData> {
    static const std::vector<Field<NotificationData>>& Get();
};

// The backend; this base only logs.
class BaseNotification {
public:
    static constexpr const char* NOTIFICATION_CHANNEL_ID = "notification_channel";
    virtual ~BaseNotification() = default;

    virtual void Init();
    virtual void CancelAllNotification();
    virtual void ScheduleNotification(const std::string& title, const std::string& message,
                                      std::chrono::seconds timeSpan);
    virtual void RequestAuthorization();

    int CheatCodeShowNotificationTime() const { return m_CheatCodeShowNotificationTime; }
    std::string GameName() const;

protected:
    int m_CheatCodeShowNotificationTime = 0;
};

// The desktop backend: pending notifications are kept in a file of the data folder; they are
// shown through `show` when their time comes while the game runs (Deliver, called every frame),
// and at the next start when it passed while the game was closed.
class FileNotification : public BaseNotification {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Show = std::function<void(const std::string& title, const std::string& message)>;

    explicit FileNotification(std::filesystem::path file, Show show = {}, Clock now = {});
    void CancelAllNotification() override;
    void ScheduleNotification(const std::string& title, const std::string& message,
                              std::chrono::seconds timeSpan) override;
    void RequestAuthorization() override {}
    // Shows and drops the pending notifications that are due, at most kShownPerCall of them (the
    // rest on the next calls). Called every frame: with nothing due it only compares one time.
    int Deliver();
    std::size_t pending() const { return m_Pending.size(); }

    // The game keeps a handful pending; a file holding more was not written by it. Beyond these
    // the file is dropped (the next pause or quit schedules the set again) or cut to the earliest.
    static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;
    static constexpr std::size_t kMaxPending = 256;
    static constexpr int kShownPerCall = 8;
    static constexpr std::int64_t kLatestDue = 253402300799;  // the last second of the year 9999

    // libnotify where the build has it; otherwise a log line.
    static Show DesktopShow();

private:
    struct Pending {
        std::string title, message;
        std::int64_t due;  // seconds since the epoch
    };
    void Save() const;
    void Load();
    std::filesystem::path m_File;
    Show m_Show;
    Clock m_Now;
    std::deque<Pending> m_Pending;  // by due time, earliest first
};

class NotificationBehaviour : public engine::Component {
public:
    // Scene setting: the folder of the configuration assets (empty: the resource folders).
    std::filesystem::path configDir;
    // Lazily made: the asset, and the backend (BaseNotification unless one was set).
    std::shared_ptr<NotificationData> Data();
    BaseNotification& Notification();
    void SetData(std::shared_ptr<NotificationData> data) { m_Data = std::move(data); m_DataLoaded = true; }
    void SetBackend(std::shared_ptr<BaseNotification> backend) { m_Backend = std::move(backend); }

    void Init();
    void RegisterNotification();
    // The engine's pause (true) / resume (false) and quit.
    void OnApplicationPause(bool isPause);
    void OnApplicationQuit();

    void Update() override;

private:
    std::shared_ptr<NotificationData> m_Data;
    bool m_DataLoaded = false;
    std::shared_ptr<BaseNotification> m_Backend;
};

}  // namespace _TarnModules
