/*
 * Decides which screen is visible and starts or stops the level-start effect, the door camera and
 * the tutorial hand. Game's state is mapped to a screen, and ShowScreen first hides others as the
 * incoming screen asks, then shows it. The widget pointers may be null, and the methods skip what
 * is absent. The play field and level are looked up at each use instead of being kept.
 */
#include "ui/UIGroup.h"

#include <vector>

#include "engine/core/Entity.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "ui/CrowdNumberGroup.h"
#include "ui/ScreenUI.h"
#include "ui/TutorialUIGroup.h"


namespace Tarn {

void UIGroup::LocateGroup() {
    Pool::Set<UIGroup>(this);
    // A second entry for the same object, keyed by the interface type, so a lookup by IPlayFieldUi
    // finds it without knowing this class.
    Pool::Set(&typeid(IPlayFieldUi), AnyRef::Borrow<UIGroup>(this));
}

bool UIGroup::ShowMessageBubbles(const InfoCrowd& begin, const InfoCrowd& end, std::function<void()> done) {
    // Without the group this returns false and done is never run, so the caller has to carry on by
    // itself.
    return crowdNumberGroup && crowdNumberGroup->ShowMessageBubbles(begin, end, std::move(done));
}

void UIGroup::ShowScreenByGameState() { ShowScreen(Game()->gameState); }

void UIGroup::ShowScreen(GameState state) {
    switch (state) {
        case GameState::Playing: ShowScreen(screenInGame); break;
        case GameState::Win: ShowScreen(screenLevelWin); break;
        case GameState::Lose: ShowScreen(screenLevelLose); break;
    }
}

void UIGroup::ShowScreen(ScreenUI* screen) {
    // Returns before anything is hidden, so a missing screen leaves the current one up.
    if (!screen) return;
    if (screen->isHideAllOtherScreen) {
        // This can switch off the incoming screen too, so Show has to come after it.
        HideAllScreens();
    } else {
        for (ScreenUI* other : screen->listHideNoEffect)
            if (other) other->SetActive(false);
        for (ScreenUI* other : screen->listHideHaveEffect)
            if (other) other->Hide();
    }
    screen->Show();
}

void UIGroup::HideAllScreens() {
    std::vector<ScreenUI*> screens;
    entity()->FindAllInTree<ScreenUI>(screens);
    for (ScreenUI* screen : screens) screen->SetActive(false);
}

void UIGroup::HideScreen(ScreenUI* screen, bool isUseEffect) {
    if (!screen) return;
    if (isUseEffect) screen->Hide();
    else screen->SetActive(false);
}

void UIGroup::CheckShowCrowdNumber() {
    const bool isOn = Game()->isHaveStartEffect;
    GamePlayGroup* gamePlay = GamePlay();
    if (crowdNumberGroup) {
        crowdNumberGroup->entity()->SetActive(isOn);
        if (gamePlay) gamePlay->SetActiveCameraDoor(isOn);
        if (Game()->isMessageBubble) crowdNumberGroup->CreateMesageBubble();
        // The flag was set from isOn above, so the effect starts just when the switch is on. Its
        // callback turns the door camera off again; with the switch off, the camera was already
        // turned off above.
        if (crowdNumberGroup->entity()->ownActive()) {
            crowdNumberGroup->DoStartEffect([] {
                if (GamePlayGroup* gp = GamePlay()) gp->SetActiveCameraDoor(false);
            });
        }
        return;
    }
    // Without the group no start effect runs, and nothing would switch the door camera off.
    if (gamePlay) gamePlay->SetActiveCameraDoor(false);
}

void UIGroup::CheckShowTutorial() {
    if (!tutorialUIGroup) return;
    PlayerSecret* player = PlayerData();
    const bool isOn = Game()->isHaveTutorial && player && player->level == 1;
    tutorialUIGroup->entity()->SetActive(isOn);
    if (!isOn) {
        // A hand left over from level 1 has to be stopped and released here when another level
        // starts.
        tutorialUIGroup->StopAnimTutorial();
        tutorialUIGroup->PlaceOver(nullptr);
        return;
    }
    tutorialUIGroup->DoAnimTutorial();
    GamePlayGroup* gamePlay = GamePlay();
    LevelControl* level = gamePlay ? gamePlay->levelCurrent : nullptr;
    // Any link in this chain may be missing; PlaceOver then gets null instead of a door.
    PlugDoor* door = level ? level->entity()->FindInTree<PlugDoor>() : nullptr;
    tutorialUIGroup->PlaceOver(door ? &door->transform() : nullptr);
}

// Runs at every door move, also on levels without a tutorial, so it has to tolerate a hand that is
// already off.
void UIGroup::DeactiveTutorial() {
    if (!tutorialUIGroup) return;
    tutorialUIGroup->entity()->SetActive(false);
    tutorialUIGroup->StopAnimTutorial();
    tutorialUIGroup->PlaceOver(nullptr);
}

void UIGroup::SetLevelTitle(const std::string& text) {
    if (screenInGame && screenInGame->txtLevel) screenInGame->txtLevel->text = text;
}

engine::Text* UIGroup::NumberLabel(int index) const {
    // 0 is the begin label and 1 the end label; any other index gives null, so callers must check.
    return index == 0 ? numberBegin : index == 1 ? numberEnd : nullptr;
}

engine::UiRect* UIGroup::LabelSpace() const { return entity() ? entity()->Get<engine::UiRect>() : nullptr; }

}  // namespace Tarn
