/*
 * Finds the button on its object once and makes a click raise one named event.
 */
#include "ui/CommonButton.h"

#include "engine/ui/Button.h"
#include "framework/EventController.h"

namespace Tarn {

engine::Button* CommonButton::ButtonOf() {
    if (!m_Button) m_Button = SingleGet<engine::Button>();
    return m_Button;
}

void CommonButton::SetEvent(const std::string& eventName) {
    m_EventName = eventName;
    engine::Button* button = ButtonOf();
    if (!button) return;
    button->onClick.RemoveAllListeners();
    // The listener keeps its own copy, so writing m_EventName alone changes nothing.
    button->onClick.AddListener([name = m_EventName] { EventController::RaiseEvent(name, EventParam()); });
}

}  // namespace Tarn
