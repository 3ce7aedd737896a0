/*
 * Creates the service implementations and hands them out through plain pointers, while the shared
 * pointers here keep them alive. Bind comes first, since the other steps use its stores and Save
 * needs its services record. StartSdks and BindAccounts add the rest, and until they run their
 * getters return null.
 */
#include "services/ServiceBinding.h"

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "framework/Pool.h"

namespace Tarn {

// The order follows the dependencies: JSON before the stores, the stores before the counters, and
// the server time before the retention module that receives it. Several modules get raw pointers
// to earlier ones, so moving a line up could pass them null.
void ServiceBinding::Bind(const ServicesSettings& settings, engine::Object* taskRunner) {
    m_Bound = true;
    const double timeout = settings.HttpTimeoutSeconds();
    engine::Log::Info("Services settings: " + settings.Describe());
    m_Json = std::make_shared<LibraryJsonModule>();
    m_Time = std::make_shared<TimeModule>();

    m_DataNormal = std::make_shared<PrefsStoreModule>(m_Json);
    if (engine::Application::isEditor())
        m_DataSecure = std::make_shared<SecurePrefsStoreUtilModule>(m_Json);
    else
        m_DataSecure = std::make_shared<SecurePrefsStoreModule>(m_Json);

    m_Location = std::make_shared<UserLocationIP>(m_Json.get(), settings.Get("geolocationUrl"), timeout);
    m_TimeServer = std::make_shared<TimeServerModule>(taskRunner, m_Json.get(), timeout);

    m_EventCount = std::make_shared<EventCountModule>(m_DataNormal.get());
    m_Retention = std::make_shared<RetentionModule>(m_DataNormal.get(), m_TimeServer.get());

    m_ServiceData = m_DataSecure->GetObject<std::shared_ptr<ServiceData>>(SERVICE_DATA_KEY, std::make_shared<ServiceData>());
    // The read can still yield a null pointer, and Data() and Save dereference the record without
    // a check.
    if (!m_ServiceData) m_ServiceData = std::make_shared<ServiceData>();
    // The pool is given the same pointer that Save writes from, not a separate record.
    Pool::Set<ServiceData>(m_ServiceData);

    // The remote-configuration store is the plain store.
    m_DataRemote = m_DataNormal;
}

// A missing flag reads as true, which marks the first run. A second call in the same run returns
// false, so the caller has to keep the answer.
bool ServiceBinding::TakeFirstRun() {
    const bool first = m_DataNormal->GetBool(SERVICE_FIRST_TIME, true);
    if (first) m_DataNormal->SetBool(SERVICE_FIRST_TIME, false);
    return first;
}

void ServiceBinding::StartSdks(const ServicesSettings& settings, bool device, std::function<void()> onSocial,
                               std::function<void()> onPlatform) {
    // Mocks fill both places first. If the social Init calls back at once, SetUpPlatform() already
    // returns an object although the real platform module is made only later.
    m_SetUpSocial = std::make_shared<SetUpSdkMock>();
    m_SetUpPlatform = std::make_shared<SetUpSdkMock>();
    const double late = settings.SdkLateSeconds();
    m_SocialSdk = std::make_shared<SimulatedSdk>("Social", ParseReadiness(settings.Get("socialSdkReadiness")), late);
    m_PlatformSdk =
        std::make_shared<SimulatedSdk>("Platform", ParseReadiness(settings.Get("platformSdkReadiness")), late);
    m_SetUpSocial = std::make_shared<SetUpSocialModule>(m_SocialSdk, "", device);
    m_SetUpSocial->Init([onSocial = std::move(onSocial)](bool) {
        if (onSocial) onSocial();
    });
    m_SetUpPlatform = std::make_shared<SetUpPlatformModule>(m_PlatformSdk);
    m_SetUpPlatform->Init([onPlatform = std::move(onPlatform)](bool ok) {
        if (ok && onPlatform) onPlatform();
    });
}

// The leaderboard is made before the score module, which receives a pointer to it and to the
// secure store. Bind must have made the stores.
void ServiceBinding::BindAccounts() {
    m_Login = std::make_shared<LoginMock>();
    m_LeaderBoard = std::make_shared<LeaderBoardMock>();
    m_Score = std::make_shared<ScoreModule>(m_DataSecure.get(), m_LeaderBoard.get());
    m_ABTest = std::make_shared<AnalyticABTestModule>(m_DataNormal.get());
    m_DataRemote = m_DataNormal;
}

// The record is put into the secure store before that store is saved; the other way round, the
// file would miss the latest changes.
void ServiceBinding::Save() {
    m_DataSecure->SetObject(SERVICE_DATA_KEY, *m_ServiceData);
    m_DataNormal->Save();
    m_DataSecure->Save();
}

}  // namespace Tarn
