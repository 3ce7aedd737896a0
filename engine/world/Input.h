#pragma once
// Touch, pointer and key input. Input sources (SDL in the desktop build, a script or a test
// headless) report events; the input system turns them into a per-frame state in the
// FramePhase::Input hook, which game code reads through `Input`. Screen positions are pixels,
// origin bottom-left, y up.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Runtime;

// Key codes: printable keys are their (lower-case) ASCII code, as in SDL.
enum class KeyCode : int {
    None = 0,
    Backspace = 8, Tab = 9, Return = 13, Escape = 27, Space = 32,
    Quote = 39, Comma = 44, Minus = 45, Period = 46, Slash = 47,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Semicolon = 59, Equals = 61, LeftBracket = 91, Backslash = 92, RightBracket = 93, BackQuote = 96,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273, DownArrow, RightArrow, LeftArrow, Insert, Home, End, PageUp, PageDown,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    RightShift = 303, LeftShift, RightControl, LeftControl, RightAlt, LeftAlt,
};
// SDL-style key names ("a", "1", "space", "return", "escape", "backspace", "tab", "`", "up",
// "left shift", "f1", ...), case-insensitive; KeyCode::None when unknown.
KeyCode KeyFromName(std::string_view name);
std::string KeyName(KeyCode key);

enum class TouchStage { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchStage stage = TouchStage::Began;
    Vector2 position;
    Vector2 deltaPosition;  // since the previous frame
    Vector2 pressPosition;  // where it began
    float deltaTime = 0;    // real seconds since the previous frame
    // It began on the interface (a button, the banner, an ad, a popup): the whole touch belongs
    // to the interface and world input (presses, swipes, drags) leaves it alone.
    bool onInterface = false;
};

struct InputEvent {
    enum class Type { TouchDown, TouchMove, TouchUp, TouchCancel, MouseDown, MouseUp, MouseMove, KeyDown, KeyUp };
    Type type = Type::MouseMove;
    int id = 0;  // finger id or mouse button (0 left, 1 right, 2 middle)
    Vector2 position;
    KeyCode key = KeyCode::None;
};

// Where events come from. Poll is called once per frame with the runtime's unscaled time and
// frame number and appends the events that happened since the last call.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Poll(double unscaledTime, int frameCount, std::vector<InputEvent>& out) = 0;
};

// The per-runtime input state: `rt.Service<InputSystem>()`. One event that would undo a change
// already made this frame (a finger lifted in the frame it went down, a key released in the frame
// it was pressed) waits for the next frame, so every press is seen for at least one frame.
class InputSystem {
public:
    explicit InputSystem(Runtime& rt);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    void AddSource(std::shared_ptr<InputSource> source);
    void RemoveSource(const std::shared_ptr<InputSource>& source);
    void Push(const InputEvent& e) { m_Queue.push_back(e); }  // handled in the next input phase

    // With no real touches, the left mouse button appears as touch 0.
    bool simulateTouchWithMouse = true;
    // While the mouse is up, the first touch drives mouse button 0 and the mouse position.
    bool simulateMouseWithTouches = true;

    // Whether a point is on the interface; the UI event system sets it. A touch is marked
    // onInterface when it begins on it.
    std::function<bool(Vector2)> interfaceAt;
    bool IsOnInterface(Vector2 p) const { return interfaceAt && interfaceAt(p); }

    // Reads the sources and builds this frame's state; the runtime calls it in FramePhase::Input.
    void Update(float unscaledDelta);

    const std::vector<Touch>& touches() const { return m_Touches; }
    int touchCount() const { return static_cast<int>(m_Touches.size()); }
    Touch GetTouch(int index) const;  // a default Touch when out of range

    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    Vector3 mousePosition() const;  // (x, y, 0)

    bool GetKey(KeyCode k) const;
    bool GetKeyDown(KeyCode k) const;
    bool GetKeyUp(KeyCode k) const;
    bool anyKey() const;

    int frame() const { return m_Frame; }

private:
    bool Apply(const InputEvent& e);  // false: conflicts with this frame, keep for the next
    void BuildTouches(float dt);

    Runtime& m_Runtime;
    int m_Hook = 0;
    int m_Frame = 0;
    std::vector<std::shared_ptr<InputSource>> m_Sources;
    std::deque<InputEvent> m_Queue;

    struct Finger {
        Touch t;
        bool changed = false;  // began or ended this frame
    };
    std::vector<Finger> m_Real;
    std::vector<Touch> m_Touches;
    // Mouse button 0 as a touch.
    bool m_SimHeld = false;
    bool m_SimOnInterface = false;
    Vector2 m_SimPress, m_SimLast;

    bool m_Mouse[3] = {}, m_MouseDown[3] = {}, m_MouseUp[3] = {};
    Vector2 m_MousePos;
    std::vector<KeyCode> m_Keys, m_KeysDown, m_KeysUp;
};

// Static access to the current runtime's input state.
struct Input {
    static InputSystem& system();
    static int touchCount() { return system().touchCount(); }
    static Touch GetTouch(int i) { return system().GetTouch(i); }
    static const std::vector<Touch>& touches() { return system().touches(); }
    static bool GetMouseButton(int b) { return system().GetMouseButton(b); }
    static bool GetMouseButtonDown(int b) { return system().GetMouseButtonDown(b); }
    static bool GetMouseButtonUp(int b) { return system().GetMouseButtonUp(b); }
    static Vector3 mousePosition() { return system().mousePosition(); }
    static bool GetKey(KeyCode k) { return system().GetKey(k); }
    static bool GetKeyDown(KeyCode k) { return system().GetKeyDown(k); }
    static bool GetKeyUp(KeyCode k) { return system().GetKeyUp(k); }
    static bool GetKey(std::string_view name) { return system().GetKey(KeyFromName(name)); }
    static bool GetKeyDown(std::string_view name) { return system().GetKeyDown(KeyFromName(name)); }
    static bool GetKeyUp(std::string_view name) { return system().GetKeyUp(KeyFromName(name)); }
    static bool anyKey() { return system().anyKey(); }
};

// A scripted source for tests and headless runs. Actions are queued at a cursor that is either a
// time (the runtime's unscaled seconds) or a frame number; an action is delivered in the first
// frame that reaches its cursor, and always after the actions queued before it.
//
//   auto script = std::make_shared<ScriptedInput>();
//   script->AtFrame(3).Tap({540, 960}).Wait(10).Drag({100, 500}, {400, 500}, 6);
//   rt.Service<InputSystem>().AddSource(script);
class ScriptedInput : public InputSource {
public:
    ScriptedInput& AtTime(double seconds);  // cursor becomes a time
    ScriptedInput& AtFrame(int frame);      // cursor becomes a frame number
    // Moves the cursor on: seconds in time mode, frames in frame mode.
    ScriptedInput& Wait(double amount);

    ScriptedInput& TouchDown(Vector2 pos, int finger = 0);
    ScriptedInput& TouchMove(Vector2 pos, int finger = 0);
    ScriptedInput& TouchUp(Vector2 pos, int finger = 0);
    ScriptedInput& MouseDown(Vector2 pos, int button = 0);
    ScriptedInput& MouseUp(Vector2 pos, int button = 0);
    ScriptedInput& MouseMove(Vector2 pos);
    ScriptedInput& KeyDown(KeyCode k);
    ScriptedInput& KeyUp(KeyCode k);
    ScriptedInput& KeyPress(KeyCode k) { return KeyDown(k).KeyUp(k); }
    // Down and up at the cursor: the finger is down for one frame and lifted in the next.
    ScriptedInput& Tap(Vector2 pos, int finger = 0) { return TouchDown(pos, finger).TouchUp(pos, finger); }
    ScriptedInput& Click(Vector2 pos, int button = 0) { return MouseDown(pos, button).MouseUp(pos, button); }
    // Down at `from`, `steps` evenly spaced moves reaching `to` over `duration` (seconds or
    // frames, as Wait), then up at `to`. The cursor ends after the drag.
    ScriptedInput& Drag(Vector2 from, Vector2 to, double duration, int steps = 10, int finger = 0);

    bool finished() const { return m_Next >= m_Items.size(); }
    size_t pending() const { return m_Items.size() - m_Next; }

    void Poll(double unscaledTime, int frameCount, std::vector<InputEvent>& out) override;

private:
    struct Item {
        bool byFrame;
        double at;
        InputEvent e;
    };
    ScriptedInput& Add(InputEvent::Type type, int id, Vector2 pos, KeyCode key = KeyCode::None);
    std::vector<Item> m_Items;
    size_t m_Next = 0;
    bool m_ByFrame = true;
    double m_Cursor = 0;
};

}  // namespace engine
