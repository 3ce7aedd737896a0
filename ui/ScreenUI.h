#pragma once
// The screens of the user interface: the base that shows and hides through EffectUI, the in-game
// screen with its buttons, and the two result screens.
#include <array>
#include <string>
#include <vector>

#include "framework/BaseBehaviourAccessors.h"

namespace engine {
class Button;
class Entity;
class Image;
class Text;
}  // namespace engine

namespace Tarn {

class ConfettiBurst;

class ScreenUI : public _BaseBehaviour {
public:
    bool isHideAllOtherScreen = false;           // showing it first switches off every screen
    std::vector<ScreenUI*> listHideHaveEffect;   // hidden with their hide effect when it shows
    std::vector<ScreenUI*> listHideNoEffect;     // switched off at once when it shows

    virtual ~ScreenUI() = default;
    // Through the object's EffectUI (at once without one).
    virtual void Show();
    virtual void Hide();
    // At once, stopping any show or hide effect still running.
    virtual void SetActive(bool isActive);
};

class ScreenInGame : public ScreenUI {
public:
    engine::Button* btnRestart = nullptr;
    engine::Button* btnVibration = nullptr;
    engine::Button* btnNextLevel = nullptr;  // skip the level for a rewarded ad
    engine::Button* btnConvertColor = nullptr;
    engine::Button* btnAddAlly = nullptr;
    engine::Button* btnKillEnemy = nullptr;
    engine::Text* txtLevel = nullptr;  // level title, written at every level generation
    std::array<std::string, 2> onOffVibration{"icon:vibration", "icon:mobile_off"};  // sprites: on, off
    engine::Image* imgVibration = nullptr;
    engine::Button* btnSound = nullptr;
    std::array<std::string, 2> onOffSound{"icon:volume_up", "icon:volume_off"};  // sprites: on, off
    engine::Image* imgSound = nullptr;
    engine::Button* btnUndo = nullptr;
    engine::Text* txtUndoCount = nullptr;
    engine::Entity* undoVideoIcon = nullptr;  // shown when an undo costs a rewarded ad
    engine::Button* btnLevelWin = nullptr;    // debug
    engine::Button* btnLevelLose = nullptr;   // debug
    engine::Button* btnSettings = nullptr;    // opens the settings popup
};

class ScreenLevelWin : public ScreenUI {
public:
    engine::Button* btnNext = nullptr;
    engine::Text* txtLevel = nullptr;
    std::string errorMessage;
    ConfettiBurst* celebration = nullptr;  // played at every show

    // Titles the level just won, plays the celebration, and asks for a store rating at its turn.
    void Show() override;
};

class ScreenLevelLose : public ScreenUI {
public:
    engine::Button* btnRetry = nullptr;
    engine::Text* txtLevel = nullptr;

    void Show() override;
};

}  // namespace Tarn
