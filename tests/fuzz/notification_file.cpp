// Reminders: the first byte picks the reminder asset (NotificationData.json: every message and
// time it gives) or the pending-reminders file of the data folder (read from disk at start, then
// a few frames of delivery and a fresh schedule).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "FuzzSupport.h"
#include "engine/platform/Json.h"
#include "modules/Notification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarn_fuzz::Quiet();
    if (size == 0) return 0;
    auto text = tarn_fuzz::Text(data + 1, size - 1);
    using namespace _TarnModules;
    if (data[0] % 2 == 0) {
        auto json = engine::ParseJson(text);
        if (!json) return 0;
        NotificationData asset;
        try {
            FromJson(*json, asset);
        } catch (const std::exception&) {
            return 0;  // the loader catches and logs these
        }
        (void)asset.RandomMessage();
        for (int i = 0; i < static_cast<int>(asset.listInfo.size()); ++i) {
            (void)asset.GetMessage(i);
            (void)asset.GetTimeSpan(i);
        }
    } else {
        static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                                  ("tarn-fuzz-notes-" + std::to_string(getpid())) / "notifications.json";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        auto now = std::chrono::system_clock::time_point(std::chrono::hours(500000));
        FileNotification notes(file, [](const std::string&, const std::string&) {}, [&now] { return now; });
        for (int frame = 0; frame < 3; ++frame) {
            (void)notes.Deliver();
            now += std::chrono::hours(24 * 365 * 30);  // the clock itself ends near the year 2262
        }
        notes.ScheduleNotification("Tarn", "again", std::chrono::hours(8));
    }
    return 0;
}
