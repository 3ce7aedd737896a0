#include "framework/DataController.h"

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

void DataController::LoadData() {
    std::shared_ptr<PlayerSecret> record = Pool::GetShared<PlayerSecret>();
    if (IServicesData* services = Controllers::Find<IServicesData>())
        record = services->DataSecure()->GetObject<std::shared_ptr<PlayerSecret>>(PLAYER_DATA_KEY, record);
    Pool::Set<PlayerSecret>(record);
    m_PlayerSecret = record;
    const std::string version = engine::Application::version();
    record->lastVersion = version;
    engine::Log::Info("Application.version " + version);
}

void DataController::SaveData() {
    if (Game()->isDebugReset) return;
    IServicesData* services = Controllers::Find<IServicesData>();
    PlayerSecret* record = PlayerData();
    if (!services || !record) return;
    record->SaveLastPlayTime();
    IDataService* secure = services->DataSecure();
    secure->SetObject(PLAYER_DATA_KEY, *record);
    secure->Save();
}

}  // namespace Tarn
