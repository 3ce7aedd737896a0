/*
 * Translates SDL events into engine input events and queues them until the engine polls. Handle
 * does the translation and keeps track of held buttons and fingers, so that a release is passed on
 * only if its press was. SetSizes must be given the current window and drawable sizes before
 * events are handled, because positions are converted on arrival, not in Poll. The block flags
 * stop new presses but let releases through, so nothing stays held down in the engine.
 */
#include "app/desktop/SdlInput.h"

#include <algorithm>

namespace Tarn::Desktop {

using engine::InputEvent;
using engine::KeyCode;

KeyCode KeyFromSdl(SDL_Keycode k) {
    // Printable keys and a few controls share their ASCII codes with the engine.
    if ((k >= 32 && k <= 126) || k == SDLK_BACKSPACE || k == SDLK_TAB || k == SDLK_RETURN || k == SDLK_ESCAPE ||
        k == SDLK_DELETE) {
        // Letters are folded to lower case, so 'A' (65) becomes 'a' (97).
        if (k >= 'A' && k <= 'Z') k += 'a' - 'A';
        return static_cast<KeyCode>(k);
    }
    // SDL numbers F1 to F12 consecutively, and this relies on the engine's enum doing the same.
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_INSERT: return KeyCode::Insert;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_PAGEUP: return KeyCode::PageUp;
        case SDLK_PAGEDOWN: return KeyCode::PageDown;
        // Keypad Enter is reported as the ordinary Return key, so callers needn't check for both.
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_AC_BACK: return KeyCode::Escape;  // Android back
        default: return KeyCode::None;
    }
}

// Sizes are kept at 1 or more, because FromWindow divides by the window size.
void SdlInputSource::SetSizes(int windowW, int windowH, int drawableW, int drawableH) {
    m_WinW = std::max(1, windowW), m_WinH = std::max(1, windowH);
    m_PixW = std::max(1, drawableW), m_PixH = std::max(1, drawableH);
}

// For an 800×600 window with a 1600×1200 drawable, the point (100, 50) becomes (200, 1100).
engine::Vector2 SdlInputSource::FromWindow(float x, float y) const {
    float sx = static_cast<float>(m_PixW) / m_WinW, sy = static_cast<float>(m_PixH) / m_WinH;
    return {x * sx, m_PixH - y * sy};
}

// Only a finger going down may allocate. Moves and lifts of an unknown finger, such as one whose
// press was blocked, get -1 and are dropped by Handle. If fingers 0 and 1 are down and 0 lifts,
// the next new finger becomes 0 again.
int SdlInputSource::FingerId(SDL_FingerID id, bool allocate) {
    auto it = m_Fingers.find(id);
    if (it != m_Fingers.end()) return it->second;
    if (!allocate) return -1;
    int next = 0;  // the lowest id not in use, like a phone's touch indices
    while (std::any_of(m_Fingers.begin(), m_Fingers.end(), [&](const auto& kv) { return kv.second == next; })) ++next;
    m_Fingers[id] = next;
    return next;
}

bool SdlInputSource::Handle(const SDL_Event& e) {
    InputEvent ev;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL also produces mouse events from touches; passing those on would count each tap
            // twice.
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;  // the finger events carry it
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (b < 0) return false;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down && blockPointer) return false;
            // The flag is set only by a press that was passed on, so a stray or repeated release
            // is dropped too.
            if (!down && !m_ButtonsDown[b]) return false;  // its press went to the console
            m_ButtonsDown[b] = down;
            ev.type = down ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
            ev.id = b;
            ev.position = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            break;
        }
        // Motion ignores blockPointer, so the engine's pointer position stays up to date while
        // presses are blocked.
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            ev.type = InputEvent::Type::MouseMove;
            ev.position = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            bool down = e.type == SDL_FINGERDOWN;
            if (down && blockPointer) return false;
            int id = FingerId(e.tfinger.fingerId, down);
            if (id < 0) return false;
            ev.type = down ? InputEvent::Type::TouchDown : e.type == SDL_FINGERUP ? InputEvent::Type::TouchUp
                                                                                   : InputEvent::Type::TouchMove;
            ev.id = id;
            // Finger positions are 0..1 of the window.
            ev.position = {e.tfinger.x * m_PixW, (1 - e.tfinger.y) * m_PixH};
            // Freed only after the id has been copied into the event, so the lift still carries
            // the number its press had.
            if (e.type == SDL_FINGERUP) m_Fingers.erase(e.tfinger.fingerId);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat is dropped, so a held key gives a single KeyDown.
            if (e.key.repeat) return false;
            // Only presses are blocked; a key held when blocking begins can still be released.
            if (e.type == SDL_KEYDOWN && blockKeyboard) return false;
            KeyCode k = KeyFromSdl(e.key.keysym.sym);
            if (k == KeyCode::None) return false;
            ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
            ev.key = k;
            break;
        }
        default:
            return false;
    }
    m_Events.push_back(ev);
    return true;
}

// Appends the events in order of arrival, keeping what is already in out, then empties the queue
// so each is delivered once.
void SdlInputSource::Poll(double, int, std::vector<InputEvent>& out) {
    out.insert(out.end(), m_Events.begin(), m_Events.end());
    m_Events.clear();
}

}  // namespace Tarn::Desktop
