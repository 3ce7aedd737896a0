#include "services/ServicesController.h"

#include "engine/platform/Application.h"
#include "engine/platform/Device.h"
#include "engine/core/Log.h"
#include "framework/Controllers.h"

namespace Tarn {

void ServicesController::LocateController() { Controllers::Add<ServicesController>(this); }

void ServicesController::InitBindingInjection() {
    isInit = true;
    m_Json = std::make_shared<LibraryJsonModule>();
    // Time formatting service binds here.

    m_DataNormal = std::make_shared<PrefsStoreModule>(m_Json);
    if (engine::Application::isEditor())
        m_DataSecure = std::make_shared<SecurePrefsStoreUtilModule>(m_Json);
    else
        m_DataSecure = std::make_shared<SecurePrefsStoreModule>(m_Json);
    // The remote-configuration store is the plain store.
    m_DataRemote = m_DataNormal;

    // No analytics SDK is linked in any build yet: every build logs through the mock.
    m_ListAnalytics.clear();
    m_ListAnalytics.push_back(std::make_shared<AnalyticEventMock>());

    // Location and server-time modules, the event counters and retention, and the saved services
    // record bind here, in that order.
}

void ServicesController::BehaviourAwake() {
    if (isInitAwake) return;
    Init();
    // Log capture, the main-thread dispatcher, InitServices and the server-time loop run here.
    InitAds();
    isInitAwake = true;
}

void ServicesController::BehaviourStart() {
    // The queued start-up events are raised here once the start-up queue exists.
    StartAds();
}

void ServicesController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    // SDK-ready and ad-ready events are handled here once those services are bound.
    OnAdsEvent(gameEvent);
}

void ServicesController::PushEvent(const TrackingEvent::AnalyticEvent& evt) {
    PushEvent(evt.Name(), evt.GetValue(), evt.GetParams());
}

void ServicesController::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    Init();
    PushCachedEvents();
    if (!param) param = NewAnalyticParams();
    if (!param->is_object()) *param = engine::Json::object();
    // Running count of this event, this one included; made permanent at the next save.
    const std::string key = std::string(EVENT_COUNT_PREFIX) + eventName;
    int count = m_DataNormal->GetInt(key, 0) + 1;
    m_DataNormal->SetInt(key, count);
    (*param)["count"] = count;
    for (auto& module : m_ListAnalytics)
        if (module) module->PushEvent(eventName, value, param);
}

void ServicesController::PushCachedEvents() {
    Init();
    for (auto& module : m_ListAnalytics)
        if (module) module->PushCachedEvents();
}

void ServicesController::SetUserProperty(const std::string& name, const std::string& property) {
    Init();
    for (auto& module : m_ListAnalytics)
        if (module) module->SetUserProperty(name, property);
}

void ServicesController::RequestInAppReview(std::function<void()> callback) {
    engine::Log::Info("Request in-app review");
    if (callback) callback();
}

void ServicesController::OpenUrl(const std::string& url) {
    if (openUrl) openUrl(url);
    else engine::Device::Current().OpenUrl(url);
}

void AnalyticEventMock::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    if (IsDisable) return;
    engine::Json params = param ? *param : engine::Json::object();
    engine::Log::Info("AnalyticMockEvent " + eventName + ": " + params.dump());
    events.push_back({eventName, value, std::move(params)});
}

void AnalyticEventMock::SetUserProperty(const std::string& name, const std::string& property) {
    if (IsDisable) return;
    engine::Log::Info("AnalyticMock SetUserProperty: " + name + "; " + property);
    userProperties.emplace_back(name, property);
}

}  // namespace Tarn
