#pragma once
#include <chrono>

namespace engine {

// Real-time source; tests and headless runs inject a manual one so they can move time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() = 0;  // seconds
};

class SteadyClock final : public Clock {
public:
    double Now() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

class ManualClock final : public Clock {
public:
    double Now() override { return m_Now; }
    void Advance(double seconds) { m_Now += seconds; }
    void Set(double seconds) { m_Now = seconds; }

private:
    double m_Now = 0;
};

// Frame timing of the current runtime. Game time is real delta times the time scale.
struct Time {
    static float deltaTime();
    static float rawDeltaTime();
    static float fixedStepSeconds();
    static double time();          // game seconds since start
    static double realSeconds();  // straight from the clock
    static float timeScale();
    static void set_timeScale(float s);
    static int frameCount();
};

}  // namespace engine
