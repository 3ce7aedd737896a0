/*
 * Grows a bubble with a number from nothing to full size at a crowd, and hides it after a delay.
 * ShowMessage and Hiden share m_Hide, so a new show cancels a hide still waiting.
 */
#include "ui/MessageBubble.h"

#include "engine/core/Entity.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "framework/BaseBehaviourAccessors.h"
#include "puzzle/GamePlayGroup.h"

namespace {

engine::Task HideLater(engine::Ref<MessageBubble> bubble) {
    co_await engine::WaitRealSeconds{MessageBubble::kHideDelaySeconds};
    // The bubble may have been destroyed during the wait, for instance by a new level clearing its
    // labels.
    if (bubble) bubble->entity()->SetActive(false);
}

}  // namespace

void MessageBubble::ShowMessage(const std::string& content, engine::Color colorHuman, engine::Transform* target,
                                std::function<void()> callback) {
    m_Hide.Stop();
    if (auto* gamePlay = Tarn::_BaseBehaviour::GamePlay())
        gamePlay->SetPosNumberCrowd(target, entity()->Get<engine::UiRect>());
    // Scaled to zero before activation, so a reused bubble does not flash at full size.
    transform().SetScale(engine::Vector3::Zero());

    if (txtMes) {
        txtMes->text = content;
        txtMes->color = colorHuman;
    }
    entity()->SetActive(true);

    engine::Tween::Scale(this, 1.0f, kGrowSeconds).OnComplete([callback = std::move(callback)] {
        if (callback) callback();
    });
}

void MessageBubble::Hiden() {
    m_Hide.Stop();
    m_Hide = engine::StartTask(this, HideLater(engine::Ref<MessageBubble>(this)));
}
