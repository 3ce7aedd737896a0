#pragma once
// Crowd sizes over the play field: the optional start effect of a level (every crowd labelled with
// its size over a pulsing backdrop, then gone) and the two message bubbles that replace the plain
// number labels when two crowds meet in the message-bubble variant.
#include <functional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "framework/BaseBehaviourAccessors.h"
#include "puzzle/InfoCrowd.h"
#include "ui/MessageBubble.h"

namespace engine {
class Entity;
class Image;
class Scene;
class Text;
}  // namespace engine

namespace Tarn {

class CrowdNumberGroup : public _BaseBehaviour {
public:
    static constexpr float kBackdropAlpha = 0.7f;
    static constexpr float kBackdropFadeSeconds = 0.5f;  // one pass; the effect plays four
    static constexpr int kBackdropPasses = 4;

    engine::Image* background = nullptr;  // pulses during the start effect; blocks touches under the bubbles
    engine::Text* txtSample = nullptr;    // template of the number labels, kept hidden
    MessageBubble* messageBubble = nullptr;  // template of the bubbles, kept hidden
    std::vector<engine::Ref<engine::Text>> listTxtNum;
    std::vector<engine::Ref<MessageBubble>> listMessageBubble;

    // Labels every crowd, pulses the backdrop for 2 s of game time, then switches the group off
    // (and the bubbles with it) and runs onCompleted.
    void DoStartEffect(std::function<void()> onCompleted);
    void CreateNumber();
    void ClearNumber();
    // Two bubbles, made once while the variant is on and reused for every encounter.
    void CreateMesageBubble();

    // Bubble 0 shows begin, bubble 1 shows end; when bubble 1 has grown: done, both bubbles hide,
    // the backdrop lets touches through again. False (done not called) without two bubbles.
    bool ShowMessageBubbles(const InfoCrowd& begin, const InfoCrowd& end, std::function<void()> done);

private:
    engine::TweenHandle m_StartEffect;
};

// The group as the game scene has it, under the UI root: a full-screen black backdrop (clear at
// rest, catching touches), the hidden label template and the hidden bubble template. Starts off.
CrowdNumberGroup* BuildCrowdNumberGroup(engine::Scene& scene, engine::Entity* uiRoot);

}  // namespace Tarn
