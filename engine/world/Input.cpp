/*
 * Turns queued and polled input events into one consistent state per frame, and provides a
 * scripted event source. In each input phase Update first clears last frame's one-frame flags,
 * then polls the sources into the queue, applies events in order until one conflicts with a change
 * already made this frame, and finally builds the touch list. Mouse and touch can stand in for
 * each other: BuildTouches makes a touch from the left button, while the mouse getters fall back
 * to the first real finger. That fallback reads the real fingers only, so a simulated touch
 * doesn't feed back into the mouse.
 */
#include "engine/world/Input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "engine/core/Runtime.h"

namespace engine {

// ---- key names ----

namespace {
// Order matters for KeyName, which returns the first name of a key: Return gives "return" rather
// than "enter", and PageUp gives "pageup".
const std::pair<const char*, KeyCode> kNamedKeys[] = {
    {"backspace", KeyCode::Backspace}, {"tab", KeyCode::Tab}, {"return", KeyCode::Return},
    {"enter", KeyCode::Return}, {"escape", KeyCode::Escape}, {"space", KeyCode::Space},
    {"delete", KeyCode::Delete}, {"up", KeyCode::UpArrow}, {"down", KeyCode::DownArrow},
    {"right", KeyCode::RightArrow}, {"left", KeyCode::LeftArrow}, {"insert", KeyCode::Insert},
    {"home", KeyCode::Home}, {"end", KeyCode::End}, {"pageup", KeyCode::PageUp}, {"page up", KeyCode::PageUp},
    {"pagedown", KeyCode::PageDown}, {"page down", KeyCode::PageDown}, {"right shift", KeyCode::RightShift},
    {"left shift", KeyCode::LeftShift}, {"right ctrl", KeyCode::RightControl}, {"left ctrl", KeyCode::LeftControl},
    {"right alt", KeyCode::RightAlt}, {"left alt", KeyCode::LeftAlt}, {"backquote", KeyCode::BackQuote},
};
}  // namespace

KeyCode KeyFromName(std::string_view name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.size() == 1) {
        char c = n[0];
        // These characters have key codes equal to their ASCII codes, so the cast alone is the
        // lookup; lower-casing above made "A" and "a" the same key.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '`' || c == '\'' || c == ',' || c == '-' ||
            c == '.' || c == '/' || c == ';' || c == '=' || c == '[' || c == '\\' || c == ']')
            return static_cast<KeyCode>(c);
        if (c == ' ') return KeyCode::Space;
    }
    // "f" and one or two digits only: "f1x" or "f01" is no key.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f' && digit(n[1]) && n[1] != '0' &&
        (n.size() == 2 || digit(n[2]))) {
        // For "f12" f becomes 1, then 1 * 10 + 2 = 12, and the key is F1 + 11. "f13" fails the
        // range check and falls through to the table, which has no such name.
        int f = n[1] - '0';
        if (n.size() == 3) f = f * 10 + (n[2] - '0');
        if (f >= 1 && f <= 12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + f - 1);
    }
    for (auto& [k, v] : kNamedKeys)
        if (n == k) return v;
    return KeyCode::None;
}

std::string KeyName(KeyCode key) {
    int k = static_cast<int>(key);
    if (key == KeyCode::Space) return "space";
    // Printable codes 33 to 126 name themselves, so BackQuote gives "`" and not its table name.
    // Space and Delete lie outside this range and need their own names.
    if (k > 32 && k < 127) return std::string(1, static_cast<char>(k));
    if (key >= KeyCode::F1 && key <= KeyCode::F12) return "f" + std::to_string(k - static_cast<int>(KeyCode::F1) + 1);
    for (auto& [n, v] : kNamedKeys)
        if (v == key) return n;
    return "";
}

// ---- InputSystem ----

InputSystem::InputSystem(Runtime& rt) : m_Runtime(rt) {
    // The hook captures this, so the destructor has to remove it before the object goes away.
    m_Hook = rt.AddHook(FramePhase::Input, [this](float dt) { Update(dt); });
}

InputSystem::~InputSystem() { m_Runtime.RemoveHook(m_Hook); }

void InputSystem::AddSource(std::shared_ptr<InputSource> source) {
    if (source) m_Sources.push_back(std::move(source));
}

void InputSystem::RemoveSource(const std::shared_ptr<InputSource>& source) { std::erase(m_Sources, source); }

void InputSystem::Update(float dt) {
    ++m_Frame;
    // A lifted finger stays listed with its Ended or Canceled stage for one whole frame, so
    // readers can see it, and is dropped here at the start of the next.
    std::erase_if(m_Real, [](const Finger& f) {
        return f.t.stage == TouchStage::Ended || f.t.stage == TouchStage::Canceled;
    });
    for (auto& f : m_Real) {
        f.t.stage = TouchStage::Stationary;
        f.t.deltaPosition = {};
        f.changed = false;
    }
    for (int b = 0; b < 3; ++b) m_MouseDown[b] = m_MouseUp[b] = false;
    m_KeysDown.clear();
    m_KeysUp.clear();

    std::vector<InputEvent> polled;
    // Sources are polled in the order they were added. Their events go behind those still waiting
    // from an earlier frame or added by Push, so the loop below stops at the first conflict and
    // everything after it waits too, in order.
    for (auto& s : m_Sources) s->Poll(m_Runtime.unscaledTime, m_Runtime.frameCount, polled);
    m_Queue.insert(m_Queue.end(), polled.begin(), polled.end());
    while (!m_Queue.empty() && Apply(m_Queue.front())) m_Queue.pop_front();
    BuildTouches(dt);
}

// Returns true also for events that are ignored, such as an unknown button, because false would
// leave them at the front and block the queue.
bool InputSystem::Apply(const InputEvent& e) {
    using T = InputEvent::Type;
    auto finger = std::find_if(m_Real.begin(), m_Real.end(), [&](const Finger& f) { return f.t.fingerId == e.id; });
    bool found = finger != m_Real.end();
    bool lifted = found && (finger->t.stage == TouchStage::Ended || finger->t.stage == TouchStage::Canceled);
    // The delta adds up over the frame: moves from 10 to 12 and then to 15 give a delta of 5.
    auto move = [&](Finger& f) {
        f.t.deltaPosition += e.position - f.t.position;
        f.t.position = e.position;
    };
    switch (e.type) {
        case T::TouchDown:
            if (found) {
                // A finger that began or was lifted this frame can't go down again until the next
                // one, or the earlier change would be lost.
                if (finger->changed || lifted) return false;
                move(*finger);  // already down: treat as a move
                if (finger->t.stage != TouchStage::Began) finger->t.stage = TouchStage::Moved;
                return true;
            }
            {
                Finger f;
                f.t.fingerId = e.id;
                f.t.stage = TouchStage::Began;
                f.t.position = f.t.pressPosition = e.position;
                // Decided once at the press and kept for the whole touch, even when the finger
                // later slides off the interface.
                f.t.onInterface = IsOnInterface(e.position);
                f.changed = true;
                m_Real.push_back(f);
            }
            return true;
        case T::TouchMove:
            if (found && !lifted) {
                move(*finger);
                // A touch that moves in its first frame keeps Began, so the press isn't hidden;
                // its position and delta still change.
                if (finger->t.stage != TouchStage::Began &&
                    (finger->t.deltaPosition.x != 0 || finger->t.deltaPosition.y != 0))
                    finger->t.stage = TouchStage::Moved;
            }
            return true;
        case T::TouchUp:
        case T::TouchCancel:
            if (!found) return true;
            // The finger went down this frame, so the lift waits: a tap shows Began in one frame
            // and Ended in the next.
            if (finger->changed) return false;
            // A cancel leaves the finger at its last known position and ignores the one in the
            // event.
            if (e.type == T::TouchUp) move(*finger);
            finger->t.stage = e.type == T::TouchUp ? TouchStage::Ended : TouchStage::Canceled;
            finger->changed = true;
            return true;
        case T::MouseDown:
            if (e.id < 0 || e.id > 2 || m_Mouse[e.id]) return true;
            // Released earlier this frame: the new press waits, so the release and the press are
            // seen in separate frames.
            if (m_MouseUp[e.id]) return false;
            m_Mouse[e.id] = m_MouseDown[e.id] = true;
            m_MousePos = e.position;
            return true;
        case T::MouseUp:
            if (e.id < 0 || e.id > 2 || !m_Mouse[e.id]) return true;
            if (m_MouseDown[e.id]) return false;
            m_Mouse[e.id] = false;
            m_MouseUp[e.id] = true;
            m_MousePos = e.position;
            return true;
        case T::MouseMove:
            m_MousePos = e.position;
            return true;
        case T::KeyDown:
            // A repeated key down for a held key is consumed without a second GetKeyDown.
            if (GetKey(e.key)) return true;
            if (GetKeyUp(e.key)) return false;
            m_Keys.push_back(e.key);
            m_KeysDown.push_back(e.key);
            return true;
        case T::KeyUp:
            if (!GetKey(e.key)) return true;
            // Pressed this frame, so the release waits and GetKey is true for at least one frame.
            if (GetKeyDown(e.key)) return false;
            std::erase(m_Keys, e.key);
            m_KeysUp.push_back(e.key);
            return true;
    }
    return true;
}

void InputSystem::BuildTouches(float dt) {
    m_Touches.clear();
    for (auto& f : m_Real) {
        Touch t = f.t;
        t.deltaTime = dt;
        m_Touches.push_back(t);
    }
    if (!m_Touches.empty() || !simulateTouchWithMouse) {
        // Dropping the hold also ends a simulated touch in progress without an Ended stage;
        // another one needs a new mouse press.
        m_SimHeld = false;  // real touches take over
        return;
    }
    Touch t;
    t.fingerId = 0;
    t.deltaTime = dt;
    if (m_MouseDown[0]) {
        m_SimHeld = true;
        // Starting both points at the press keeps the first delta at zero and fixes pressPosition
        // for the whole drag.
        m_SimPress = m_SimLast = m_MousePos;
        m_SimOnInterface = IsOnInterface(m_MousePos);
        t.stage = TouchStage::Began;
    } else if (m_SimHeld) {
        t.deltaPosition = m_MousePos - m_SimLast;
        m_SimLast = m_MousePos;
        // The frame of the release still lists the touch, with its last delta, as a real finger
        // does.
        if (m_MouseUp[0]) {
            t.stage = TouchStage::Ended;
            m_SimHeld = false;
        } else {
            t.stage = (t.deltaPosition.x != 0 || t.deltaPosition.y != 0) ? TouchStage::Moved : TouchStage::Stationary;
        }
    } else {
        return;
    }
    t.position = m_MousePos;
    t.pressPosition = m_SimPress;
    t.onInterface = m_SimOnInterface;
    m_Touches.push_back(t);
}

Touch InputSystem::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) return Touch{};
    return m_Touches[index];
}

namespace {
bool AnyHeld(const bool* b) { return b[0] || b[1] || b[2]; }
}  // namespace

bool InputSystem::GetMouseButton(int b) const {
    if (b < 0 || b > 2) return false;
    if (m_Mouse[b]) return true;
    // Only button 0 is simulated, and only while no real mouse button is held. The first finger
    // then stands for the button.
    if (b != 0 || !simulateMouseWithTouches || AnyHeld(m_Mouse) || m_Real.empty()) return false;
    TouchStage p = m_Real[0].t.stage;
    return p != TouchStage::Ended && p != TouchStage::Canceled;
}

bool InputSystem::GetMouseButtonDown(int b) const {
    if (b < 0 || b > 2) return false;
    if (m_MouseDown[b]) return true;
    if (b != 0 || !simulateMouseWithTouches || AnyHeld(m_Mouse) || m_Real.empty()) return false;
    return m_Real[0].t.stage == TouchStage::Began;
}

bool InputSystem::GetMouseButtonUp(int b) const {
    if (b < 0 || b > 2) return false;
    if (m_MouseUp[b]) return true;
    if (b != 0 || !simulateMouseWithTouches || AnyHeld(m_Mouse) || m_Real.empty()) return false;
    TouchStage p = m_Real[0].t.stage;
    return p == TouchStage::Ended || p == TouchStage::Canceled;
}

Vector3 InputSystem::mousePosition() const {
    Vector2 p = m_MousePos;
    // In the frame button 0 goes up the mouse keeps its own position, so the release is read where
    // the mouse was and not at a finger.
    if (simulateMouseWithTouches && !AnyHeld(m_Mouse) && !m_MouseUp[0] && !m_Real.empty()) p = m_Real[0].t.position;
    return {p.x, p.y, 0};
}

bool InputSystem::GetKey(KeyCode k) const { return std::find(m_Keys.begin(), m_Keys.end(), k) != m_Keys.end(); }
bool InputSystem::GetKeyDown(KeyCode k) const {
    return std::find(m_KeysDown.begin(), m_KeysDown.end(), k) != m_KeysDown.end();
}
bool InputSystem::GetKeyUp(KeyCode k) const { return std::find(m_KeysUp.begin(), m_KeysUp.end(), k) != m_KeysUp.end(); }
bool InputSystem::anyKey() const { return !m_Keys.empty() || AnyHeld(m_Mouse); }

InputSystem& Input::system() { return Runtime::Get().Service<InputSystem>(); }

// ---- ScriptedInput ----

ScriptedInput& ScriptedInput::AtTime(double seconds) {
    m_ByFrame = false;
    m_Cursor = seconds;
    return *this;
}

ScriptedInput& ScriptedInput::AtFrame(int frame) {
    m_ByFrame = true;
    m_Cursor = frame;
    return *this;
}

ScriptedInput& ScriptedInput::Wait(double amount) {
    m_Cursor += amount;
    return *this;
}

ScriptedInput& ScriptedInput::Add(InputEvent::Type type, int id, Vector2 pos, KeyCode key) {
    InputEvent e;
    e.type = type;
    e.id = id;
    e.position = pos;
    e.key = key;
    // Each item keeps the mode of its cursor, so one script can mix times and frames. Items stay
    // in the order they were added; they aren't sorted by cursor.
    m_Items.push_back({m_ByFrame, m_Cursor, e});
    return *this;
}

ScriptedInput& ScriptedInput::TouchDown(Vector2 pos, int finger) { return Add(InputEvent::Type::TouchDown, finger, pos); }
ScriptedInput& ScriptedInput::TouchMove(Vector2 pos, int finger) { return Add(InputEvent::Type::TouchMove, finger, pos); }
ScriptedInput& ScriptedInput::TouchUp(Vector2 pos, int finger) { return Add(InputEvent::Type::TouchUp, finger, pos); }
ScriptedInput& ScriptedInput::MouseDown(Vector2 pos, int button) { return Add(InputEvent::Type::MouseDown, button, pos); }
ScriptedInput& ScriptedInput::MouseUp(Vector2 pos, int button) { return Add(InputEvent::Type::MouseUp, button, pos); }
ScriptedInput& ScriptedInput::MouseMove(Vector2 pos) { return Add(InputEvent::Type::MouseMove, 0, pos); }
ScriptedInput& ScriptedInput::KeyDown(KeyCode k) { return Add(InputEvent::Type::KeyDown, 0, {}, k); }
ScriptedInput& ScriptedInput::KeyUp(KeyCode k) { return Add(InputEvent::Type::KeyUp, 0, {}, k); }

ScriptedInput& ScriptedInput::Drag(Vector2 from, Vector2 to, double duration, int steps, int finger) {
    steps = std::max(1, steps);
    double start = m_Cursor;
    TouchDown(from, finger);
    for (int i = 1; i <= steps; ++i) {
        double f = static_cast<double>(i) / steps;
        m_Cursor = start + duration * f;
        // Frame cursors are rounded to whole frames, so moves may share one. From frame 13 over 6
        // frames in 10 steps, the first two fall at 13.6 and 14.2 and both arrive in frame 14,
        // where their deltas add up.
        if (m_ByFrame) m_Cursor = std::round(m_Cursor);
        TouchMove(from + (to - from) * static_cast<float>(f), finger);
    }
    // Queued at the cursor of the last move, so the lift carries no further movement.
    TouchUp(to, finger);
    m_Cursor = start + duration;
    return *this;
}

void ScriptedInput::Poll(double unscaledTime, int frameCount, std::vector<InputEvent>& out) {
    while (m_Next < m_Items.size()) {
        const Item& it = m_Items[m_Next];
        // The small tolerance absorbs rounding in added waits: three waits of 0.1 sum to slightly
        // more than 0.3 and would otherwise miss a frame at exactly 0.3.
        bool due = it.byFrame ? frameCount >= it.at - 1e-9 : unscaledTime >= it.at - 1e-9;
        // An item that isn't due holds back those behind it, even if their own cursor has passed,
        // which keeps the script in order.
        if (!due) break;
        out.push_back(it.e);
        ++m_Next;
    }
}

}  // namespace engine
