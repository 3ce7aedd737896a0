#pragma once
// The facade's analytics: the bound modules in fan-out order and the one road of every event.
// Each event gets its running count and the day counters ("count", "Dx", "Dy") and the custom
// parameters of its name, then goes to every module in order, all with the same map.
#include <memory>
#include <string>
#include <vector>

#include "services/Analytics.h"
#include "services/ServicesConfig.h"
#include "services/TrackingEvents.h"

namespace Tarn {

class IDataService;
class ServiceBinding;

class ServiceAnalytics {
public:
    // The mock when analytics are off or not on a device; otherwise the social and the platform
    // modules over their persistent queues in the data folder. Then both attribution modules.
    void Bind(const ServicesConfig& config, const ServicesSettings& settings, ServiceBinding& binding, bool device);
    void AddAttribution(const ServicesConfig& config, bool device);
    // Init on every module, in order.
    void InitModules();
    // The player's consent answer, told to every module.
    void SetPersonalised(bool personalised);

    void Push(const std::string& eventName, float value, AnalyticParams param);
    void PushCached();
    void SetUserProperty(const std::string& name, const std::string& property);
    // The remote switch of the platform module (on unless the remote store says off).
    void ApplyRemoteSwitch(const ServicesConfig* config, IDataService* remote);
    // Once a frame: the platform simulation's batches and the held-back social events.
    void Tick(double realSeconds);

    const std::vector<std::shared_ptr<IAnalyticEvent>>& Modules() const { return m_Modules; }
    PlatformAnalyticModule* Platform() const { return m_Platform; }
    PlatformAnalyticsSim* PlatformSim() const { return m_PlatformSim.get(); }

private:
    ServiceBinding* m_Binding = nullptr;
    std::vector<std::shared_ptr<IAnalyticEvent>> m_Modules;
    std::unique_ptr<PersistentEventQueue> m_PlatformQueue, m_SocialQueue;
    std::shared_ptr<SocialSdkSim> m_SocialSim;
    std::shared_ptr<PlatformAnalyticsSim> m_PlatformSim;
    PlatformAnalyticModule* m_Platform = nullptr;
    std::shared_ptr<AttributionAnalyticModule> m_Attribution;
    std::shared_ptr<SecondAttributionModule> m_SecondAttribution;
};

}  // namespace Tarn
