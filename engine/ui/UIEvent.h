#pragma once
// A list of listeners that a UI element invokes (a button's click, a popup's show). Listeners may
// add or remove listeners while it is invoked; the change applies from the next Invoke.
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class BasicUIEvent {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener. Empty functions are ignored (id 0).
    int AddListener(Listener fn) {
        if (!fn) return 0;
        m_Listeners.push_back({++m_NextId, std::move(fn)});
        return m_NextId;
    }
    void RemoveListener(int id) {
        std::erase_if(m_Listeners, [id](const Entry& e) { return e.id == id; });
    }
    void RemoveAllListeners() { m_Listeners.clear(); }
    int listenerCount() const { return static_cast<int>(m_Listeners.size()); }

    void Invoke(Args... args) const {
        auto snapshot = m_Listeners;  // listeners may rebind the event they are called from
        for (auto& e : snapshot) e.fn(args...);
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> m_Listeners;
    int m_NextId = 0;
};

using UIEvent = BasicUIEvent<>;

}  // namespace engine
