/*
 * Stamps level start and end from the wall clock; their difference goes negative when the end
 * stamp is older.
 */
#include "framework/Game.h"

namespace Tarn {

int Game::TimeFinishLevel() const {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(timeEndLevel - timeStartLevel).count());
}

void Game::SetTimeStartLevel() { timeStartLevel = std::chrono::system_clock::now(); }
void Game::SetTimeEndLevel() { timeEndLevel = std::chrono::system_clock::now(); }

}  // namespace Tarn
