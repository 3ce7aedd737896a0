#pragma once
// The analytics vocabulary: the module contract every analytics SDK wrapper implements, the
// logging mock used where no SDK is linked, and the tracking events the game pushes through the
// services facade.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/Json.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"

namespace Tarn {

// An event's parameters: a JSON object, shared by every module that receives the event. Null
// means "no parameters".
using AnalyticParams = std::shared_ptr<engine::Json>;
inline AnalyticParams NewAnalyticParams() { return std::make_shared<engine::Json>(engine::Json::object()); }

class IAnalyticEvent {
public:
    virtual ~IAnalyticEvent() = default;
    virtual void Init() = 0;
    virtual void PushCachedEvents() = 0;
    virtual void PushEvent(const std::string& eventName, float value, AnalyticParams param) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& property) = 0;
    bool IsDisable = false;  // while true the module sends nothing
    // The player declined personalised use of data: modules send nothing that identifies the
    // device for advertising.
    virtual void SetPersonalised(bool personalised) { isPersonalised = personalised; }
    bool isPersonalised = true;
};

// Logs what it is given, and keeps it for inspection.
class AnalyticEventMock : public IAnalyticEvent {
public:
    struct Pushed {
        std::string eventName;
        float value = 1;
        engine::Json params;  // a copy, taken when the event arrived
    };
    std::vector<Pushed> events;
    std::vector<std::pair<std::string, std::string>> userProperties;

    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string& eventName, float value, AnalyticParams param) override;
    void SetUserProperty(const std::string& name, const std::string& property) override;
};

namespace TrackingEvent {

class AnalyticEvent {
public:
    virtual ~AnalyticEvent() = default;
    virtual std::string Name() const { return "EVENT"; }
    virtual float GetValue() const { return 1.0f; }
    // A new map on every call.
    virtual AnalyticParams GetParams() const { return NewAnalyticParams(); }
};

// Events about the run: they read the pooled records when their parameters are gathered.
class Game : public AnalyticEvent {
public:
    std::string Name() const override { return "GAME"; }
    Tarn::Game* DataGame() const { return m_Game ? m_Game : Pool::Get<Tarn::Game>(); }
    PlayerSecret* DataPlayer() const { return m_Player ? m_Player : Pool::Get<PlayerSecret>(); }
    // The play field and the configuration live in higher layers; callers that know them name them.
    template <class G = Tarn::GamePlayGroup>
    G* DataGamePlay() const {
        return Pool::Get<G>();
    }
    template <class C = Tarn::GameConfig>
    C* DataConfig() const {
        return Pool::Get<C>();
    }

private:
    Tarn::Game* m_Game = nullptr;
    PlayerSecret* m_Player = nullptr;
};

class Level : public Game {
public:
    std::string Name() const override { return "LEVEL"; }
    AnalyticParams GetParams() const override {
        AnalyticParams p = Game::GetParams();
        (*p)["level"] = DataPlayer()->levelTracking;
        return p;
    }
};

class PlayLevel : public Level {
public:
    std::string Name() const override { return "play_level"; }
};

class PlayLevelFirstTime : public Level {
public:
    std::string Name() const override { return "play_level_first_time"; }
};

class GameOver : public Level {
public:
    std::string Name() const override { return "game_over"; }
    AnalyticParams GetParams() const override {
        AnalyticParams p = Level::GetParams();
        (*p)["time"] = DataGame()->TimeFinishLevel();
        (*p)["isWin"] = DataGame()->gameState == GameState::Win;
        return p;
    }
};

// The level events whose only parameter is "level".
#define TARN_LEVEL_EVENT(Class, EventName)                            \
    class Class : public Level {                                       \
    public:                                                            \
        std::string Name() const override { return EventName; }        \
    };
TARN_LEVEL_EVENT(Replay, "click_btn_replay")
TARN_LEVEL_EVENT(NextLevel, "click_btn_next_level")
TARN_LEVEL_EVENT(RestartLevel, "click_btn_restart_level")
TARN_LEVEL_EVENT(SkipLevel, "click_btn_reward_skip_level")
TARN_LEVEL_EVENT(RewardSkipLevel, "reward_skip_level")
TARN_LEVEL_EVENT(ConvertColorHuman, "click_btn_convert_color_human")
TARN_LEVEL_EVENT(RewardConvertColor, "reward_skip_convert_color")
TARN_LEVEL_EVENT(ClickKillEnemy, "click_btn__kill_1_human")
TARN_LEVEL_EVENT(RewardKillEnemy, "reward_kill_1_human_red")
TARN_LEVEL_EVENT(ClickUndo, "click_btn_undo")
TARN_LEVEL_EVENT(RewardUndo, "reward_undo")
TARN_LEVEL_EVENT(VibrationOn, "click_btn_Vibration_ON")
TARN_LEVEL_EVENT(VibrationOff, "click_btn_Vibration_Off")
TARN_LEVEL_EVENT(ShowRate, "show_rate")
TARN_LEVEL_EVENT(RateLoveIt, "rate_love_it")
TARN_LEVEL_EVENT(RateNoThank, "rate_no_thank")
#undef TARN_LEVEL_EVENT

class OpenCheat : public AnalyticEvent {
public:
    std::string Name() const override { return "open_cheat"; }
};

class UnlockCheat : public AnalyticEvent {
public:
    std::string Name() const override { return "unlock_cheat"; }
};

}  // namespace TrackingEvent
}  // namespace Tarn
