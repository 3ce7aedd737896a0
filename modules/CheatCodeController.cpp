/*
 * Fills the developer console with entries for testing a running game, and supplies the field
 * table that lets the console edit Tarn::Game in place. BehaviourStart hands over to
 * RegisterCheats, which gives the console its lambdas; from then on control comes from the
 * console, one lambda per press. The lambdas look up the player, level and services when pressed,
 * so they act on what is loaded then. Entries that show a result write it into their own button
 * text. Two console callbacks complete the set: one lists the Game fields on opening, the other
 * reports state changes as events.
 */
#include "modules/CheatCodeController.h"

#include "engine/core/Checked.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/world/Camera.h"
#include "framework/Controllers.h"
#include "framework/DataController.h"
#include "framework/DataService.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "modules/CheatCode.h"
#include "modules/ModuleController.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/ServicesController.h"

namespace _TarnModules {

// AddCheatCodeFromObject walks this table in order, so the order here is the order of
// registration. A bool becomes a button that flips it, labelled for example "Game/isShakePin: "
// plus its value; a number becomes a text input. A Game field left out of the table does not
// appear in the console.
const std::vector<Field<Tarn::Game>>& FieldTable<Tarn::Game>::Get() {
    using G = Tarn::Game;
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<Field<G>> t = {
        MakeField("isDebugReset", &G::isDebugReset),
        MakeField("emptyData", &G::emptyData),
        MakeField("timeDelayFullAds", &G::timeDelayFullAds),
        MakeField("levelVer", &G::levelVer),
        MakeField("isAllGreenWin", &G::isAllGreenWin),
        MakeField("isHidenNumberHuman", &G::isHidenNumberHuman),
        MakeField("isCheckIgnoreNullLevel", &G::isCheckIgnoreNullLevel),
        MakeField("isFastForwardPull", &G::isFastForwardPull),
        MakeField("isShakePin", &G::isShakePin),
        MakeField("isVibrationPlug", &G::isVibrationPlug),
        MakeField("isLargerPull", &G::isLargerPull),
        MakeField("isHumanNighWall", &G::isHumanNighWall),
        MakeField("isVibrationMerge", &G::isVibrationMerge),
        MakeField("isMessageBubble", &G::isMessageBubble),
        MakeField("isDirectionPlug", &G::isDirectionPlug),
        MakeField("isSlidingPlug", &G::isSlidingPlug),
        MakeField("isShowRate", &G::isShowRate),
        MakeField("isInAppRating", &G::isInAppRating),
        MakeField("isUseLevelProcedural", &G::isUseLevelProcedural),
        MakeField("isFlipLevel", &G::isFlipLevel),
        MakeField("isHaveBtnAddAlly", &G::isHaveBtnAddAlly),
        MakeField("isHaveBtnKillEnemy", &G::isHaveBtnKillEnemy),
        MakeField("isHaveUndo", &G::isHaveUndo),
        MakeField("isAltModelTheme", &G::isAltModelTheme),
        MakeField("isUseAltIdle", &G::isUseAltIdle),
        MakeField("isHaveStartEffect", &G::isHaveStartEffect),
        MakeField("isHaveTutorial", &G::isHaveTutorial),
        MakeField("isLevelNoDecor", &G::isLevelNoDecor),
    };
    return t;
}

}  // namespace _TarnModules

namespace Tarn {

using _TarnModules::CheatCode;
using _TarnModules::CheatCodeParam;
using _TarnModules::InputParam;
using _TarnModules::ModuleController;
using _TarnModules::ShowCheatCodeState;

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// Returns null, after a warning in the log, when there is no play group or it holds no level.
// Callers must test the result; a non-null result also means Pool::Get<GamePlayGroup>() gave a
// group.
LevelControl* CurrentLevel() {
    GamePlayGroup* g = Pool::Get<GamePlayGroup>();
    if (!g || !g->levelCurrent) {
        engine::Log::Warning("Cheat: no level is loaded");
        return nullptr;
    }
    return g->levelCurrent;
}
}  // namespace

void CheatCodeController::LocateController() { Controllers::Add(this); }

void CheatCodeController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent == EventList::NONE) engine::Log::Info("event none");
}

void CheatCodeController::BehaviourStart() { RegisterCheats(); }

// Without a quitApplication hook this only logs, and the game keeps running.
void CheatCodeController::Quit() {
    engine::Log::Info("Cheat: quit the application");
    if (quitApplication) quitApplication();
}

void CheatCodeController::RegisterCheats() {
    CheatCode* cheat = ModuleController::cheatCode;
    if (!cheat) return;

    cheat->AddCheatCodeButtonWithInput("Set Level", [](CheatCodeParam& p) {
        PlayerSecret* player = Pool::Get<PlayerSecret>();
        // Not a number throws (the console logs it, nothing changes); a number is clamped to the levels.
        const double wanted = _TarnModules::field_detail::ParseNumber<double>(p.inputParams.at(0).value);
        // The input is read as a double so that a number too big for an int, such as 99999999999,
        // still reaches the range limit of 1 to kMaxLevel.
        player->SetLevel(engine::Checked<int>(wanted, 1, PlayerSecret::kMaxLevel, player->level, "Set Level"));
        // Raised after SetLevel so that listeners starting the new game find the new level already
        // set.
        EventController::RaiseEvent(EventList::GamePlay::NEW_GAME);
    }, {InputParam{"", "1"}});

    cheat->AddCheatCodeButton("RESET Player Data!!!!!", [](CheatCodeParam&) {
        Pool::Get<Tarn::Game>()->isDebugReset = true;
        engine::Prefs::DeleteAll();
        // Writes the deletion out before Quit, since nothing after it here would.
        engine::Prefs::Save();
        Quit();
    });

    cheat->AddCheatCodeButton("RESET Player Data but same AB test", [](CheatCodeParam&) {
        Pool::Get<Tarn::Game>()->isDebugReset = true;
        if (ServicesController* s = Services())
            if (IDataService* data = s->DataSecure()) {
                // Blanks just the player record and leaves the other keys alone, unlike the full
                // wipe above. With no services or data service this step is skipped, but the quit
                // still follows.
                data->SetString(DataController::PLAYER_DATA_KEY, "");
                data->Save();
            }
        Quit();
    });

    cheat->AddCheatCodeButton("Toggle NoAds", [](CheatCodeParam& p) {
        ServicesController* services = Services();
        if (!services) return;
        // The new value is the opposite of the stored one: false gives true, and the label becomes
        // "NoAds: True".
        const bool isNoAds = !services->AdsPart().adsData.isNoAds;
        services->AdsPart().adsData.isNoAdsReward = isNoAds;  // before the switch saves the record
        services->ActiveNoAds(isNoAds);
        p.buttonText = std::string("NoAds: ") + TrueFalse(isNoAds);
    });

    cheat->AddCheatCodeButton("Set Game Over", [](CheatCodeParam&) {
        LevelControl* level = CurrentLevel();
        if (!level) return;
        // Needs no null test, because CurrentLevel has just found a level through this same group.
        GamePlayGroup* g = Pool::Get<GamePlayGroup>();
        g->isBlockChangeColor = false;
        engine::Time::set_timeScale(1);
        // This entry forces a win, whatever its label suggests. The state is set before LEVEL_WIN
        // is raised, so listeners already see Win.
        level->stateLevel = StateLevel::Win;
        // With a camera, LEVEL_WIN waits until the one-second move to local z -6.96 completes;
        // without one it is raised at once, so the win does not depend on the camera.
        if (g->cameraViewMap)
            engine::Tween::MoveLocalZ(g->cameraViewMap->entity(), -6.96f, 1.0f).OnComplete([] {
                EventController::RaiseEvent(EventList::GamePlay::LEVEL_WIN);
            });
        else EventController::RaiseEvent(EventList::GamePlay::LEVEL_WIN);
        level->ShowDancer();
    });

    // Forcing a loss has no entry of its own in the list above; testers need it for the lose screen.
    cheat->AddCheatCodeButton("Set Level Lose", [](CheatCodeParam&) {
        LevelControl* level = CurrentLevel();
        if (!level) return;
        level->stateLevel = StateLevel::GameOver;
        EventController::RaiseEvent(EventList::GamePlay::LEVEL_LOSE);
    });

    cheat->AddCheatCodeButton("Get Name Level Base", [](CheatCodeParam& p) {
        // The button text is the output here; with no level loaded it stays as it was.
        if (LevelControl* level = CurrentLevel()) p.buttonText = "Get Name: " + level->entity()->name();
    });
    cheat->AddCheatCodeButton("Get Number Index", [](CheatCodeParam& p) {
        if (LevelControl* level = CurrentLevel()) p.buttonText = "Number: " + level->GetNumberIndex();
    });
    cheat->AddCheatCodeButton("Toggle Toggle Plug", [](CheatCodeParam& p) {
        GamePlayGroup* g = Pool::Get<GamePlayGroup>();
        if (!g || !g->touchPlug) return;
        g->touchPlug->isToggerPlug = !g->touchPlug->isToggerPlug;
        p.buttonText = std::string("Toggle Toggle Plug") + TrueFalse(g->touchPlug->isToggerPlug);
    });
    cheat->AddCheatCodeButton("Toggle Level Procedural", [](CheatCodeParam& p) {
        Tarn::Game* game = Pool::Get<Tarn::Game>();
        game->isUseLevelProcedural = !game->isUseLevelProcedural;
        // Set to 3 whether the flag goes on or off; the earlier levelVer is not kept.
        game->levelVer = 3;
        p.buttonText = std::string("Toggle Level Procedural: ") + TrueFalse(game->isUseLevelProcedural);
    });

    // Runs at each opening so the listed texts start from the current Game values. Both callbacks
    // are appended, so RegisterCheats must run once per console: a second run would send each
    // state event twice.
    cheat->onCheatCodeOpen.push_back([cheat] { cheat->AddCheatCodeFromObject("Game", *Pool::Get<Tarn::Game>()); });
    cheat->onCheatCodeStateChange.push_back([cheat] {
        ServicesController* s = Services();
        if (!s) return;
        // Where the access code is asked for, open_cheat marks the prompt and unlock_cheat the
        // list; where it is not, just unlock_cheat is sent. Hiding the console sends nothing.
        if (cheat->showCheatCodeState() == ShowCheatCodeState::ShowPasswordInput) s->PushEvent("open_cheat", 1, nullptr);
        else if (cheat->showCheatCodeState() == ShowCheatCodeState::ShowCheatCode) s->PushEvent("unlock_cheat", 1, nullptr);
    });
}

}  // namespace Tarn
