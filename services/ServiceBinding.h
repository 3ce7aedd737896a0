#pragma once
// The facade's binding: one implementation per service interface, made once and owned here. The
// stores, JSON, time, server time, region and the analytics counters come first (Bind); the SDK
// set-up modules and the account services once the start-up begins (StartSdks, BindAccounts).
#include <functional>
#include <memory>

#include "framework/DataService.h"
#include "services/ABTest.h"
#include "services/AccountMocks.h"
#include "services/Analytics.h"
#include "services/ServicesConfig.h"
#include "services/SetUpSdk.h"
#include "services/TimeServer.h"
#include "services/TrackingEvents.h"
#include "services/UserLocation.h"

namespace engine {
class Object;
}

namespace Tarn {

class ServiceBinding {
public:
    static constexpr const char* SERVICE_DATA_KEY = "ServiceData";
    static constexpr const char* SERVICE_FIRST_TIME = "ServiceFirstTime";

    // Binds everything a store or counter needs; loads the saved services record (the default
    // record when it is missing or unreadable) and registers it in the pool. The timed requests
    // (server time) run on taskRunner.
    void Bind(const ServicesSettings& settings, engine::Object* taskRunner);
    // Reads the first-run flag and clears it for the next run; true on the first run.
    bool TakeFirstRun();
    // The SDK set-up modules with their simulated SDKs, the social one started first; onSocial
    // runs with whatever result it reports, onPlatform only on success.
    void StartSdks(const ServicesSettings& settings, bool device, std::function<void()> onSocial,
                   std::function<void()> onPlatform);
    // Login, leaderboard, score and the A/B tests.
    void BindAccounts();
    // The services record into the secure store, then both stores to disk.
    void Save();

    bool IsBound() const { return m_Bound; }
    IJsonService* Json() const { return m_Json.get(); }
    IDataService* DataNormal() const { return m_DataNormal.get(); }
    IDataService* DataSecure() const { return m_DataSecure.get(); }
    IDataService* DataRemote() const { return m_DataRemote.get(); }
    ITimeService* Time() const { return m_Time.get(); }
    TimeServerModule* TimeServer() const { return m_TimeServer.get(); }
    UserLocationIP* Location() const { return m_Location.get(); }
    IAnalyticABTestService* ABTest() const { return m_ABTest.get(); }
    ILoginService* Login() const { return m_Login.get(); }
    ILeaderBoardService* LeaderBoard() const { return m_LeaderBoard.get(); }
    IScoreService* Score() const { return m_Score.get(); }
    EventCountModule* EventCount() const { return m_EventCount.get(); }
    RetentionModule* Retention() const { return m_Retention.get(); }
    ServiceData& Data() const { return *m_ServiceData; }
    ISetUpSdkService* SetUpSocial() const { return m_SetUpSocial.get(); }
    ISetUpSdkService* SetUpPlatform() const { return m_SetUpPlatform.get(); }
    ISdkStarter* SocialSdk() const { return m_SocialSdk.get(); }

private:
    bool m_Bound = false;
    std::shared_ptr<IJsonService> m_Json;
    std::shared_ptr<IDataService> m_DataNormal;
    std::shared_ptr<IDataService> m_DataSecure;
    std::shared_ptr<IDataService> m_DataRemote;
    std::shared_ptr<ITimeService> m_Time;
    std::shared_ptr<TimeServerModule> m_TimeServer;
    std::shared_ptr<UserLocationIP> m_Location;
    std::shared_ptr<EventCountModule> m_EventCount;
    std::shared_ptr<RetentionModule> m_Retention;
    std::shared_ptr<ServiceData> m_ServiceData;
    std::shared_ptr<ISetUpSdkService> m_SetUpSocial;
    std::shared_ptr<ISetUpSdkService> m_SetUpPlatform;
    std::shared_ptr<ISdkStarter> m_SocialSdk, m_PlatformSdk;
    std::shared_ptr<IAnalyticABTestService> m_ABTest;
    std::shared_ptr<ILoginService> m_Login;
    std::shared_ptr<ILeaderBoardService> m_LeaderBoard;
    std::shared_ptr<IScoreService> m_Score;
};

}  // namespace Tarn
