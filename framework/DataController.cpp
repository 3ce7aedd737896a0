/*
 * Loads the player record from the secure store at awake, shares it between the Pool and
 * m_PlayerSecret, and writes it back on pause, quit or request. The store is reached through
 * Controllers as an IServicesData, so its owner must be registered before awake; otherwise the
 * Pool's own record stays in use. SaveData does nothing until LoadData has set m_PlayerSecret.
 * While the preference store refuses writes, the update retries the save with growing pauses.
 */
#include "engine/core/Runtime.h"
#include "engine/platform/Sound.h"
#include "framework/DataController.h"


#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Application.h"
#include "framework/Controllers.h"
#include "framework/DataService.h"
#include "framework/EventController.h"
#include "framework/EventList.h"

namespace Tarn {

void DataController::LocateController() { Controllers::Add<DataController>(this); }

void DataController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent == EventList::NONE) engine::Log::Info("event none");
}

void DataController::BehaviourAwake() {
    Pool::Set(m_GameConfigEntry);  // unset: logs the null error and stores nothing
    m_GameData = Game();
    LoadData();
}

void DataController::BehaviourStart() {
    EventController::RaiseEvent(EventList::NONE, EventParam());
    if (m_EmptyConfig) engine::Log::Info("emptyConfig : " + std::to_string(m_EmptyConfig->configData));
}

void DataController::BehaviourUpdate(float) {
    if (!engine::Prefs::SaveRefused()) {
        // Clearing the wait makes the next refusal retry at once and start its pauses from 1 s
        // again.
        m_SaveRetryWait = 0;
        return;
    }
    const double now = engine::Time::realSeconds();
    if (m_SaveRetryWait > 0 && now < m_NextSaveTry) return;
    if (engine::Prefs::Save()) {
        m_SaveRetryWait = 0;
        return;
    }
    // Repeated failures give pauses of 1, 2, 4, 8, 16 and then 30 s, as 32 is cut to the cap. A
    // first failure at 100 s allows the next try from 101 s on.
    m_SaveRetryWait = m_SaveRetryWait <= 0 ? 1.0 : std::min(m_SaveRetryWait * 2, 30.0);
    m_NextSaveTry = now + m_SaveRetryWait;
}

void DataController::BehaviourPauseApp(bool isPause) {
    if (isPause) SaveData();
}

void DataController::BehaviourQuitApp() { SaveData(); }

namespace {

// Unreadable is kept apart from None because only there is an entry to copy before a save replaces
// it.
enum class Stored { None, Record, Unreadable };

// The stored player record, read quietly: the caller logs once, and never the text itself.
Stored ReadRecord(IDataService& store, std::shared_ptr<PlayerSecret>& out) {
    // Read as text, since GetObject would hand back the default for a missing and a damaged entry
    // alike.
    const std::string text = store.GetString(DataController::PLAYER_DATA_KEY, "");
    // A secure entry that fails its checks reads as empty text, like a missing one.
    if (text.empty()) return store.HasStoredEntry(DataController::PLAYER_DATA_KEY) ? Stored::Unreadable : Stored::None;
    // Without a JSON service the text counts as unreadable, so the caller still tries to keep a
    // copy.
    auto tree = store.jsonService ? store.jsonService->Read(text) : std::nullopt;
    if (!tree) return Stored::Unreadable;
    if (tree->is_null()) return Stored::None;  // what a missing record is written as
    auto record = PlayerSecret::FromJson(*tree);
    if (!record) return Stored::Unreadable;
    out = std::make_shared<PlayerSecret>(std::move(*record));
    return Stored::Record;
}

}  // namespace

void DataController::ApplySoundSetting() {
    if (engine::Runtime* rt = engine::Runtime::Current())
        rt->Service<engine::SoundService>().enabled = Pool::Get<PlayerSecret>()->sound;
}

void DataController::LoadData() {
    std::shared_ptr<PlayerSecret> record = Pool::GetShared<PlayerSecret>();
    if (IServicesData* services = Controllers::Find<IServicesData>()) {
        std::shared_ptr<PlayerSecret> stored;
        IDataService& store = *services->DataSecure();
        switch (ReadRecord(store, stored)) {
            case Stored::Record: record = stored; break;
            case Stored::Unreadable: {
                // The next save writes over the entry: a copy keeps what the player had for support.
                std::string error;
                const std::filesystem::path copy = store.KeepStoredEntryAside(PLAYER_DATA_KEY, &error);
                engine::Log::Warning(std::string("The saved player record \"") + PLAYER_DATA_KEY +
                                     "\" could not be read (damaged or changed outside the game); starting with a "
                                     "new record" +
                                     (!copy.empty()       ? "; the stored entry is kept in " + copy.string()
                                      : !error.empty() ? "; no copy of the stored entry could be kept: " + error
                                                       : std::string()));
                break;
            }
            case Stored::None: break;
        }
    }
    // Must come before ApplySoundSetting, which takes the record from the Pool.
    Pool::Set<PlayerSecret>(record);
    ApplySoundSetting();
    m_PlayerSecret = record;
    const std::string version = engine::Application::version();
    // Set after loading, so it replaces the stored version in memory and reaches the store with
    // the next save.
    record->lastVersion = version;
    engine::Log::Info("Application.version " + version);
}

void DataController::SavePlayerData() {
    if (DataController* data = Controllers::Get<DataController>()) data->SaveData();
}

void DataController::SaveData() {
    if (Game()->isDebugReset || !m_PlayerSecret) return;
    IServicesData* services = Controllers::Find<IServicesData>();
    PlayerSecret* record = PlayerData();
    if (!services || !record) return;
    // Must precede SetObject, which turns the record into text at once; a later change would miss
    // this save.
    record->SaveLastPlayTime();
    IDataService* secure = services->DataSecure();
    secure->SetObject(PLAYER_DATA_KEY, *record);
    secure->Save();
}

}  // namespace Tarn
