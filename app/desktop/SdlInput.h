#pragma once
// SDL events as engine input: left/right/middle mouse buttons, finger touches and keys. SDL's y
// runs down from the top of the window; the engine's runs up from the bottom of the drawable, so
// positions are flipped and scaled from window points to drawable pixels.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "engine/world/Input.h"

namespace Tarn::Desktop {

// SDL key code to the engine's; KeyCode::None for keys the engine has no name for.
engine::KeyCode KeyFromSdl(SDL_Keycode key);

class SdlInputSource : public engine::InputSource {
public:
    // Window size in points and drawable size in pixels (they differ on high-density screens).
    void SetSizes(int windowW, int windowH, int drawableW, int drawableH);
    // Translates one event; true when it was an input event this source took.
    bool Handle(const SDL_Event& e);
    // Drops pointer presses (the console has the pointer) while still ending those in progress.
    bool blockPointer = false;
    bool blockKeyboard = false;

    void Poll(double unscaledTime, int frameCount, std::vector<engine::InputEvent>& out) override;
    size_t pending() const { return m_Events.size(); }

private:
    engine::Vector2 FromWindow(float x, float y) const;
    int FingerId(SDL_FingerID id, bool allocate);

    int m_WinW = 1, m_WinH = 1, m_PixW = 1, m_PixH = 1;
    std::vector<engine::InputEvent> m_Events;
    std::map<SDL_FingerID, int> m_Fingers;  // SDL finger → small engine finger id
    bool m_ButtonsDown[3] = {};
};

}  // namespace Tarn::Desktop
