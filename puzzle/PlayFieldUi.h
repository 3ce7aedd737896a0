#pragma once
// What the play field needs of the user interface: the level title, the two crowd-number labels,
// the rectangle labels are placed in, and the message bubbles. The UI layer implements it and
// registers it in Pool, so the puzzle never includes ui/.
#include <functional>
#include <string>

#include "framework/Pool.h"
#include "puzzle/InfoCrowd.h"

namespace engine {
class Text;
class UiRect;
}  // namespace engine

namespace Tarn {

class IPlayFieldUi {
public:
    virtual ~IPlayFieldUi() = default;

    // The in-game screen's level title.
    virtual void SetLevelTitle(const std::string& text) = 0;
    // 0 = the begin label, 1 = the end label; null when the scene has none.
    virtual engine::Text* NumberLabel(int index) const = 0;
    // The rectangle whose local space SetPosUIToObject places labels in.
    virtual engine::UiRect* LabelSpace() const = 0;
    // The message-bubble display of two meeting crowds; done runs once when the second bubble has
    // grown. False (done not called) when the scene has no bubbles.
    virtual bool ShowMessageBubbles(const InfoCrowd& begin, const InfoCrowd& end, std::function<void()> done) = 0;

    // The registered user interface, or null.
    static IPlayFieldUi* Get() { return Pool::Get<IPlayFieldUi>(); }
};

}  // namespace Tarn
