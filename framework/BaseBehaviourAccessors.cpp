/*
 * Forwards each accessor to a shared registry on every call, keeping no pointer here: Controllers
 * for the services facade, Pool for the rest.
 */
#include "framework/BaseBehaviourAccessors.h"

#include "framework/Controllers.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"

namespace Tarn {

ServicesController* _BaseBehaviour::Services() { return Controllers::Lookup<ServicesController>(); }
// Qualified because plain Game would name this member function here.
Game* _BaseBehaviour::Game() { return Pool::Get<Tarn::Game>(); }
PlayerSecret* _BaseBehaviour::PlayerData() { return Pool::Get<PlayerSecret>(); }
GamePlayGroup* _BaseBehaviour::GamePlay() { return Pool::Lookup<GamePlayGroup>(); }
UIGroup* _BaseBehaviour::UI() { return Pool::Lookup<UIGroup>(); }
GameConfig* _BaseBehaviour::Config() { return Pool::Lookup<GameConfig>(); }

}  // namespace Tarn
