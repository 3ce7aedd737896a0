/*
 * Turns an asset of messages and delays into scheduled notifications and, for the desktop, stores
 * and shows them. On pause or quit the component reads the asset, cancels what the backend holds
 * and schedules a fresh set. The file backend writes its list to disk on each change and reloads
 * it in its constructor, so entries outlast the process. Update polls that backend once per call,
 * and whatever has come due is shown and removed.
 */
#include "modules/Notification.h"

#include <fstream>
#include <sstream>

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
        info.name = "listInfo";
        info.kind = info.elementKind = FieldKind::List;
        // The list has no plain text form; its content travels through the two JSON functions
        // below.
        info.text = [](const NotificationData&) { return std::string(); };
        info.toJson = [](const NotificationData& d, engine::Json& j) {
            engine::Json a = engine::Json::array();
            for (const auto& i : d.listInfo) a.push_back(ToJson(i));
            j["listInfo"] = a;
        };
        info.fromJson = [](NotificationData& d, const engine::Json& j) {
            auto it = j.find("listInfo");
            // A missing key keeps the list as it was, while a key that is present replaces it,
            // even with an empty array.
            if (it == j.end()) return;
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

std::optional<std::string> NotificationData::GetMessage(int id) const {
    // at() throws std::out_of_range for a bad id. A negative id becomes a huge index through the
    // cast, so it throws too.
    const std::string& m = listInfo.at(static_cast<std::size_t>(id)).message;
    if (m.empty()) return RandomMessage();
    return m;
}

std::chrono::seconds NotificationData::GetTimeSpan(int id) const {
    const NotificationInfo& i = listInfo.at(static_cast<std::size_t>(id));
    // A value that is neither Second nor Hour counts as days. The product is cut to whole seconds:
    // 1.5 hours gives 5400, 0.5 seconds gives 0.
    double unit = i.timeType == NotificationTimeType::Second ? 1 : i.timeType == NotificationTimeType::Hour ? 3600 : 86400;
    return std::chrono::seconds(static_cast<std::int64_t>(i.time * unit));
}

std::shared_ptr<NotificationData> NotificationData::Load(const std::filesystem::path& configDir) {
    std::optional<std::filesystem::path> path;
    // A given folder is final: when it holds no NotificationData.json the result is null, without
    // a fallback to the resource folders.
    if (!configDir.empty()) {
        // With the error code overload a file system error reads as an absent file instead of
        // throwing.
        if (std::error_code ec; std::filesystem::exists(configDir / "NotificationData.json", ec))
            path = configDir / "NotificationData.json";
    } else {
        path = engine::Resources::Find("NotificationData", {".json"});
    }
    if (!path) return nullptr;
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
    if (!ModuleController::cheatCode) return;
    // The button just stores the delay in this backend. The test notification itself is scheduled
    // by the next RegisterNotification, which reads the value back, so entering 10 shows nothing
    // until the game is paused or quits.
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
    std::ifstream in(m_File);
    // A file that cannot be opened, as on a first start, means an empty list and is not logged.
    if (!in) return;
    try {
        for (const auto& e : engine::Json::parse(in))
            m_Pending.push_back({e.value("title", ""), e.value("message", ""), e.value("due", std::int64_t{0})});
    } catch (const std::exception& e) {
        engine::Log::Warning("Pending notifications unreadable, dropped: " + std::string(e.what()));
        // Entries read before the failure go as well, so the list is loaded whole or not at all.
        m_Pending.clear();
    }
}

void FileNotification::Save() const {
    engine::Json a = engine::Json::array();
    for (const auto& p : m_Pending) a.push_back({{"title", p.title}, {"message", p.message}, {"due", p.due}});
    std::error_code ec;
    // Opening an output stream does not create folders, so the parent has to exist first. The file
    // is then rewritten with the full list.
    std::filesystem::create_directories(m_File.parent_path(), ec);
    std::ofstream(m_File) << a.dump();
}

void FileNotification::CancelAllNotification() {
    m_Pending.clear();
    Save();
}

void FileNotification::ScheduleNotification(const std::string& title, const std::string& message,
                                            std::chrono::seconds timeSpan) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(m_Now().time_since_epoch()).count();
    // The due time is absolute, so it still holds after a restart: scheduled at 1000 with a span
    // of 60, the entry is due at 1060 whether or not the game runs in between.
    m_Pending.push_back({title, message, now + timeSpan.count()});
    Save();
}

int FileNotification::Deliver() {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(m_Now().time_since_epoch()).count();
    int shown = 0;
    std::vector<Pending> keep;
    for (auto& p : m_Pending) {
        // An entry due exactly now is shown, and so is one long overdue from an earlier run. The
        // show function must not schedule or cancel on this object, because the loop is still
        // walking m_Pending.
        if (p.due <= now) {
            m_Show(p.title, p.message);
            ++shown;
        } else keep.push_back(std::move(p));
    }
    m_Pending = std::move(keep);
    // Deliver runs on each Update, so the file is written only when the list has really changed.
    if (shown) Save();
    return shown;
}

FileNotification::Show FileNotification::DesktopShow() {
#ifdef TARN_HAVE_LIBNOTIFY
    return [](const std::string& title, const std::string& message) {
        // The library is initialised by the first notification shown; later calls find it ready.
        // When that fails the text still reaches the log.
        if (!notify_is_initted() && !notify_init(engine::Application::productName().c_str())) {
            engine::Log::Warning("Notification: no desktop notification service; " + title + ": " + message);
            return;
        }
        NotifyNotification* n = notify_notification_new(title.c_str(), message.c_str(), nullptr);
        GError* error = nullptr;
        if (!notify_notification_show(n, &error)) {
            engine::Log::Warning("Notification: not shown: " + std::string(error ? error->message : "unknown"));
            // On failure libnotify may hand over an error object, which the caller owns and must
            // free.
            if (error) g_error_free(error);
        }
        // Drops the reference obtained from notify_notification_new, whether or not showing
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
    // The flag is kept apart from the pointer so that a failed load is remembered as null and not
    // tried again on each pause. SetData raises it too, which keeps the asset from being read over
    // the given data.
    if (!m_DataLoaded) {
        m_Data = NotificationData::Load(configDir);
        m_DataLoaded = true;
    }
    return m_Data;
}

BaseNotification& NotificationBehaviour::Notification() {
    // The fallback is created on first use, so a real backend should be set before Init. Init puts
    // the test button on the backend of that moment, and a later one would not see the delay
    // entered there.
    if (!m_Backend) m_Backend = std::make_shared<BaseNotification>();
    return *m_Backend;
}

void NotificationBehaviour::Init() { Notification().Init(); }

void NotificationBehaviour::RegisterNotification() {
    auto data = Data();
    // Returning before the cancel leaves earlier notifications pending when there is no asset.
    if (!data) return;
    BaseNotification& backend = Notification();
    // Cancelling first makes repeated calls harmless: a pause followed by a quit would otherwise
    // schedule each notification twice.
    backend.CancelAllNotification();
    std::string title = backend.GameName();
    // Zero means no test was requested. The value is not reset here, so a requested test is
    // scheduled again at each later registration, in addition to the regular set.
    if (int s = backend.CheatCodeShowNotificationTime(); s != 0) {
        if (auto m = data->RandomMessage()) backend.ScheduleNotification(title, *m, std::chrono::seconds(s));
        else engine::Log::Warning("Notification: no message for the test notification (listMgs is empty), skipped");
    }
    for (int i = 0; i < static_cast<int>(data->listInfo.size()); ++i) {
        // An entry with its own text is scheduled even if listMgs is empty; one without text draws
        // a random message and is skipped when there is none.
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
    // Uses the member directly, since Notification() would create the fallback backend here. The
    // cast gives null for an unset backend and for other kinds, which need no polling.
    if (auto* file = dynamic_cast<FileNotification*>(m_Backend.get())) file->Deliver();
}

}  // namespace _TarnModules
