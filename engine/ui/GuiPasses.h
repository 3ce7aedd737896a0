#pragma once
// The developer GUI's passes: code that draws through Imgui registers a pass with
// `rt.Service<GuiPasses>().Add(fn)`, and the front end runs every pass once per rendered frame
// with its Imgui. Kept here so console code needs no front end to register.
#include <functional>
#include <vector>

namespace engine {

class Imgui;
class Runtime;

class GuiPasses {
public:
    using Pass = std::function<void(Imgui&)>;

    explicit GuiPasses(Runtime&) {}
    // Passes run in the order they were added. The id is for Remove.
    int Add(Pass pass);
    void Remove(int id);
    // A pass may add or remove passes: additions run from the next Run, removals at once.
    void Run(Imgui& gui);
    bool empty() const { return m_Passes.empty(); }

    // Set while a pass covers the whole screen (the open console): the front end then keeps
    // every pointer event from the game, not only those over a control.
    bool capturePointer = false;

private:
    struct Entry {
        int id;
        Pass fn;
        bool alive = true;
    };
    std::vector<Entry> m_Passes;
    int m_Next = 1;
    int m_Running = 0;
};

}  // namespace engine
