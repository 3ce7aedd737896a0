#include "framework/DataController.h"

#include <climits>
#include <cmath>
#include <cstdint>


#include "engine/core/Log.h"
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
    if (m_EmptyConfigOf)
        if (const _EmptyConfig* empty = m_EmptyConfigOf())
            engine::Log::Info("emptyConfig : " + std::to_string(empty->configData));
}

void DataController::BehaviourPauseApp(bool isPause) {
    if (isPause) SaveData();
}

void DataController::BehaviourQuitApp() { SaveData(); }

namespace {

enum class Stored { None, Record, Unreadable };

// Whole numbers the record's int members can hold: a tampered 1e300 or 3e9 must not reach a
// narrowing conversion.
bool IntMembersFit(const engine::Json& tree) {
    static const engine::Json defaults = PlayerSecret{};
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        auto d = defaults.find(it.key());
        if (d == defaults.end() || !d->is_number_integer() || !it->is_number()) continue;
        if (it->is_number_float()) {
            double v = it->get<double>();
            if (!(v >= INT_MIN && v <= INT_MAX) || v != std::trunc(v)) return false;
        } else if (it->is_number_unsigned()) {
            if (it->get<uint64_t>() > static_cast<uint64_t>(INT_MAX)) return false;
        } else {
            int64_t v = it->get<int64_t>();
            if (v < INT_MIN || v > INT_MAX) return false;
        }
    }
    return true;
}

// The stored player record, read quietly: the caller logs once, and never the text itself.
Stored ReadRecord(IDataService& store, std::shared_ptr<PlayerSecret>& out) {
    const std::string text = store.GetString(DataController::PLAYER_DATA_KEY, "");
    // A secure entry that fails its checks reads as empty text, like a missing one.
    if (text.empty()) return store.HasStoredEntry(DataController::PLAYER_DATA_KEY) ? Stored::Unreadable : Stored::None;
    auto tree = store.jsonService ? store.jsonService->Read(text) : std::nullopt;
    if (!tree) return Stored::Unreadable;
    if (tree->is_null()) return Stored::None;  // what a missing record is written as
    if (!tree->is_object() || !IntMembersFit(*tree)) return Stored::Unreadable;
    try {
        out = std::make_shared<PlayerSecret>(tree->get<PlayerSecret>());
        return Stored::Record;
    } catch (const std::exception&) {
        return Stored::Unreadable;
    }
}

}  // namespace

void DataController::LoadData() {
    std::shared_ptr<PlayerSecret> record = Pool::GetShared<PlayerSecret>();
    if (IServicesData* services = Controllers::Find<IServicesData>()) {
        std::shared_ptr<PlayerSecret> stored;
        switch (ReadRecord(*services->DataSecure(), stored)) {
            case Stored::Record: record = stored; break;
            case Stored::Unreadable:
                engine::Log::Warning(std::string("The saved player record \"") + PLAYER_DATA_KEY +
                                     "\" could not be read (damaged or changed outside the game); starting with a "
                                     "new record");
                break;
            case Stored::None: break;
        }
    }
    Pool::Set<PlayerSecret>(record);
    m_PlayerSecret = record;
    const std::string version = engine::Application::version();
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
    record->SaveLastPlayTime();
    IDataService* secure = services->DataSecure();
    secure->SetObject(PLAYER_DATA_KEY, *record);
    secure->Save();
}

}  // namespace Tarn
