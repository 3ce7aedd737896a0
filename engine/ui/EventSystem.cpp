/*
 * Turns touches into button presses and other pointer callbacks. ReadInput follows one finger at a
 * time and calls PointerDown and PointerUp; a click needs both to resolve to the same handler
 * object. Both find the topmost graphic with Raycast, then climb from it to the nearest handler,
 * while m_Pressed and m_PressHandler carry the press between the two calls. Click and ClickButton
 * take the same path, so they obey the same hit tests.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/Runtime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UITree.h"
#include "engine/world/Input.h"

namespace engine {
namespace {

// The nearest active, enabled component implementing H on the object or its parents.
template <class H>
H* FindHandler(Entity* go, Entity** owner = nullptr) {
    // Disabled or inactive handlers are passed over and the search goes on to the parents.
    for (Entity* g = go; g; g = g->parent())
        for (auto& c : g->components())
            if (auto* h = dynamic_cast<H*>(c.get()); h && c->isActiveAndEnabled()) {
                if (owner) *owner = g;
                return h;
            }
    return nullptr;
}

}  // namespace

EventSystem* EventSystem::current() {
    auto* rt = Runtime::Current();
    return rt ? rt->scene().FindFirst<EventSystem>(true) : nullptr;
}

UIEventSystem::UIEventSystem(Runtime& runtime) : m_Runtime(runtime) {
    // Made first so its input hook runs before ours and we read this frame's touches.
    m_Input = &m_Runtime.Service<InputSystem>();
    m_InputHook = m_Runtime.AddHook(FramePhase::Input, [this](float) { ReadInput(); });
    // A touch that begins on a hit target is the interface's, whoever reads the touches first.
    m_Input->interfaceAt = [this](Vector2 p) { return IsProcessing() && IsPointerOverUI(p); };
    // Keep Transforms in step with the layout for code that reads transform().position.
    m_Hook = m_Runtime.AddHook(FramePhase::LateUpdate, [this](float) { Canvas::ForceUpdateCanvases(m_Runtime.scene()); });
}

UIEventSystem::~UIEventSystem() {
    // The callback and both hooks capture this, so they must be gone before the object is.
    m_Input->interfaceAt = nullptr;
    m_Runtime.RemoveHook(m_Hook);
    m_Runtime.RemoveHook(m_InputHook);
}

void UIEventSystem::ReadInput() {
    // Each input frame is handled once; a repeat call would replay its touches.
    if (!readInput || m_Input->frame() == m_InputFrame) return;
    m_InputFrame = m_Input->frame();
    for (const Touch& t : m_Input->touches()) {
        // A negative m_InputFinger means no finger is followed. A finger that lands while another
        // is followed is ignored, even after that one lifts.
        if (t.stage == TouchStage::Began && m_InputFinger < 0) {
            m_InputFinger = t.fingerId;
            PointerDown(t.position);
        } else if (t.fingerId == m_InputFinger && t.stage == TouchStage::Ended) {
            m_InputFinger = -1;
            PointerUp(t.position);
        } else if (t.fingerId == m_InputFinger && t.stage == TouchStage::Canceled) {
            m_InputFinger = -1;
            m_Pressed = false;
            m_PressHandler.reset();
        }
    }
}

UIEventSystem& UIEventSystem::Get() { return Runtime::Get().Service<UIEventSystem>(); }

bool UIEventSystem::IsProcessing() const {
    if (!enabled) return false;
    auto* es = m_Runtime.scene().FindFirst<EventSystem>(true);
    // A scene without an EventSystem still takes input; one that is present can switch it off.
    return !es || es->isActiveAndEnabled();
}

std::vector<UIRaycastHit> UIEventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<UIRaycastHit> hits;
    auto canvases = Canvas::DrawingOrder(m_Runtime.scene());
    std::vector<Graphic*> graphics;
    // Both loops run against drawing order, so the topmost hit comes first, which Raycast relies
    // on.
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
        graphics.clear();
        ui_detail::CollectGraphics(**it, graphics);
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
            Graphic* gr = *g;
            if (!gr->hitTarget || !gr->isActiveAndEnabled()) continue;
            if (!FadeGroup::AllowsRaycasts(gr->entity())) continue;
            if (gr->Raycast(screenPoint)) hits.push_back({gr, *it});
        }
    }
    return hits;
}

UIRaycastHit UIEventSystem::Raycast(Vector2 screenPoint) const {
    auto hits = RaycastAll(screenPoint);
    return hits.empty() ? UIRaycastHit{} : hits.front();
}

Button* UIEventSystem::ButtonAt(Vector2 screenPoint) const {
    auto hit = Raycast(screenPoint);
    if (!hit) return nullptr;
    // Null when the nearest click handler isn't a Button, even if a Button sits higher up.
    return dynamic_cast<Button*>(FindHandler<IUIPointerClickHandler>(hit.graphic->entity()));
}

bool UIEventSystem::PointerDown(Vector2 screenPoint) {
    m_Pressed = false;
    m_PressHandler.reset();
    if (!IsProcessing()) return false;
    auto hit = Raycast(screenPoint);
    if (!hit) return false;
    // From here the result is true even with no handler: the press landed on the interface.
    m_Pressed = true;
    Entity* owner = nullptr;
    // The owning object is kept rather than the component, since PointerUp compares owners.
    if (FindHandler<IUIPointerClickHandler>(hit.graphic->entity(), &owner)) m_PressHandler = owner;
    if (auto* down = FindHandler<IUIPointerDownHandler>(hit.graphic->entity())) down->OnUIPointerDown(screenPoint);
    return true;
}

bool UIEventSystem::PointerUp(Vector2 screenPoint) {
    // State is copied and cleared first, so each return path leaves no press pending and a handler
    // runs with none recorded.
    bool pressed = m_Pressed;
    Ref<Entity> pressHandler = m_PressHandler;
    m_Pressed = false;
    m_PressHandler.reset();
    if (!pressed || !pressHandler || !IsProcessing()) return false;
    auto hit = Raycast(screenPoint);
    if (!hit) return false;
    Entity* owner = nullptr;
    auto* handler = FindHandler<IUIPointerClickHandler>(hit.graphic->entity(), &owner);
    // The graphics under press and release may differ as long as both lead to the same owner, for
    // example a button's label and its background.
    if (!handler || owner != pressHandler.get()) return false;
    bool ran = true;
    if (auto* button = dynamic_cast<Button*>(handler)) ran = button->Press();
    else handler->OnUIPointerClick(screenPoint);
    if (ran) lastClicked = owner;
    return ran;
}

bool UIEventSystem::Click(Vector2 screenPoint) {
    PointerDown(screenPoint);
    return PointerUp(screenPoint);
}

Button* UIEventSystem::FindButtonByName(const std::string& name) const {
    for (auto* b : m_Runtime.scene().FindAll<Button>(false))
        if (b->entity()->name() == name) return b;
    return nullptr;
}

bool UIEventSystem::ClickButton(const Button& button) {
    if (!button.entity()->activeInTree()) return false;
    auto* rt = button.entity()->Get<UiRect>();
    if (!rt) return false;
    Rect r = rt->rect();
    // rect() is local, so its centre is mapped to the screen: x = -50 with width 100 gives local
    // 0.
    Vector3 centre = rt->localToWorldMatrix().MulPoint({r.x + r.width * 0.5f, r.y + r.height * 0.5f, 0});
    // Cleared so that an earlier click on this button can't satisfy the comparison below, which
    // must follow Click.
    lastClicked.reset();
    return Click({centre.x, centre.y}) && lastClicked.get() == button.entity();
}

bool UIEventSystem::ClickButtonByName(const std::string& name) {
    auto* b = FindButtonByName(name);
    return b && ClickButton(*b);
}

}  // namespace engine
