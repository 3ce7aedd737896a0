/*
 * Turns button presses into game events, rewarded-ad requests and saved settings, and redraws the
 * in-game controls from the player record and the game switches. BehaviourStart binds the buttons;
 * after that, game events drive the screen changes, and the frame update drives the rewarded
 * buttons and the two notices. The handlers look up the level and play field again when pressed,
 * so a binding stays usable when the level changes. A press that ends or restarts a level just
 * raises an event, and the screen follows when OnEventRaise receives the events it listens for.
 */
#include "ui/UIController.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "framework/Controllers.h"
#include "framework/DataController.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/ServicesController.h"
#include "ui/PopupSettings.h"
#include "ui/ScreenUI.h"
#include "ui/UIGroup.h"
#include "ui/UITracking.h"

namespace Tarn {

namespace {
using Ev = EventList::GamePlay;

void Raise(const char* eventName) { EventController::RaiseEvent(eventName, EventParam()); }

void SetShown(engine::Button* button, bool isShown) {
    if (button) button->entity()->SetActive(isShown);
}

// A rewarded button while no ad is ready: dimmed, with its waiting mark. It still takes presses
// (they tell the player there is no video).
constexpr float kWaitingAlpha = 0.5f;
void ShowWaiting(engine::Button* button, bool isWaiting) {
    if (!button) return;
    engine::Entity* go = button->entity();
    // The fade group is optional: without one the button keeps its brightness but can still show
    // its mark.
    if (auto* fade = go->Get<engine::FadeGroup>()) fade->alpha = isWaiting ? kWaitingAlpha : 1.0f;
    engine::Transform* mark = go->transform().Find("WaitMark");
    if (!mark) return;
    mark->entity()->SetActive(isWaiting);
    // The mark is not dimmed with its button, but fades with the screen around it.
    engine::Transform* around = go->transform().parent();
    // The value is copied, so it has to be refreshed while the screen fades; UpdateRewardWaiting
    // does that by calling here each frame. If the effective alpha around the button is 0.4, the
    // mark gets 0.4, without the button's own 0.5 factor.
    if (auto* fade = mark->entity()->Get<engine::FadeGroup>(); fade && around)
        fade->alpha = engine::FadeGroup::EffectiveAlpha(around->entity());
}

// A rewarded ad for the reward; nothing happens when it is skipped. When no rewarded ad was
// ready and none stood in, the player is told so instead of the press doing nothing.
void RequestReward(std::function<void()> reward) {
    ServicesController* services = Controllers::Get<ServicesController>();
    if (!services) return;
    // Stays empty when an ad is loaded at the press, so the no-video message is tied to the case
    // where none was.
    std::function<void()> failed;
    if (!services->IsRewardLoaded())
        failed = [] {
            // The controller is looked up when the callback runs, which may be well after the
            // press, so no pointer to it is held meanwhile.
            if (auto* ui = Controllers::Get<UIController>()) ui->ShowNoVideo();
        };
    services->ShowRewardAds(std::move(reward), std::move(failed), true);
}
}  // namespace

void UIController::LocateController() { Controllers::Add<UIController>(this); }

// The UI group has to be registered by now: SetEventUI returns at once on null, and nothing else
// in this class calls it.
void UIController::BehaviourStart() { SetEventUI(UI()); }

void UIController::ShowNoVideo() {
    UIGroup* ui = UI();
    if (!ui || !ui->textNoVideo) return;
    // The time is set, not added to, so a second press while the message is up restarts the 2.5
    // seconds. BehaviourUpdate counts it down.
    m_NoVideoSeconds = 2.5f;
    ui->textNoVideo->entity()->SetActive(true);
    engine::Log::Warning(std::string("Shown to the player: ") + kNoVideoNotice);
}

void UIController::UpdateRewardWaiting() {
    UIGroup* ui = UI();
    ScreenInGame* screen = ui ? ui->screenInGame : nullptr;
    ServicesController* services = Controllers::Get<ServicesController>();
    if (!screen || !services) return;
    const bool waiting = services->IsRewardWaiting();
    // This runs every frame, so the log is written on a change of state and not on each pass.
    if (waiting != m_RewardWaiting)
        engine::Log::Warning(waiting ? "Rewarded buttons wait: no rewarded ad ready" : "Rewarded buttons ready");
    m_RewardWaiting = waiting;
    // Restyled even when the state is unchanged, because the mark's alpha has to follow a screen
    // that is fading.
    for (engine::Button* b : {screen->btnNextLevel, screen->btnConvertColor, screen->btnKillEnemy, screen->btnAddAlly})
        ShowWaiting(b, waiting);
    // Undo costs an ad only once its count is spent.
    ShowWaiting(screen->btnUndo, waiting && PlayerData()->undoCount <= 0);
}

void UIController::BehaviourUpdate(float deltaTime) {
    UIGroup* ui = UI();
    // The subtraction sits inside the condition, so the text is hidden once, on the frame that
    // crosses zero: 0.01 s left minus a 0.016 s frame gives -0.006 and hides it, and on the next
    // frame the test for > 0 stops before subtracting.
    if (ui && ui->textNoVideo && m_NoVideoSeconds > 0 && (m_NoVideoSeconds -= deltaTime) <= 0)
        ui->textNoVideo->entity()->SetActive(false);
    // Has to stay above the return below, or a UI without a save notice would also lose the
    // waiting state of its buttons.
    UpdateRewardWaiting();
    if (!ui || !ui->textSaveNotice) return;
    const bool refused = engine::Prefs::SaveRefused();
    engine::Entity* notice = ui->textSaveNotice->entity();
    // The notice's own active flag serves as the remembered state, so the switch and its log line
    // happen once per change.
    if (notice->ownActive() == refused) return;
    notice->SetActive(refused);
    if (refused) engine::Log::Warning(std::string("Shown to the player: ") + kSaveNotice);
}

// A win and a loss share one branch because the screen is picked from Game's state, not from the
// event name. Each step after a new level reads the record or the switches afresh.
void UIController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    UIGroup* ui = UI();
    if (!ui) return;
    if (gameEvent == Ev::NEW_GAME) {
        ui->ShowScreenByGameState();
        if (ui->textHello) ui->textHello->text = "Hello Tarn " + std::to_string(PlayerData()->level);
        UpdateUI();
        ui->CheckShowCrowdNumber();
        ui->CheckShowTutorial();
    } else if (gameEvent == Ev::LEVEL_WIN || gameEvent == Ev::LEVEL_LOSE) {
        ui->ShowScreenByGameState();
    } else if (gameEvent == Ev::ON_START_MOVE_DOOR) {
        ui->DeactiveTutorial();
    }
}

LevelControl* UIController::Level() {
    GamePlayGroup* gamePlay = GamePlay();
    return gamePlay ? gamePlay->levelCurrent : nullptr;
}

// False when there is no level at all, so a handler that goes on to use the level must test
// Level() for null as well.
bool UIController::LevelEnded() {
    LevelControl* level = Level();
    return level && level->IsEndGame();
}

void UIController::SetEvent(engine::Button* button, std::function<void()> action) {
    if (!button) return;
    // Clearing first lets SetEventUI run again without stacking handlers. Two copies of a toggle
    // would flip the setting twice per press and leave it unchanged.
    button->onClick.RemoveAllListeners();
    if (action) button->onClick.AddListener(std::move(action));
}

void UIController::SetEventUI(UIGroup* ui) {
    if (!ui) return;
    if (ScreenInGame* screen = ui->screenInGame) {
        SetShown(screen->btnVibration, Game()->isVibrationPlug);
        UpdateVibrationImage();
        SetEvent(screen->btnVibration, [this] { OnVibrationClick(); });
        if (screen->btnSound) {
            // With the vibration button hidden, the sound button moves 170 units left, from x 455
            // to 285; y stays at -130.
            if (auto* r = screen->btnSound->entity()->Get<engine::UiRect>())
                r->anchorPos = {Game()->isVibrationPlug ? 455.0f : 285.0f, -130};
            UpdateSoundImage();
            SetEvent(screen->btnSound, [this] { OnSoundClick(); });
        }

        SetEvent(screen->btnRestart, [] {
            GamePlayGroup* gamePlay = GamePlay();
            if (!gamePlay || gamePlay->isBlockUi || LevelEnded()) return;
            // Set before the event is raised, so a further press on restart or convert-colour is
            // ignored while the flag stands. The analytics call also comes before the event, so it
            // reads the level as it was at the press.
            gamePlay->isBlockUi = true;
            PushLevelEvent("click_btn_restart_level");
            Raise(Ev::END_LEVEL_ADS);
        });

        SetEvent(screen->btnNextLevel, [this] {
            if (LevelEnded()) return;
            PushLevelEvent("click_btn_reward_skip_level");
            RequestReward([] {
                // The order matters: the new level is stored and saved before NEW_GAME, whose
                // listeners read it, as the greeting text does. The last analytics event therefore
                // reads the record after the advance.
                PlayerData()->AddLevel();
                DataController::SavePlayerData();
                Raise(Ev::NEW_GAME);
                PushLevelEvent("reward_skip_level");
            });
        });

        SetEvent(screen->btnConvertColor, [] {
            GamePlayGroup* gamePlay = GamePlay();
            if (!gamePlay || gamePlay->isBlockUi || gamePlay->isBlockChangeColor || LevelEnded()) return;
            PushLevelEvent("click_btn_convert_color_human");
            RequestReward([] {
                // The play field is fetched again because the ad may finish long after the press,
                // when the pointer from the press could be stale.
                if (GamePlayGroup* gp = GamePlay()) gp->ConvertColorHuman();
                PushLevelEvent("reward_skip_convert_color");
            });
        });

        SetEvent(screen->btnKillEnemy, [] {
            LevelControl* level = Level();
            // The enemy test comes before the ad, so the player does not watch one with nobody to
            // remove.
            if (!level || level->IsEndGame() || !level->IsHaveEnemy()) return;
            PushLevelEvent("click_btn__kill_1_human");
            RequestReward([] {
                PushLevelEvent("reward_kill_1_human_red");
                if (LevelControl* lc = Level()) lc->KillRandomEnemy(1);
            });
        });

        SetEvent(screen->btnAddAlly, [] {
            LevelControl* level = Level();
            if (!level || level->IsEndGame()) return;
            RequestReward([] {
                if (LevelControl* lc = Level()) lc->AddAlly(1);
            });
        });

        SetEvent(screen->btnUndo, [this] { OnUndoClick(); });
        SetEvent(screen->btnSettings, [] {
            if (UIGroup* group = UI(); group && group->popupSettings) group->popupSettings->Show();
        });
        // Raises the result event directly; OnEventRaise then shows the screen that matches Game's
        // state.
        SetEvent(screen->btnLevelWin, [] { Raise(Ev::LEVEL_WIN); });
        SetEvent(screen->btnLevelLose, [] { Raise(Ev::LEVEL_LOSE); });
    }

    if (ScreenLevelLose* lose = ui->screenLevelLose) {
        // No LevelEnded test here or on the win screen's button: these presses are meant to come
        // after the ending, and the test would refuse them.
        SetEvent(lose->btnRetry, [] {
            PushLevelEvent("click_btn_replay");
            Raise(Ev::END_LEVEL_ADS);
        });
    }
    if (ScreenLevelWin* win = ui->screenLevelWin) {
        SetEvent(win->btnNext, [] {
            PushLevelEvent("click_btn_next_level");
            // The win effect is switched off before the level is left, so it does not carry on
            // into the next one.
            if (GamePlayGroup* gamePlay = GamePlay(); gamePlay && gamePlay->effectWin)
                gamePlay->effectWin->SetActive(false);
            Raise(Ev::END_LEVEL_ADS);
        });
    }
}

void UIController::OnVibrationClick() {
    PlayerSecret* player = PlayerData();
    player->vibration = !player->vibration;
    DataController::SavePlayerData();
    UpdateVibrationImage();
    // Read after the flip, so the event names the new setting: switching vibration off sends the
    // Off name.
    PushLevelEvent(player->vibration ? "click_btn_Vibration_ON" : "click_btn_Vibration_Off");
}

void UIController::OnSoundClick() {
    PlayerSecret* player = PlayerData();
    player->sound = !player->sound;
    // Takes no argument, so the record must already hold the flipped value when this is called.
    DataController::ApplySoundSetting();
    DataController::SavePlayerData();
    UpdateSoundImage();
}

void UIController::UpdateSoundImage() {
    UIGroup* ui = UI();
    ScreenInGame* screen = ui ? ui->screenInGame : nullptr;
    if (!screen || !screen->imgSound) return;
    // Index 0 holds the sprite for on and 1 the one for off; the vibration sprites use the same
    // order.
    screen->imgSound->sprite = screen->onOffSound[PlayerData()->sound ? 0 : 1];
}

void UIController::UpdateVibrationImage() {
    UIGroup* ui = UI();
    ScreenInGame* screen = ui ? ui->screenInGame : nullptr;
    if (!screen || !screen->imgVibration) return;
    screen->imgVibration->sprite = screen->onOffVibration[PlayerData()->vibration ? 0 : 1];
}

void UIController::UpdateUI() {
    UIGroup* ui = UI();
    ScreenInGame* screen = ui ? ui->screenInGame : nullptr;
    if (!screen) return;
    Tarn::Game* game = Game();
    SetShown(screen->btnAddAlly, game->isHaveBtnAddAlly);
    SetShown(screen->btnKillEnemy, game->isHaveBtnKillEnemy);
    // Undo and convert-colour share one place on the screen.
    SetShown(screen->btnUndo, game->isHaveUndo);
    // The negation of the same switch, so exactly one of the two is shown, whichever way it is
    // set.
    SetShown(screen->btnConvertColor, !game->isHaveUndo);
    UpdateUndoUI();
}

// A count of 2 shows "2" without the video icon; 0 shows "0" with it. The limit of <= 0 must match
// OnUndoClick and UpdateRewardWaiting, or the icon would promise something other than what a press
// does.
void UIController::UpdateUndoUI() {
    UIGroup* ui = UI();
    ScreenInGame* screen = ui ? ui->screenInGame : nullptr;
    if (!screen) return;
    const int count = PlayerData()->undoCount;
    if (screen->txtUndoCount) screen->txtUndoCount->text = std::to_string(count);
    if (screen->undoVideoIcon) screen->undoVideoIcon->SetActive(count <= 0);
}

// The guards cover both branches: while the crowd runs or the plugs cannot be touched, a press
// neither undoes nor asks for an ad.
void UIController::OnUndoClick() {
    LevelControl* level = Level();
    GamePlayGroup* gamePlay = GamePlay();
    if (!level || level->isCrowdRun) return;
    if (!gamePlay || !gamePlay->touchPlug || !gamePlay->touchPlug->isCanTouch) return;

    PlayerSecret* player = PlayerData();
    if (player->undoCount <= 0) {
        // The reward refills the counter; the player presses again to undo.
        RequestReward([this] {
            // Sets the counter instead of adding to it, so a reward leaves it at 2.
            PlayerData()->SetUndoCount(UNDO_REWARD_COUNT);
            DataController::SavePlayerData();
            UpdateUndoUI();
            PushLevelEvent("reward_undo");
        });
        return;
    }
    // Tested before the count is spent, so a press with nothing to take back costs no undo.
    if (!level->IsCanUndo()) return;
    PushLevelEvent("click_btn_undo");
    // The use is recorded and saved before the level is rolled back, so quitting during the
    // rollback does not give the undo back.
    player->UseUndo();
    DataController::SavePlayerData();
    UpdateUndoUI();
    level->UndoLevel();
}

}  // namespace Tarn
