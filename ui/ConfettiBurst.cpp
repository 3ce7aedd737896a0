/*
 * Plays a burst of small pieces on a single sequence. Play stops the running sequence, puts the
 * usable pieces back at the origin and inserts their tweens at absolute times, so the pieces fly
 * together and Stop ends them all.
 */
#include "ui/ConfettiBurst.h"

#include "engine/core/Entity.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"

namespace Tarn {

void ConfettiBurst::Play() {
    Stop();
    m_Sequence = engine::Tween::NewSequence();
    m_Sequence.SetTarget(entity());
    for (Piece& piece : pieces) {
        if (!piece.rect || !piece.graphic) continue;
        engine::UiRect* rect = piece.rect;
        engine::Graphic* graphic = piece.graphic;
        rect->anchorPos = origin;
        rect->transform().SetScale(engine::Vector3::One() * 0.3f);
        rect->transform().SetAngles({0, 0, 0});
        graphic->color.a = 1;
        // The landing point keeps the target's x and lowers y: target (100, 200) with fallDistance
        // 360 lands at (100, -160).
        engine::Vector2 landed = piece.target - engine::Vector2{0, fallDistance};
        // With the default times a piece flies out until 0.6 s and falls until 2.0 s; its fade
        // starts at 0.6 + 0.56 = 1.16 s and lasts 0.84 s, so it ends with the fall.
        m_Sequence.Insert(0, engine::Tween::To(rect, rect->anchorPos, piece.target, burstTime)
                                 .Easing(engine::Ease::OutQuad))
            .Insert(0, engine::Tween::Scale(rect, 1.0f, burstTime).Easing(engine::Ease::OutBack))
            .Insert(0, engine::Tween::RotateLocal(rect, engine::Vector3{0, 0, piece.spin}, burstTime + fallTime)
                           .Easing(engine::Ease::Linear))
            .Insert(burstTime, engine::Tween::To(rect, rect->anchorPos, landed, fallTime)
                                   .Easing(engine::Ease::InQuad))
            .Insert(burstTime + fallTime * 0.4f,
                    engine::Tween::To(graphic, graphic->color.a, 0.0f, fallTime * 0.6f).Easing(engine::Ease::Linear));
    }
}

}  // namespace Tarn
