#pragma once
// Start-up of the outside SDKs. No vendor SDK is linked: each set-up module drives a simulated
// SDK behind the interface a device binding would implement, whose readiness is scripted
// (ready at the next frame, late after a delay, never, or failing).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace Tarn {

enum class SdkState { NotInit = 0, Initializing = 1, Initialized = 2, FailInit = 3 };

class ISetUpSdkService {
public:
    virtual ~ISetUpSdkService() = default;
    virtual void Init(std::function<void(bool)> callback) = 0;
    virtual SdkState GetState() = 0;
    virtual bool IsReady() = 0;
};

enum class SdkReadiness { Ready, Late, Never, Failing };
// "ready", "late", "never", "failing"; anything else is Ready with a warning.
SdkReadiness ParseReadiness(const std::string& text);

// What a device binding of an SDK's start-up does: start, and answer later on some thread.
// The answer is brought to the main thread by the caller's dispatcher.
class ISdkStarter {
public:
    virtual ~ISdkStarter() = default;
    virtual bool IsInitialized() = 0;
    // done(true) when the SDK is up; done(false) or never according to the SDK.
    virtual void Start(std::function<void(bool ok, std::string result)> done) = 0;
    virtual std::string Version() = 0;
};

// The simulated SDK: answers through the main-thread queue (ready: next frame; late: after
// lateSeconds of real time; failing: an error result; never: no answer at all).
class SimulatedSdk : public ISdkStarter {
public:
    SimulatedSdk(std::string name, SdkReadiness readiness, double lateSeconds = 3.0)
        : m_Name(std::move(name)), m_Readiness(readiness), m_LateSeconds(lateSeconds) {}
    bool IsInitialized() override { return *m_Up; }
    void Start(std::function<void(bool, std::string)> done) override;
    std::string Version() override { return "sim-1.0"; }
    SdkReadiness readiness() const { return m_Readiness; }

private:
    std::string m_Name;
    SdkReadiness m_Readiness;
    double m_LateSeconds;
    std::shared_ptr<bool> m_Up = std::make_shared<bool>(false);
};

class SetUpPlatformModule : public ISetUpSdkService {
public:
    explicit SetUpPlatformModule(std::shared_ptr<ISdkStarter> sdk) : m_Sdk(std::move(sdk)) {}
    void Init(std::function<void(bool)> callback) override;
    SdkState GetState() override { return m_State; }
    bool IsReady() override { return m_State == SdkState::Initialized; }

private:
    std::shared_ptr<ISdkStarter> m_Sdk;
    SdkState m_State = SdkState::NotInit;
    std::function<void(bool)> m_CallBack;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);

public:
    ~SetUpPlatformModule() override { *m_Alive = false; }
};

class SetUpSocialModule : public ISetUpSdkService {
public:
    // loud: the SDK facts as warnings (device builds); plain log lines otherwise.
    SetUpSocialModule(std::shared_ptr<ISdkStarter> sdk, std::string appId, bool loud = true)
        : m_Sdk(std::move(sdk)), m_AppId(std::move(appId)), m_Loud(loud) {}
    ~SetUpSocialModule() override { *m_Alive = false; }
    void Init(std::function<void(bool)> callback) override;
    SdkState GetState() override { return m_State; }
    bool IsReady() override { return m_State == SdkState::Initialized; }
    ISdkStarter* sdk() { return m_Sdk.get(); }

private:
    std::shared_ptr<ISdkStarter> m_Sdk;
    std::string m_AppId;
    bool m_Loud;
    SdkState m_State = SdkState::NotInit;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

class SetUpSdkMock : public ISetUpSdkService {
public:
    void Init(std::function<void(bool)> callback) override {
        if (callback) callback(false);
    }
    SdkState GetState() override { return SdkState::FailInit; }
    bool IsReady() override { return false; }
};

}  // namespace Tarn
