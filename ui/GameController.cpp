/*
 * Runs the level flow from three events: a new game, a win and a loss. A new game sets the state,
 * starts the clock, generates the level and reports the start. Both endings set the state and
 * share OnGameOver, which stops the clock, advances the player on a win, reports and saves.
 */
#include "ui/GameController.h"

#include "engine/core/Entity.h"
#include "engine/nav/NavComponents.h"
#include "framework/Controllers.h"
#include "framework/DataController.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "puzzle/GamePlayGroup.h"
#include "services/ServicesController.h"
#include "services/TrackingEvents.h"

namespace Tarn {

void GameController::LocateController() { Controllers::Add<GameController>(this); }

void GameController::BehaviourStart() {
    GamePlayGroup* gamePlay = GamePlay();
    if (Game()->isHumanNighWall && gamePlay && gamePlay->surfaces) {
        // The radius has to be set before BuildNavMesh for the build to use it, and the build
        // comes before the NEW_GAME event that generates the level.
        gamePlay->surfaces->overrideRadius = true;
        gamePlay->surfaces->radiusOverride = gamePlay->sizeRadius;
        gamePlay->surfaces->BuildNavMesh();
    }
    EventController::RaiseEvent(EventList::GamePlay::NEW_GAME, EventParam());
}

void GameController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent == EventList::GamePlay::NEW_GAME) {
        Game()->SetGameState(GameState::Playing);
        OnNewGame();
    } else if (gameEvent == EventList::GamePlay::LEVEL_WIN) {
        GamePlayGroup* gamePlay = GamePlay();
        if (gamePlay && gamePlay->effectWin) gamePlay->effectWin->SetActive(true);
        // Set before OnGameOver, which reads the state to decide whether the level advances.
        Game()->SetGameState(GameState::Win);
        OnGameOver();
    } else if (gameEvent == EventList::GamePlay::LEVEL_LOSE) {
        Game()->SetGameState(GameState::Lose);
        OnGameOver();
    }
}

void GameController::OnNewGame() {
    Game()->SetTimeStartLevel();
    PlayerSecret* player = PlayerData();
    // Taken at the start, before a win can advance the level; PushPlayLevelEvent reads it below.
    player->levelTracking = player->level;
    if (GamePlayGroup* gamePlay = GamePlay()) gamePlay->GenerateLevel();
    PushPlayLevelEvent();
}

void GameController::OnGameOver() {
    Game()->SetTimeEndLevel();
    if (Game()->gameState == GameState::Win) PlayerData()->AddLevel();
    if (ServicesController* services = Services()) services->PushEvent(TrackingEvent::GameOver());
    // The result must survive a crash, not only a pause or quit.
    DataController::SavePlayerData();
}

bool GameController::IsMilestoneLevel(int n) {
    if (n <= 0) return false;
    // Becomes the highest power of ten not above n: 250 gives m = 100 and remainder 50, so no; 300
    // gives remainder 0, so yes.
    int m = 1;
    for (int rest = n; rest >= 10; rest /= 10) m *= 10;
    return n % m == 0;
}

void GameController::PushPlayLevelEvent() {
    PlayerSecret* player = PlayerData();
    const int n = player->levelTracking;
    ServicesController* services = Services();
    if (services) services->PushEvent(TrackingEvent::PlayLevel());
    // Only a change of level counts, so replaying the same one sends no second first-time event.
    // The number is stored even without services.
    if (n != player->levelFirstTime) {
        player->levelFirstTime = n;
        if (services) {
            services->PushEvent(TrackingEvent::PlayLevelFirstTime());
            services->SetUserProperty("Level", std::to_string(n));
        }
    }
    if (services && IsMilestoneLevel(n)) services->PushEvent("play_level_" + std::to_string(n), 1.0f, nullptr);
}

}  // namespace Tarn
