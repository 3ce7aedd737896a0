#pragma once
// Small enumerations shared by the puzzle classes (32-bit, values as stored and logged).
#include <cstdint>

#include "level/ColorHuman.h"

enum class StateAttack : std::int32_t { Attack = 0, Attacked = 1, WaitingDie = 2 };
enum class TypeCheckHuman : std::int32_t { MoveEnd = 0, MoveEndDancing = 1 };
enum class TypeKey : std::int32_t { InHuman = 0, InRoad = 1 };
enum class StatePlug : std::int32_t { Open = 0, Close = 1 };
enum class DirectionPlug : std::int32_t { MoveHorizontal = 0, MoveVerticle = 1 };
enum class StateLevel : std::int32_t { Idle = 0, MoveHuman = 1, Win = 2, GameOver = 3 };

// Physics layers the puzzle uses.
namespace PuzzleLayers {
inline constexpr int kHuman = 8;
inline constexpr int kHumanMesh = 9;  // renderers of the human model
inline constexpr int kPlug = 10;
inline constexpr int kKey = 11;
inline constexpr int kSensor = 12;
}  // namespace PuzzleLayers
