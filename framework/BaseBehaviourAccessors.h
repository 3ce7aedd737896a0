#pragma once
// Short ways to the shared objects: the services facade, the run and player records, the groups and
// the configuration. The services facade, the two groups and the configuration belong to the layers
// above; here they are only declared, and the accessors find them in the registries those layers
// fill (Controllers, Pool) by the declared name alone. This is the one place a lower layer names
// upper types (README.md, "Layers").
#include "framework/BaseBehaviour.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"

namespace Tarn {

class ServicesController;  // services/
class Game;
class PlayerSecret;
class GamePlayGroup;       // puzzle/
class UIGroup;             // ui/
struct GameConfig;         // level/

// Marker of the plain records (Game, PlayerSecret).
class IData {
public:
    virtual ~IData() = default;
};

class _BaseBehaviour : public ::BaseBehaviour {
public:
    // The facade registered in Controllers; null before it registers.
    static ServicesController* Services();
    // The run and player records, made on their first request.
    static Tarn::Game* Game();
    static PlayerSecret* PlayerData();
    // The groups and the configuration the scene registered in Pool; null until then.
    static GamePlayGroup* GamePlay();
    static UIGroup* UI();
    static GameConfig* Config();
};

// The same accessors for any IData, written IDataExt::Game(record).
struct IDataExt {
    static ServicesController* Services(const IData&) { return _BaseBehaviour::Services(); }
    static Tarn::Game* Game(const IData&) { return _BaseBehaviour::Game(); }
    static GamePlayGroup* GamePlay(const IData&) { return _BaseBehaviour::GamePlay(); }
    static PlayerSecret* PlayerData(const IData&) { return _BaseBehaviour::PlayerData(); }
    static UIGroup* UI(const IData&) { return _BaseBehaviour::UI(); }
    static GameConfig* Config(const IData&) { return _BaseBehaviour::Config(); }
};

// Template record; no code uses it.
struct Empty {
    int emptyData = 0;
};

}  // namespace Tarn
