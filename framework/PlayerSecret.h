#pragma once
// The saved player record: level reached, counters and settings. Stored as JSON under
// "PlayerData" in the secure store; members missing from the stored text keep their defaults.
#include <optional>
#include <string>

#include "engine/platform/Json.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Game.h"

namespace Tarn {

class PlayerSecret : public IData {
public:
    // Pattern of lastPlayTime (month/day/year, 24-hour clock).
    static constexpr const char* DATE_TIME_FORMAT = "MM/dd/yyyy HH:mm:ss";

    std::optional<std::string> lastVersion;
    std::optional<std::string> lastPlayTime;
    bool isNoAds = false;
    int gold = 0;
    int level = 1;
    int levelTracking = 1;
    int levelFirstTime = 0;
    int levelRate = 10;
    bool vibration = true;
    int undoCount = 1;
    bool haveAlreadyRate = false;
    bool sound = true;  // sound effects on; stored last, after the record's older members

    // Levels run from 1 to kMaxLevel; a win at the last one stays there.
    static constexpr int kMaxLevel = 999'999;
    static int ClampLevel(int n) { return n < 1 ? 1 : n > kMaxLevel ? kMaxLevel : n; }
    void AddLevel() { level = ClampLevel(level < kMaxLevel ? level + 1 : kMaxLevel); }
    void SetLevel(int n) { level = ClampLevel(n); }
    // lastPlayTime = now (local time) in DATE_TIME_FORMAT.
    void SaveLastPlayTime();
    // lastPlayTime read leniently; the current time when it cannot be read.
    DateTime GetLastPlayDateTime() const;
    void SetUndoCount(int count) { undoCount = count; }
    void UseUndo() { --undoCount; }

    // The text form of a moment in DATE_TIME_FORMAT (local time), and a lenient reading of one.
    static std::string FormatDateTime(DateTime t);
    static std::optional<DateTime> ParseDateTime(const std::string& text);
    // The record in a stored JSON tree; nullopt when the tree is not an object, a member has the
    // wrong type, or an int member holds a number an int cannot (1e300, 3e9, 2.5). A level outside
    // 1..kMaxLevel is clamped into it.
    static std::optional<PlayerSecret> FromJson(const engine::Json& tree);
};

TARN_JSON_FIELDS(PlayerSecret, lastVersion, lastPlayTime, isNoAds, gold, level, levelTracking, levelFirstTime,
                 levelRate, vibration, undoCount, haveAlreadyRate, sound)

}  // namespace Tarn
