#pragma once
// Object templates, meshes and materials of the puzzle, and the lookups the puzzle classes use.
#include <string>

#include "engine/render/Render.h"
#include "level/ColorHuman.h"

namespace engine {
class Entity;
}

// Registers every puzzle template with Tarn::TemplateLibrary and the meshes and materials with
// engine::AssetLibrary. Safe to call more than once.
void RegisterPuzzleTemplates();

namespace PuzzleAssets {
// A material of the asset library by name; null when the name is empty or unknown.
engine::MaterialRef Material(const std::string& name);
// The human material of a colour for the current theme (Game.isAltModelTheme); null when the
// configuration has none.
engine::MaterialRef HumanMaterial(ColorHuman color);
// The human template of the current theme.
std::string HumanTemplate();
// Builds a named template under parent; null when absent.
engine::Entity* Instantiate(const std::string& name, engine::Entity* parent);
}  // namespace PuzzleAssets
