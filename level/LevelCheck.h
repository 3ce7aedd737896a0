#pragma once
// The one check of level data, used by the game's loader, tarn-sim and tarn-level alike: the JSON
// is checked before it is read (nesting depth, field types, whole numbers in range, finite
// coordinates of sane size, names without control bytes), then the level read from it (crowds of
// 1 to kMaxCrowdHumans humans and at most kCrowdSlots in all, crowds and bars on the floor, a
// floor the walkable surface can cover, no more walls and bars than it can carve).
#include <string>
#include <string_view>
#include <vector>

#include "level/JsonFields.h"
#include "level/LevelDataAsset.h"

namespace Tarn::LevelCheck {

inline constexpr int kCrowdSlots = 60;       // slots of the crowd template: the humans of a level
inline constexpr int kMaxCrowdHumans = 60;   // one crowd
inline constexpr int kMaxDepth = 32;         // level objects inside one another
inline constexpr float kMaxCoordinate = 1000.0f;
inline constexpr float kMaxFloorSide = 64.0f;  // walkable surface side, units
inline constexpr int kMaxObstacles = 256;      // walls and bars the walkable surface carves
inline constexpr int kMaxNodeID = 1000;

// A problem at a field: `path` like "rootLevelObj.childs[1].crowdData.numberHuman".
struct Problem {
    std::string path;
    std::string message;
};

// The JSON of a level data file, before it is read.
std::vector<Problem> CheckJson(const Json& j);
// Level data after it is read.
std::vector<Problem> CheckData(const LevelDataAsset& level);
// Both, and the reading in between; problems as "file: path: message", control bytes escaped.
// Returns false (level left at its defaults) when there is any problem.
bool ReadLevel(const Json& j, const std::string& file, LevelDataAsset& level, std::vector<std::string>& errors);

// Control bytes as \xNN, so a message never carries raw control bytes of bad input.
std::string Escape(std::string_view text);
// "file: path: message", escaped.
std::string Format(const std::string& file, const Problem& p);

}  // namespace Tarn::LevelCheck
