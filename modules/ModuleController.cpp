/*
 * Keeps one controller alive across scene loads and publishes the console, sheet downloader and
 * notification component of its tree through static pointers. A second controller destroys its own
 * entity and leaves that state alone.
 */
#include "modules/ModuleController.h"

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "modules/CheatCode.h"
#include "modules/Notification.h"
#include "modules/SheetToCSV.h"

namespace _TarnModules {

void ModuleController::Awake() {
    if (instance) {
        entity()->scene()->Destroy(entity());
        return;
    }
    instance = this;
    m_IsInstance = true;
    entity()->scene()->KeepAcrossLoads(entity());
    cheatCode = entity()->FindInTree<CheatCode>(true);
    sheetToCsv = entity()->FindInTree<SheetToCSV>(true);
    notificationBehaviour = entity()->FindInTree<NotificationBehaviour>(true);
    engine::Runtime::Get().frameRateCap = 60;
    bool forced = engine::Prefs::HasKey(LOG_ENABLED_KEY) && engine::Prefs::GetInt(LOG_ENABLED_KEY) == 1;
    engine::Log::SetShowAll(forced || engine::Application::isEditor());
}

void ModuleController::OnDestroy() {
    // A rejected duplicate is destroyed too; without this check it would clear the pointers of the
    // live controller.
    if (!m_IsInstance) return;
    instance = nullptr;
    cheatCode = nullptr;
    sheetToCsv = nullptr;
    notificationBehaviour = nullptr;
}

}  // namespace _TarnModules
