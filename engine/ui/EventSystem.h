#pragma once
// UI pointer handling. The EventSystem component is the scene's switch for UI input (the console
// disables it while open); the UIEventSystem service does the hit testing and clicking for the
// runtime, fed with screen points by the front end, an input script or a test.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Runtime;
class Scene;
class InputSystem;
class Entity;
class Graphic;
class Button;
class Canvas;

class EventSystem : public Component {
public:
    // The scene's event system (inactive or disabled ones included, so it can be switched back
    // on), or null.
    static EventSystem* current();
};

struct UIRaycastHit {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the canvas it draws in
    explicit operator bool() const { return graphic != nullptr; }
};

class UIEventSystem {
public:
    explicit UIEventSystem(Runtime& runtime);
    ~UIEventSystem();
    UIEventSystem(const UIEventSystem&) = delete;
    UIEventSystem& operator=(const UIEventSystem&) = delete;

    // Shortcut for Runtime::Get().Service<UIEventSystem>().
    static UIEventSystem& Get();

    // The service's own switch. UI input runs when it is on and the scene's EventSystem, if the
    // scene has one, is active and enabled.
    bool enabled = true;
    bool IsProcessing() const;

    // Each frame's input phase feeds the input system's primary touch (the mouse counts as touch
    // 0) into PointerDown / PointerUp, so scripted taps reach buttons. Off: only direct calls.
    bool readInput = true;

    // Every raycast target under the point, top-most first: higher canvases over lower, later
    // siblings over earlier, children over parents. Inactive objects, disabled graphics,
    // hitTarget off and canvas groups with blocksRaycasts off are skipped; alpha is not.
    std::vector<UIRaycastHit> RaycastAll(Vector2 screenPoint) const;
    UIRaycastHit Raycast(Vector2 screenPoint) const;
    bool IsPointerOverUI(Vector2 screenPoint) const { return static_cast<bool>(Raycast(screenPoint)); }
    // The button a click at the point would reach: the nearest active, enabled Button on the top
    // hit object or its parents (interactable or not); null when something else is on top.
    Button* ButtonAt(Vector2 screenPoint) const;

    // Primary pointer. PointerDown returns whether the point is over the UI (so world input can
    // ignore it); PointerUp returns whether a click handler ran. A click needs press and release
    // over the same handler. Nothing happens while not processing.
    bool PointerDown(Vector2 screenPoint);
    bool PointerUp(Vector2 screenPoint);
    bool Click(Vector2 screenPoint);

    // For tests and scripts: the first active Button whose object has that name (scene order).
    Button* FindButtonByName(const std::string& name) const;
    // Clicks at the centre of the button's screen rectangle, through hit testing, so a covered,
    // inactive or non-interactable button is not clicked. True when its onClick ran.
    bool ClickButton(const Button& button);
    bool ClickButtonByName(const std::string& name);

    // The handler object of the last completed click (for diagnostics).
    Ref<Entity> lastClicked;

private:
    void ReadInput();

    Runtime& m_Runtime;
    InputSystem* m_Input = nullptr;
    int m_Hook = 0;
    int m_InputHook = 0;
    int m_InputFrame = -1;
    int m_InputFinger = -1;  // finger driving the current press, -1 when none
    Ref<Entity> m_PressHandler;  // object whose click handler the press reached
    bool m_Pressed = false;
};

}  // namespace engine
