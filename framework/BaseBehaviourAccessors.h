#pragma once
// Short ways to the shared objects: the services facade, the run and player records, the groups and
// the configuration. Types from higher layers (services, level, ui) are only declared here; each
// accessor is a template whose type parameter defaults to the looked-up type, so its body is
// compiled where it is called (with the type complete there) and the framework library does not
// depend on those layers.
#include "framework/BaseBehaviour.h"
#include "framework/Controllers.h"
#include "framework/Pool.h"

namespace Tarn {

class ServicesController;
class Game;
class PlayerSecret;
class GamePlayGroup;
class UIGroup;
struct GameConfig;

// Marker of the plain records (Game, PlayerSecret).
class IData {
public:
    virtual ~IData() = default;
};

class _BaseBehaviour : public ::BaseBehaviour {
public:
    template <class S = Tarn::ServicesController>
    static S* Services() {
        return Controllers::Get<S>();
    }
    template <class G = Tarn::Game>
    static G* Game() {
        return Pool::Get<G>();
    }
    template <class G = Tarn::GamePlayGroup>
    static G* GamePlay() {
        return Pool::Get<G>();
    }
    template <class P = Tarn::PlayerSecret>
    static P* PlayerData() {
        return Pool::Get<P>();
    }
    template <class U = Tarn::UIGroup>
    static U* UI() {
        return Pool::Get<U>();
    }
    template <class C = Tarn::GameConfig>
    static C* Config() {
        return Pool::Get<C>();
    }
};

// The same accessors for any IData, written IDataExt::Game(record).
struct IDataExt {
    template <class S = Tarn::ServicesController>
    static S* Services(const IData&) {
        return _BaseBehaviour::Services<S>();
    }
    template <class G = Tarn::Game>
    static G* Game(const IData&) {
        return _BaseBehaviour::Game<G>();
    }
    template <class G = Tarn::GamePlayGroup>
    static G* GamePlay(const IData&) {
        return _BaseBehaviour::GamePlay<G>();
    }
    template <class P = Tarn::PlayerSecret>
    static P* PlayerData(const IData&) {
        return _BaseBehaviour::PlayerData<P>();
    }
    template <class U = Tarn::UIGroup>
    static U* UI(const IData&) {
        return _BaseBehaviour::UI<U>();
    }
    template <class C = Tarn::GameConfig>
    static C* Config(const IData&) {
        return _BaseBehaviour::Config<C>();
    }
};

// Template record; no code uses it.
struct Empty {
    int emptyData = 0;
};

}  // namespace Tarn
