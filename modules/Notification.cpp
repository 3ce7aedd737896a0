/*
 * Turns the notification asset into scheduled reminders and, with the file backend, shows them
 * when due. On pause or quit the component loads the asset once, cancels what the backend holds
 * and schedules the set afresh. The file backend keeps its entries sorted by due time and writes
 * them back after each change, so they outlast the process; Update polls it for due ones. The base
 * backend logs its calls and also holds the delay typed into the console for a test notification.
 */
#include "modules/Notification.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <sstream>

#include "engine/core/Checked.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/Json.h"
#include "engine/platform/Resources.h"
#include "framework/Helpers.h"
#include "modules/CheatCode.h"
#include "modules/ModuleController.h"

#ifdef TARN_HAVE_LIBNOTIFY
#include <libnotify/notify.h>
#endif

namespace _TarnModules {

const std::vector<Field<NotificationInfo>>& FieldTable<NotificationInfo>::Get() {
    static const std::vector<Field<NotificationInfo>> t = {
        MakeField("message", &NotificationInfo::message),
        MakeField("time", &NotificationInfo::time),
        MakeField("timeType", &NotificationInfo::timeType),
    };
    return t;
}

const std::vector<Field<NotificationData>>& FieldTable<NotificationData>::Get() {
    static const std::vector<Field<NotificationData>> t = [] {
        std::vector<Field<NotificationData>> f = {MakeField("listMgs", &NotificationData::listMgs)};
        // The record list is kept in its records' own JSON form.
        Field<NotificationData> info;
        // Filled by hand for text and JSON; parse, setCell and flip stay empty, so this field must
        // not be edited as text or filled from cells.
        info.name = "listInfo";
        info.kind = info.elementKind = FieldKind::List;
        info.text = [](const NotificationData&) { return std::string(); };
        info.toJson = [](const NotificationData& d, engine::Json& j) {
            engine::Json a = engine::Json::array();
            for (const auto& i : d.listInfo) a.push_back(ToJson(i));
            j["listInfo"] = a;
        };
        info.fromJson = [](NotificationData& d, const engine::Json& j) {
            auto it = j.find("listInfo");
            if (it == j.end()) return;
            // The stored list replaces the current one, while an absent key above leaves it
            // untouched. Each new record starts from its defaults, so keys missing in an entry
            // keep them.
            d.listInfo.clear();
            for (const auto& e : *it) FromJson(e, d.listInfo.emplace_back());
        };
        f.push_back(std::move(info));
        return f;
    }();
    return t;
}

std::optional<std::string> NotificationData::RandomMessage() const {
    if (listMgs.empty()) return std::nullopt;
    return Tarn::RandomUtils::Sample(listMgs);
}

// The record's own text wins, and an empty one falls back to a random message. The result is empty
// when listMgs has nothing either. An id outside listInfo throws std::out_of_range.
std::optional<std::string> NotificationData::GetMessage(int id) const {
    const std::string& m = listInfo.at(static_cast<std::size_t>(id)).message;
    if (m.empty()) return RandomMessage();
    return m;
}

std::chrono::seconds NotificationData::GetTimeSpan(int id) const {
    const NotificationInfo& i = listInfo.at(static_cast<std::size_t>(id));
    // Whatever is neither Second nor Hour counts as days. The product is formed in double, so
    // fractions survive: 1.5 hours gives 5400 seconds.
    double unit = i.timeType == NotificationTimeType::Second ? 1 : i.timeType == NotificationTimeType::Hour ? 3600 : 86400;
    // From the asset: up to ten years ahead; a negative time means now.
    constexpr std::int64_t kTenYears = std::int64_t{3650} * 86400;
    return std::chrono::seconds(engine::CheckedInt<std::int64_t>(static_cast<double>(i.time) * unit, 0, kTenYears, 0,
                                                                 "NotificationData time"));
}

std::shared_ptr<NotificationData> NotificationData::Load(const std::filesystem::path& configDir) {
    std::optional<std::filesystem::path> path;
    if (!configDir.empty()) {
        // With a folder given there is no fallback to the resource folders: a missing file there
        // means no data. The error_code overload keeps a failed lookup from throwing.
        if (std::error_code ec; std::filesystem::exists(configDir / "NotificationData.json", ec))
            path = configDir / "NotificationData.json";
    } else {
        path = engine::Resources::Find("NotificationData", {".json"});
    }
    if (!path) return nullptr;
    // Bad JSON or a member of the wrong type ends as null, like a missing file, so callers have
    // one case to handle.
    try {
        std::ifstream in(*path);
        auto data = std::make_shared<NotificationData>();
        FromJson(engine::Json::parse(in), *data);
        return data;
    } catch (const std::exception& e) {
        engine::Log::Error("NotificationData: " + std::string(e.what()));
        return nullptr;
    }
}

std::string BaseNotification::GameName() const { return engine::Application::productName(); }

void BaseNotification::Init() {
    engine::Log::Warning("Notification: Init");
    // The console pointer is set in ModuleController::Awake, so Init has to run after it for the
    // entry to appear. The entry itself schedules nothing; it stores the seconds that the next
    // RegisterNotification reads.
    if (!ModuleController::cheatCode) return;
    ModuleController::cheatCode->AddCheatCodeButtonWithInput("Send Test Notification", [this](CheatCodeParam& p) {
        m_CheatCodeShowNotificationTime = field_detail::ParseNumber<int>(p.inputParams.at(0).value);
    }, {InputParam{"Second", "10"}});
}
void BaseNotification::CancelAllNotification() { engine::Log::Warning("Notification: CancelAllNotification"); }
void BaseNotification::ScheduleNotification(const std::string&, const std::string&, std::chrono::seconds) {
    engine::Log::Warning("Notification: ScheduleNotification");
}
void BaseNotification::RequestAuthorization() { engine::Log::Warning("Notification: RequestAuthorization"); }

// ---- desktop backend

FileNotification::FileNotification(std::filesystem::path file, Show show, Clock now)
    : m_File(std::move(file)), m_Show(show ? std::move(show) : DesktopShow()),
      m_Now(now ? std::move(now) : [] { return std::chrono::system_clock::now(); }) {
    Load();
}

// Entries are gathered in a local list and moved into m_Pending at the very end, so a file that
// fails midway leaves nothing half loaded.
void FileNotification::Load() {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(m_File, ec);
    // A file that does not exist yet, as on a first start, ends here without a warning.
    if (ec) return;
    // Checked before parsing, so an oversized file is not read into memory.
    if (bytes > kMaxFileBytes) {
        engine::Log::Warning("Pending notifications file " + m_File.string() + " holds " + std::to_string(bytes) +
                             " bytes, more than the game writes; dropped");
        return;
    }
    std::ifstream in(m_File);
    if (!in) return;
    std::vector<Pending> read;
    try {
        const engine::Json list = engine::Json::parse(in);
        if (!list.is_array()) throw std::runtime_error("not a list");
        for (const auto& e : list) {
            if (!e.is_object()) continue;
            // A missing or non-string member reads as empty text instead of throwing, which would
            // drop the whole list.
            auto text = [&e](const char* key) {
                auto it = e.find(key);
                return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            read.push_back({text("title"), text("message"),
                            engine::CheckedMember<std::int64_t>(e, "due", 0, kLatestDue, 0, "notification due")});
        }
    } catch (const std::exception& e) {
        engine::Log::Warning("Pending notifications unreadable, dropped: " + std::string(e.what()));
        return;
    }
    // Sorting has to come before the cut, so that the resize drops the latest entries, and Deliver
    // relies on the order. Equal times keep their order in the file.
    std::stable_sort(read.begin(), read.end(), [](const Pending& a, const Pending& b) { return a.due < b.due; });
    if (read.size() > kMaxPending) {
        engine::Log::Warning("Pending notifications: " + std::to_string(read.size()) + " in the file, kept the " +
                             std::to_string(kMaxPending) + " earliest");
        read.resize(kMaxPending);
    }
    m_Pending.assign(std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

void FileNotification::Save() const {
    engine::Json a = engine::Json::array();
    for (const auto& p : m_Pending) a.push_back({{"title", p.title}, {"message", p.message}, {"due", p.due}});
    std::error_code ec;
    std::filesystem::create_directories(m_File.parent_path(), ec);
    std::ofstream(m_File) << a.dump();
}

void FileNotification::CancelAllNotification() {
    // Saved at once, or the cancelled entries would come back at the next start.
    m_Pending.clear();
    Save();
}

void FileNotification::ScheduleNotification(const std::string& title, const std::string& message,
                                            std::chrono::seconds timeSpan) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(m_Now().time_since_epoch()).count();
    // A negative span counts as zero, and the span is capped to the room left before kLatestDue,
    // so the sum cannot overflow. At now 1000, a span of 90 gives 1090 and one of -5 gives 1000.
    const std::int64_t due = now + std::min(std::max<std::int64_t>(timeSpan.count(), 0), std::max<std::int64_t>(kLatestDue - now, 0));
    // After the ones due at the same time, so equal times keep the order they were scheduled in.
    auto at = std::upper_bound(m_Pending.begin(), m_Pending.end(), due,
                               [](std::int64_t d, const Pending& p) { return d < p.due; });
    m_Pending.insert(at, {title, message, due});
    // The entry with the latest time goes, which can be the one just inserted.
    if (m_Pending.size() > kMaxPending) m_Pending.pop_back();
    Save();
}

int FileNotification::Deliver() {
    if (m_Pending.empty()) return 0;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(m_Now().time_since_epoch()).count();
    int shown = 0;
    // Looking at the front is enough because the queue is sorted. With 20 entries due, three calls
    // show 8, 8 and 4.
    while (!m_Pending.empty() && m_Pending.front().due <= now && shown < kShownPerCall) {
        Pending p = std::move(m_Pending.front());
        // Taken out before m_Show runs, so a callback that schedules or cancels finds the queue in
        // order and p stays valid.
        m_Pending.pop_front();
        m_Show(p.title, p.message);
        ++shown;
    }
    // One write covers all entries shown in this call, and a frame that showed none leaves the
    // file alone.
    if (shown) Save();
    return shown;
}

FileNotification::Show FileNotification::DesktopShow() {
#ifdef TARN_HAVE_LIBNOTIFY
    return [](const std::string& title, const std::string& message) {
        // The library is initialised on first use; after a failure the next notification tries
        // again.
        if (!notify_is_initted() && !notify_init(engine::Application::productName().c_str())) {
            engine::Log::Warning("Notification: no desktop notification service; " + title + ": " + message);
            return;
        }
        NotifyNotification* n = notify_notification_new(title.c_str(), message.c_str(), nullptr);
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            engine::Log::Warning("Notification: not shown: " + std::string(error ? error->message : "unknown"));
            if (error) g_error_free(error);
        }
        // Gives up the reference obtained from notify_notification_new, whether or not showing
        // worked.
        g_object_unref(G_OBJECT(n));
    };
#else
    return [](const std::string& title, const std::string& message) {
        engine::Log::Info("Notification: " + title + ": " + message);
    };
#endif
}

// ---- the component

std::shared_ptr<NotificationData> NotificationBehaviour::Data() {
    // A separate flag, since null is also a valid outcome: a missing asset is not looked up again
    // on each call.
    if (!m_DataLoaded) {
        m_Data = NotificationData::Load(configDir);
        m_DataLoaded = true;
    }
    return m_Data;
}

BaseNotification& NotificationBehaviour::Notification() {
    if (!m_Backend) m_Backend = std::make_shared<BaseNotification>();
    return *m_Backend;
}

void NotificationBehaviour::Init() { Notification().Init(); }

// Cancelling first keeps repeated calls, such as a pause followed by a quit, from piling up
// duplicates. Without data it returns before that, so entries already pending stay.
void NotificationBehaviour::RegisterNotification() {
    auto data = Data();
    if (!data) return;
    BaseNotification& backend = Notification();
    backend.CancelAllNotification();
    std::string title = backend.GameName();
    // The delay is not reset here, so the test notification is scheduled again on later calls
    // until the console sets it to 0.
    if (int s = backend.CheatCodeShowNotificationTime(); s != 0) {
        if (auto m = data->RandomMessage()) backend.ScheduleNotification(title, *m, std::chrono::seconds(s));
        else engine::Log::Warning("Notification: no message for the test notification (listMgs is empty), skipped");
    }
    for (int i = 0; i < static_cast<int>(data->listInfo.size()); ++i) {
        if (auto m = data->GetMessage(i)) backend.ScheduleNotification(title, *m, data->GetTimeSpan(i));
        else engine::Log::Warning("Notification: no message for notification " + std::to_string(i) +
                                  " (listMgs is empty), skipped");
    }
}

void NotificationBehaviour::OnApplicationPause(bool isPause) {
    if (isPause) RegisterNotification();
}

void NotificationBehaviour::OnApplicationQuit() { RegisterNotification(); }

void NotificationBehaviour::Update() {
    // Reads m_Backend directly, so polling does not create the default backend. The cast gives
    // null for an unset backend or another type, and then nothing happens.
    if (auto* file = dynamic_cast<FileNotification*>(m_Backend.get())) file->Deliver();
}

}  // namespace _TarnModules
