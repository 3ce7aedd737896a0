#pragma once
// Callbacks queued from any thread and run on the main thread. The runtime drains the
// process-wide queue once per frame, after the frame update and before tasks.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace engine {

class MainThreadDispatcher {
public:
    using Callback = std::function<void()>;

    // The process-wide queue; Runtime::Frame drains it.
    static MainThreadDispatcher& Main();

    // Safe from any thread.
    void Enqueue(Callback fn);
    // Runs what was queued before the call, in order, on the calling thread. Work queued while
    // draining waits for the next call, so a callback that re-queues itself cannot stall a frame.
    // A callback that throws is logged; the rest still run. Returns the number run.
    std::size_t Drain();
    std::size_t pending() const;

private:
    mutable std::mutex m_Mutex;
    std::deque<Callback> m_Queue;
};

}  // namespace engine
