#pragma once
// The persistent root of the developer modules: it holds the console, the sheet downloader and
// the notification module, and at start fixes the frame rate and the log level.
#include "engine/core/Component.h"

namespace _TarnModules {

class CheatCode;
class SheetToCSV;
class NotificationBehaviour;

class ModuleController : public engine::Component {
public:
    static constexpr const char* LOG_ENABLED_KEY = "engineLogger.logEnabled";

    static inline ModuleController* instance = nullptr;
    static inline CheatCode* cheatCode = nullptr;
    static inline SheetToCSV* sheetToCsv = nullptr;
    static inline NotificationBehaviour* notificationBehaviour = nullptr;

    void Awake() override;
    void OnDestroy() override;

private:
    bool m_IsInstance = false;
};

}  // namespace _TarnModules
