#include "engine/ui/GuiPasses.h"

#include <utility>

namespace engine {

int GuiPasses::Add(Pass pass) {
    m_Passes.push_back({m_Next, std::move(pass)});
    return m_Next++;
}

void GuiPasses::Remove(int id) {
    if (m_Running == 0) {
        std::erase_if(m_Passes, [id](const Entry& e) { return e.id == id; });
        return;
    }
    for (Entry& e : m_Passes)
        if (e.id == id) e.alive = false;
}

void GuiPasses::Run(Imgui& gui) {
    ++m_Running;
    // Indexes, since a pass may append; the count taken now leaves new passes for the next run.
    const size_t n = m_Passes.size();
    for (size_t i = 0; i < n; ++i) {
        if (!m_Passes[i].alive) continue;
        Pass fn = m_Passes[i].fn;  // the pass may remove itself
        fn(gui);
    }
    if (--m_Running == 0) std::erase_if(m_Passes, [](const Entry& e) { return !e.alive; });
}

}  // namespace engine
