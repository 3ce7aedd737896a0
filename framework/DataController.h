#pragma once
// Loads the player record from the secure store at creation and writes it back at pause and quit,
// and whenever the game calls SavePlayerData (level ends, counter and setting changes).
#include <memory>
#include <string>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "framework/Templates.h"

namespace Tarn {

class IDataService;

// The part of the services facade the framework needs: the secure store. The facade implements
// it, so the data controller reaches the store without depending on the services library.
class IServicesData {
public:
    virtual ~IServicesData() = default;
    virtual IDataService* DataSecure() = 0;
};

class DataController : public _BaseBehaviour,
                       public IController,
                       public IEventListener,
                       public IEventAwake,
                       public IEventStart,
                       public IEventUpdate,
                       public IEventPauseApp,
                       public IEventQuitApp {
public:
    static constexpr const char* PLAYER_DATA_KEY = "PlayerData";

    // Scene setting: the game configuration asset (pooled at awake) and its template value, read
    // for the start-up log line. The configuration belongs to the level layer, so the scene hands
    // it over already wrapped: SetGameConfig(AnyRef::Borrow(config), &config->emptyConfig).
    void SetGameConfig(AnyRef config, const _EmptyConfig* emptyConfig) {
        m_GameConfigEntry = std::move(config);
        m_EmptyConfig = emptyConfig;
    }

    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;
    void BehaviourAwake() override;
    void BehaviourStart() override;
    // While the store refuses writes, saves again now and then (1 s, doubling to 30 s).
    void BehaviourUpdate(float deltaTime) override;
    void BehaviourPauseApp(bool isPause) override;
    void BehaviourQuitApp() override;

    // Reads "PlayerData" into a record (the default one when absent or unreadable) and makes it
    // the pooled PlayerSecret. A stored entry that cannot be read logs one warning first.
    void LoadData();
    // Writes the pooled record back, unless saving was turned off for this run (isDebugReset) or
    // no record has been loaded yet (a save then would put defaults over the stored record).
    void SaveData();

    // Writes the player record to the store now, through the scene's data controller (nothing
    // without one). Call it whenever the record must survive a crash: a level ended, the undo
    // counter or a setting changed.
    static void SavePlayerData();
    // The player's sound setting onto the runtime's sound service.
    static void ApplySoundSetting();

private:
    AnyRef m_GameConfigEntry;
    const _EmptyConfig* m_EmptyConfig = nullptr;
    Tarn::Game* m_GameData = nullptr;
    double m_SaveRetryWait = 0, m_NextSaveTry = 0;
    std::shared_ptr<PlayerSecret> m_PlayerSecret;
    [[maybe_unused]] ServicesController* m_ServicesController = nullptr;  // not assigned by any code
};

}  // namespace Tarn
