#pragma once
// The user-interface group: the canvas, the three screens (in game, level won, level lost), the
// rating popup, the crowd-number labels, the crowd-number group of the start effect and the
// tutorial hand. Which screen shows follows Game.gameState. The play field reaches it as
// IPlayFieldUi.
#include <functional>
#include <string>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"
#include "framework/Game.h"
#include "puzzle/PlayFieldUi.h"

namespace engine {
class Canvas;
class CanvasScaler;
class EventSystem;
class Text;
class UiRect;
}  // namespace engine

namespace Tarn {

// What the player reads while progress cannot be saved.
inline constexpr const char* kSaveNotice = "Progress can't be saved \u2014 storage is full";
// A rewarded button pressed while no rewarded ad is ready: the press is not silently lost.
inline constexpr const char* kNoVideoNotice = "No video right now \u2014 try again in a moment";

class ScreenUI;
class ScreenInGame;
class ScreenLevelWin;
class ScreenLevelLose;
class PopupRating;
class PopupSettings;
class CrowdNumberGroup;
class TutorialUIGroup;

class UIGroup : public _BaseBehaviour, public IGroup, public IPlayFieldUi {
public:
    engine::Canvas* canvas = nullptr;
    engine::CanvasScaler* canvasScaler = nullptr;  // its reference resolution sizes the banner strip
    engine::EventSystem* eventSystem = nullptr;
    engine::UiRect* bottomAds = nullptr;  // the strip under the banner
    engine::Text* textHello = nullptr;
    // Shown while the store refuses to save the player's progress.
    engine::Text* textSaveNotice = nullptr;
    engine::Text* textNoVideo = nullptr;
    ScreenInGame* screenInGame = nullptr;
    ScreenLevelWin* screenLevelWin = nullptr;
    ScreenLevelLose* screenLevelLose = nullptr;
    PopupRating* popupRating = nullptr;
    PopupSettings* popupSettings = nullptr;
    engine::Text* numberBegin = nullptr;  // crowd-number labels
    engine::Text* numberEnd = nullptr;
    CrowdNumberGroup* crowdNumberGroup = nullptr;
    TutorialUIGroup* tutorialUIGroup = nullptr;

    void LocateGroup() override;
    bool IsActive() { return IsOwnActive(); }

    void ShowScreenByGameState();
    void ShowScreen(GameState state);
    void ShowScreen(ScreenUI* screen);
    // Switches off every active screen on this object or below it.
    void HideAllScreens();
    void HideScreen(ScreenUI* screen, bool isUseEffect);
    // At every new level: the crowd-number group and its start effect.
    void CheckShowCrowdNumber();
    // At every new level: the hand over the first plug on level 1 (with Game.isHaveTutorial).
    void CheckShowTutorial();
    void DeactiveTutorial();

    // IPlayFieldUi
    void SetLevelTitle(const std::string& text) override;
    engine::Text* NumberLabel(int index) const override;
    // The canvas root.
    engine::UiRect* LabelSpace() const override;
    bool ShowMessageBubbles(const InfoCrowd& begin, const InfoCrowd& end, std::function<void()> done) override;
};

}  // namespace Tarn
