/*
 * Starts simulated SDKs and tracks how far each set-up module has come. A module's Init moves its
 * state to Initializing and calls Start on its SDK; the answer later settles the state and reaches
 * the caller's callback. SimulatedSdk picks the answer from its scripted readiness and delivers it
 * through the main-thread queue or a timed task, not from inside Start. Both modules guard that
 * answer with a shared alive flag, because it can arrive after the module is destroyed.
 */
#include "services/SetUpSdk.h"

#include "engine/core/Log.h"
#include "engine/core/MainThreadDispatcher.h"
#include "engine/core/Runtime.h"
#include "engine/tween/Task.h"

namespace Tarn {

SdkReadiness ParseReadiness(const std::string& text) {
    // Empty text counts as ready without the warning; the match is exact, so "Ready" falls through
    // to it.
    if (text == "ready" || text.empty()) return SdkReadiness::Ready;
    if (text == "late") return SdkReadiness::Late;
    if (text == "never") return SdkReadiness::Never;
    if (text == "failing") return SdkReadiness::Failing;
    engine::Log::Warning("Unknown SDK readiness '" + text + "'; ready used");
    return SdkReadiness::Ready;
}

namespace {
// Both parameters live in the coroutine's frame, so the callback outlasts the caller during the
// wait.
engine::Task AnswerLater(double seconds, std::function<void()> answer) {
    co_await engine::WaitRealSeconds{static_cast<float>(seconds)};
    answer();
}
}  // namespace

void SimulatedSdk::Start(std::function<void(bool, std::string)> done) {
    // The flag is shared with the queued answers, so they can set it even if this object is gone
    // by then.
    auto up = m_Up;
    switch (m_Readiness) {
    case SdkReadiness::Never:
        engine::Log::Info(m_Name + " SDK: starting (it will never answer)");
        return;
    case SdkReadiness::Failing:
        engine::MainThreadDispatcher::Main().Enqueue([done] { done(false, "MissingDependencies"); });
        return;
    case SdkReadiness::Ready:
        engine::MainThreadDispatcher::Main().Enqueue([up, done] {
            *up = true;
            done(true, "Available");
        });
        return;
    case SdkReadiness::Late:
        // The wait needs a current Runtime; without one, done is not called.
        if (!engine::Runtime::Current()) return;
        engine::StartTask(nullptr, AnswerLater(m_LateSeconds, [up, done] {
            *up = true;
            done(true, "Available");
        }));
        return;
    }
}

void SetUpPlatformModule::Init(std::function<void(bool)> callback) {
    // Stored before the state check, so a call made while initializing is logged as an error yet
    // its callback receives the pending answer.
    m_CallBack = callback;
    switch (m_State) {
    // A failure is final for this module, unlike the social one, which goes back to NotInit and
    // can be tried again.
    case SdkState::FailInit: engine::Log::Error("Call Init Platform but already fail initialized"); return;
    case SdkState::Initialized: engine::Log::Error("Call Init Platform but initialized"); return;
    case SdkState::Initializing: engine::Log::Error("Call Init Platform while initializing"); return;
    case SdkState::NotInit: break;
    }
    m_State = SdkState::Initializing;
    std::weak_ptr<bool> alive = m_Alive;
    m_Sdk->Start([this, alive](bool ok, std::string result) {
        auto a = alive.lock();
        // Tested before any member is touched: the destructor clears the flag, and the weak
        // pointer is empty once the module is gone.
        if (!a || !*a) return;
        if (ok) {
            m_State = SdkState::Initialized;
            if (m_CallBack) m_CallBack(true);
        } else {
            m_State = SdkState::FailInit;
            engine::Log::Error("Could not resolve all Platform dependencies: " + result);
            if (m_CallBack) m_CallBack(false);
        }
    });
}

void SetUpSocialModule::Init(std::function<void(bool)> callback) {
    if (m_State == SdkState::Initialized) {
        engine::Log::Error("Call Init Social but initialized");
        return;
    }
    if (m_State == SdkState::Initializing) {
        engine::Log::Error("Call Init Social while initializing");
        return;
    }
    // The SDK may already be up through another user of it. The callback still goes through the
    // queue, so it does not run inside Init on this path.
    if (m_Sdk->IsInitialized()) {
        m_State = SdkState::Initialized;
        engine::Log::Info("Social init done");
        engine::MainThreadDispatcher::Main().Enqueue([callback] {
            if (callback) callback(true);
        });
        return;
    }
    m_State = SdkState::Initializing;
    std::weak_ptr<bool> alive = m_Alive;
    m_Sdk->Start([this, alive, callback](bool ok, std::string) {
        auto a = alive.lock();
        if (!a || !*a) return;
        if (ok) {
            m_State = SdkState::Initialized;
            engine::Log::Info("Social init done");
        } else {
            m_State = SdkState::NotInit;
            engine::Log::Error("Social init fail");
        }
        const auto type = m_Loud ? engine::LogType::Warning : engine::LogType::Log;
        engine::Log::Write(type, "Social SDK Version: " + m_Sdk->Version());
        engine::Log::Write(type, "Social AppID: " + (m_AppId.empty() ? std::string("null") : m_AppId));
        // Already on the main thread (the simulated SDK answers through the queue).
        if (callback) callback(ok);
    });
}

}  // namespace Tarn
