#pragma once
// Loads the player record from the secure store at creation and writes it back at pause and quit,
// and whenever the game calls SavePlayerData (level ends, counter and setting changes).
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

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

    // Scene setting: the game configuration asset. GameConfig belongs to the level layer; this
    // template is compiled where the scene is built, with the type complete there. Its
    // emptyConfig (pointer or value) is read for the start-up log line.
    template <class C = Tarn::GameConfig>
    void SetGameConfig(C* config) {
        if constexpr (std::is_same_v<C, Tarn::GameConfig>) m_GameConfig = config;
        m_GameConfigEntry = config ? AnyRef::Borrow<C>(config) : AnyRef();
        m_EmptyConfigOf = [config]() -> const _EmptyConfig* {
            if (!config) return nullptr;
            if constexpr (std::is_pointer_v<std::decay_t<decltype(config->emptyConfig)>>) return config->emptyConfig;
            else if constexpr (requires { config->emptyConfig.get(); }) return config->emptyConfig.get();
            else return &config->emptyConfig;
        };
    }
    GameConfig* gameConfig() const { return m_GameConfig; }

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
    GameConfig* m_GameConfig = nullptr;
    AnyRef m_GameConfigEntry;
    std::function<const _EmptyConfig*()> m_EmptyConfigOf;
    Tarn::Game* m_GameData = nullptr;
    double m_SaveRetryWait = 0, m_NextSaveTry = 0;
    std::shared_ptr<PlayerSecret> m_PlayerSecret;
    [[maybe_unused]] ServicesController* m_ServicesController = nullptr;  // not assigned by any code
};

}  // namespace Tarn
