#include "ui/ScreenUI.h"

#include "engine/core/Entity.h"
#include "engine/ui/Graphic.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "ui/BasePopup.h"
#include "ui/ConfettiBurst.h"
#include "ui/EffectUI.h"
#include "ui/UIGroup.h"
#include "ui/UITracking.h"

namespace Tarn {

void ScreenUI::Show() { EffectUI::DoShowHide(entity(), true); }

void ScreenUI::Hide() { EffectUI::DoShowHide(entity(), false); }

void ScreenUI::SetActive(bool isActive) {
    if (!entity()) return;
    EffectUI::StopEffects(entity());
    entity()->SetActive(isActive);
}

void ScreenLevelWin::Show() {
    PlayerSecret* player = PlayerData();
    // The level just won (the win has already moved `level` on, except at the last level).
    if (txtLevel) txtLevel->text = "Level " + std::to_string(player->levelTracking);
    ScreenUI::Show();
    if (celebration) celebration->Play();

    // A tampered record could hold a zero interval; then nobody is asked.
    if (Game()->isShowRate && !player->haveAlreadyRate && player->levelRate > 0 &&
        player->levelTracking % player->levelRate == 0) {
        player->levelRate += 3;
        PushLevelEvent("show_rate");
        if (UIGroup* ui = UI(); ui && ui->popupRating) ui->popupRating->Show();
    }
}

void ScreenLevelLose::Show() {
    if (txtLevel) txtLevel->text = "Level " + std::to_string(PlayerData()->level);
    ScreenUI::Show();
}

}  // namespace Tarn
