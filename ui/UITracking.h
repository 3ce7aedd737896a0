#pragma once
// The game's UI analytics: named events with the tracked level as their "level" parameter.
#include <string>

#include "framework/Controllers.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "services/ServicesController.h"

namespace Tarn {

inline void PushLevelEvent(const std::string& eventName) {
    ServicesController* services = Controllers::Get<ServicesController>();
    if (!services) return;
    AnalyticParams params = NewAnalyticParams();
    if (PlayerSecret* player = Pool::Get<PlayerSecret>()) (*params)["level"] = player->levelTracking;
    services->PushEvent(eventName, 1.0f, params);
}

}  // namespace Tarn
