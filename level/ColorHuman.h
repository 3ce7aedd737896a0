#pragma once
// Colour of a crowd and of each human. Shared by the level data and the puzzle classes, so it lives
// at the lowest layer that needs it (global namespace, like the puzzle classes).
#include <cstdint>

enum class ColorHuman : std::int32_t { Red = 0, Green = 1, Gray = 2 };
