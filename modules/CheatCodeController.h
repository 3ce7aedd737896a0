#pragma once
// The game's own console entries: jump to a level, wipe saved data, switch ads off, force a win,
// read level facts, switch gameplay variants and edit the run record's fields.
#include <functional>
#include <string>

#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"
#include "modules/FieldTable.h"

namespace Tarn {
class Game;
}

namespace _TarnModules {
template <>
struct FieldTable<Tarn::Game> {
    static const std::vector<Field<Tarn::Game>>& Get();
};
}  // namespace _TarnModules

namespace Tarn {

class CheatCodeController : public _BaseBehaviour,
                            public IController,
                            public IEventListener,
                            public IEventStart {
public:
    // Ends the application (the front end sets it; tests record it). Absent: logged only.
    static inline std::function<void()> quitApplication;

    void LocateController() override;
    bool IsActive() override { return IsOwnActive(); }
    void BehaviourStart() override;
    void OnEventRaise(const std::string& gameEvent, const EventParam& param) override;

    // The entries, registered on the console of the module root (BehaviourStart).
    void RegisterCheats();

private:
    static void Quit();
};

}  // namespace Tarn
