/*
 * Registers the controller and the group under their own concrete types, and logs when the
 * controller receives the NONE event.
 */
#include "framework/Templates.h"

#include "engine/core/Log.h"
#include "framework/EventList.h"

namespace Tarn {

void _EmptyController::LocateController() { Controllers::Add<_EmptyController>(this); }

void _EmptyController::OnEventRaise(const std::string& gameEvent, const EventParam&) {
    if (gameEvent == EventList::NONE) engine::Log::Info("event none");
}

void _EmptyGroup::LocateGroup() { Pool::Set<_EmptyGroup>(this); }

}  // namespace Tarn
