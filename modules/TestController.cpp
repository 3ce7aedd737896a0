/*
 * Moves a greeting label up and down without end and restarts the first scene on the space key.
 * The tween started in BehaviourStart runs on by itself until BehaviourUpdate kills it.
 */
#include "modules/TestController.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Input.h"
#include "framework/Controllers.h"
#include "framework/EventList.h"
#include "ui/UIGroup.h"

namespace Tarn {

void TestController::LocateController() { Controllers::Add(this); }

void TestController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent == EventList::NONE) engine::Log::Info("event none");
}

void TestController::BehaviourStart() {
    UIGroup* ui = UI();
    if (!ui || !ui->textHello) return;
    engine::UiRect* rect = ui->textHello->uiRect();
    if (!rect) return;
    // The endless tween may outlive the label, so its callbacks test this reference before each
    // use.
    engine::Ref<engine::UiRect> ref(rect);
    float y = rect->anchorPos.y;
    engine::Tween::To([ref] { return ref ? ref->anchorPos.y : 0.0f; },
                      [ref](float v) {
                          if (ref) ref->anchorPos.y = v;
                      },
                      y - 200, 2.0f)
        .Repeat(-1, engine::RepeatMode::Yoyo);
}

void TestController::BehaviourUpdate(float) {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Space)) return;
    engine::Log::Info("Reload Scene");
    // Stops the running tweens before the scene is replaced, even when loadFirstScene is unset.
    engine::Tween::KillAll();
    if (loadFirstScene) loadFirstScene();
}

}  // namespace Tarn
