#include "services/ServicesController.h"

#include "engine/platform/Application.h"
#include "framework/Controllers.h"

namespace Tarn {

void ServicesController::LocateController() { Controllers::Add<ServicesController>(this); }

void ServicesController::InitBindingInjection() {
    isInit = true;
    m_Json = std::make_shared<JsonDotNetModule>();
    // Time formatting service binds here.

    m_DataNormal = std::make_shared<PrefsStoreModule>(m_Json);
    if (engine::Application::isEditor())
        m_DataSecure = std::make_shared<SecurePrefsStoreUtilModule>(m_Json);
    else
        m_DataSecure = std::make_shared<SecurePrefsStoreModule>(m_Json);
    // The remote-configuration store is the plain store.
    m_DataRemote = m_DataNormal;

    // Location and server-time modules, the event counters and retention, and the saved services
    // record bind here, in that order.
}

void ServicesController::BehaviourAwake() {
    if (isInitAwake) return;
    Init();
    // Log capture, the main-thread dispatcher, InitServices and the server-time loop run here.
    isInitAwake = true;
}

void ServicesController::BehaviourStart() {
    // The queued start-up events are raised here once the start-up queue exists.
}

void ServicesController::OnEventRaise(const std::string&, const EventParam&) {
    // SDK-ready and ad-ready events are handled here once those services are bound.
}

}  // namespace Tarn
