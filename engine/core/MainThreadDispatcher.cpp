/*
 * Moves callbacks from any thread into a locked queue, which Drain takes over whole and runs on
 * its caller's thread.
 */
#include "engine/core/MainThreadDispatcher.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"

namespace engine {

MainThreadDispatcher& MainThreadDispatcher::Main() {
    static MainThreadDispatcher instance;
    return instance;
}

void MainThreadDispatcher::Enqueue(Callback fn) {
    // Calling an empty std::function would throw, so it is dropped here.
    if (!fn) return;
    std::lock_guard lock(m_Mutex);
    m_Queue.push_back(std::move(fn));
}

std::size_t MainThreadDispatcher::Drain() {
    std::deque<Callback> batch;
    {
        // The lock covers only the swap, so a callback can call Enqueue without deadlocking.
        std::lock_guard lock(m_Mutex);
        batch.swap(m_Queue);
    }
    for (auto& fn : batch) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Main-thread callback failed: ") + e.what());
        } catch (...) {
            Log::Exception("Main-thread callback failed");
        }
    }
    return batch.size();
}

std::size_t MainThreadDispatcher::pending() const {
    std::lock_guard lock(m_Mutex);
    return m_Queue.size();
}

}  // namespace engine
