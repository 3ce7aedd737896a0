#pragma once
// A speech bubble that pops up over a crowd with a short text (the crowd's size when two crowds
// meet, in the message-bubble variant).
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Task.h"
#include "engine/tween/Tween.h"

namespace engine {
class Canvas;
class Text;
class Transform;
}  // namespace engine

class MessageBubble : public engine::Component {
public:
    static constexpr float kGrowSeconds = 0.5f;      // game time
    static constexpr float kHideDelaySeconds = 0.3f;  // real time

    engine::Text* txtMes = nullptr;
    engine::Canvas* canvasMessage = nullptr;

    // Places the bubble over target, writes content in colorHuman and grows it from nothing;
    // callback runs once when it has grown. Cancels a hide still pending from an earlier show.
    void ShowMessage(const std::string& content, engine::Color colorHuman, engine::Transform* target,
                     std::function<void()> callback);
    // Switches the bubble off 0.3 s of real time later, whatever the game-time scale (a paused or
    // fast-forwarded move must not keep the bubble up or cut it short).
    void Hiden();

private:
    engine::TaskHandle m_Hide;
};
