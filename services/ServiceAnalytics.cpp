/*
 * Builds the list of analytics modules and sends every event, user property and consent answer
 * through it in list order. Bind fills the list with either the mock or the social and platform
 * modules, and AddAttribution appends two more. Push completes an event's parameters from the
 * binding's counters before handing it on, while Tick keeps the simulation and the social queue
 * moving. Bind must come before Push, which uses the stored binding without a check.
 */
#include "services/ServiceAnalytics.h"

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "services/ServiceBinding.h"

namespace Tarn {

// Takes the social SDK and the platform set-up from the binding as they are now, so on a device
// ServiceBinding::StartSdks must have run first; until then both are null.
void ServiceAnalytics::Bind(const ServicesConfig& config, const ServicesSettings& settings, ServiceBinding& binding,
                            bool device) {
    m_Binding = &binding;
    // A second Bind starts from an empty list, otherwise each event would reach old and new
    // modules alike.
    m_Modules.clear();
    // This path makes no queue, simulation or platform module, which is why Tick and
    // ApplyRemoteSwitch test their pointers.
    if (config.IsTestNoAnalytic || !device) {
        m_Modules.push_back(std::make_shared<AnalyticEventMock>());
        return;
    }
    const std::filesystem::path dir = engine::Application::dataFolder();
    const auto cap = settings.AnalyticsQueueCap();
    // The modules and the simulation receive raw pointers to these queues, so the queues must live
    // as long as those are in use.
    m_SocialQueue = std::make_unique<PersistentEventQueue>(dir / "analytics-social.sqlite", cap);
    m_PlatformQueue = std::make_unique<PersistentEventQueue>(dir / "analytics-platform.sqlite", cap);
    m_SocialSim = std::make_shared<SocialSdkSim>(binding.SocialSdk());
    m_PlatformSim = std::make_shared<PlatformAnalyticsSim>(
        m_PlatformQueue.get(), settings.Get("analyticsCollectorUrl"),
        settings.AnalyticsBatchSize(),
        settings.HttpTimeoutSeconds());
    m_Modules.push_back(std::make_shared<SocialAnalyticEvent>(m_SocialSim.get(), m_SocialQueue.get()));
    auto platform =
        std::make_shared<PlatformAnalyticModule>(binding.SetUpPlatform(), m_PlatformSim.get(), m_PlatformQueue.get());
    // The concrete pointer is for ApplyRemoteSwitch; the shared entry in m_Modules keeps the
    // module alive.
    m_Platform = platform.get();
    m_Modules.push_back(platform);
    engine::Log::Warning("Platform Analytic SDK Version: " + config.platformSDKVersion);
}

// Appends to whatever Bind left, the mock included, so these two get each event last. Each call
// adds another pair.
void ServiceAnalytics::AddAttribution(const ServicesConfig& config, bool device) {
    if (engine::Application::isEditor()) {
        engine::Log::Warning("Attribution Android ID: " + config.attributionConfig.androidID);
        engine::Log::Warning("Attribution iOS ID: " + config.attributionConfig.iosID);
    }
    m_Attribution = std::make_shared<AttributionAnalyticModule>(config.attributionConfig.androidID,
                                                                config.attributionConfig.iosID, device);
    m_SecondAttribution = std::make_shared<SecondAttributionModule>(config.secondAttributionConfig.androidID,
                                                                    config.secondAttributionConfig.iosID, device);
    m_Modules.push_back(m_Attribution);
    m_Modules.push_back(m_SecondAttribution);
}

// Reaches only the modules already in the list, so it belongs after both Bind and AddAttribution.
void ServiceAnalytics::InitModules() {
    for (auto& m : m_Modules) m->Init();
}

void ServiceAnalytics::SetPersonalised(bool personalised) {
    for (auto& m : m_Modules) m->SetPersonalised(personalised);
}

// Cached events are pushed first, so they go ahead of the new one. The counters are written into
// the caller's own map, so a map reused for another event still carries the earlier entries.
void ServiceAnalytics::Push(const std::string& eventName, float value, AnalyticParams param) {
    PushCached();
    if (!param) param = NewAnalyticParams();
    // The named entries below need an object; any other kind of value is dropped and replaced by
    // an empty one.
    if (!param->is_object()) *param = engine::Json::object();
    (*param)["count"] = m_Binding->EventCount()->IncreaseCount(eventName);
    (*param)["Dx"] = m_Binding->Retention()->m_CountDate;
    (*param)["Dy"] = m_Binding->Retention()->m_CountDay;
    // Custom parameters are merged last and win over equal names. If the running count is 5 and
    // the custom function returns "count" as 9, the modules get 9.
    if (const auto& custom = m_Binding->Data().dictCustomParams) {
        auto it = custom->find(eventName);
        if (it != custom->end() && it->second) {
            engine::Json extra = it->second();
            if (extra.is_object())
                for (auto e = extra.begin(); e != extra.end(); ++e) (*param)[e.key()] = e.value();
        }
    }
    for (auto& module : m_Modules)
        if (module) module->PushEvent(eventName, value, param);
}

void ServiceAnalytics::PushCached() {
    for (auto& module : m_Modules)
        if (module) module->PushCachedEvents();
}

void ServiceAnalytics::SetUserProperty(const std::string& name, const std::string& property) {
    for (auto& module : m_Modules)
        if (module) module->SetUserProperty(name, property);
}

// The stored value means "on" and is inverted into IsDisable. A missing key reads as true and
// leaves the module enabled; without a config, key, module or store the flag stays as it was.
void ServiceAnalytics::ApplyRemoteSwitch(const ServicesConfig* config, IDataService* remote) {
    if (config && config->remoteCustomEventPlatform && m_Platform && remote)
        m_Platform->IsDisable = !remote->GetBool(config->remoteCustomEventPlatform->keyName, true);
}

void ServiceAnalytics::Tick(double realSeconds) {
    if (m_PlatformSim) m_PlatformSim->Tick(realSeconds);
    if (m_SocialQueue) m_SocialQueue->Flush();  // writes what an unwritable file held back
}

void AnalyticEventMock::PushEvent(const std::string& eventName, float value, AnalyticParams param) {
    if (IsDisable) return;
    // A copy, because the map is shared with the caller and the other modules; later changes must
    // not alter the recorded event.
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
