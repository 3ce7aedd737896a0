#pragma once
// A button wired in the scene to raise a named event when clicked.
#include <string>

#include "framework/BaseBehaviourAccessors.h"

namespace engine {
class Button;
}  // namespace engine

namespace Tarn {

class CommonButton : public _BaseBehaviour {
public:
    // Replaces every click listener of the button with one raising eventName (default record).
    void SetEvent(const std::string& eventName);
    engine::Button* ButtonOf();  // the button on this object, looked up once

    std::string m_EventName;

private:
    engine::Button* m_Button = nullptr;
};

}  // namespace Tarn
