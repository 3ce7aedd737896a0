#pragma once
// The user-interface group: the canvas, the in-game screen with its level title, and the two
// crowd-number labels shown when two crowds meet. The play field reaches it as IPlayFieldUi.
#include "engine/core/Entity.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiRect.h"
#include "framework/BaseBehaviourAccessors.h"
#include "framework/Events.h"
#include "framework/Pool.h"
#include "puzzle/PlayFieldUi.h"
#include "ui/CrowdNumberGroup.h"

namespace Tarn {

// Base of the screens of the group.
class ScreenUI : public _BaseBehaviour {
public:
    bool isHideAllOtherScreen = false;

    virtual void Show() { SetActive(true); }
    virtual void Hide() { SetActive(false); }
    virtual void SetActive(bool active) {
        if (entity()) entity()->SetActive(active);
    }
};

class ScreenInGame : public ScreenUI {
public:
    engine::Text* txtLevel = nullptr;  // level title, written at every level generation
};

class UIGroup : public _BaseBehaviour, public IGroup, public IPlayFieldUi {
public:
    engine::Canvas* canvas = nullptr;
    engine::CanvasScaler* canvasScaler = nullptr;
    ScreenInGame* screenInGame = nullptr;
    engine::Text* numberBegin = nullptr;  // crowd-number labels
    engine::Text* numberEnd = nullptr;
    CrowdNumberGroup* crowdNumberGroup = nullptr;

    void LocateGroup() override {
        Pool::Set<UIGroup>(this);
        Pool::Set(&typeid(IPlayFieldUi), AnyRef::Borrow<UIGroup>(this));
    }
    bool IsActive() { return IsActiveSelf(); }

    // IPlayFieldUi
    void SetLevelTitle(const std::string& text) override {
        if (screenInGame && screenInGame->txtLevel) screenInGame->txtLevel->text = text;
    }
    engine::Text* NumberLabel(int index) const override { return index == 0 ? numberBegin : index == 1 ? numberEnd : nullptr; }
    // The canvas root.
    engine::UiRect* LabelSpace() const override {
        return entity() ? entity()->GetComponent<engine::UiRect>() : nullptr;
    }
    bool ShowMessageBubbles(const InfoCrowd& begin, const InfoCrowd& end, std::function<void()> done) override {
        return crowdNumberGroup && crowdNumberGroup->ShowMessageBubbles(begin, end, std::move(done));
    }
};

// Builds the minimal UI tree as a new root canvas object named "UIGroup": a 1080x1920 portrait
// scaler, the in-game screen with its level title, the two number labels (hidden) and the
// crowd-number group (off). The group is not registered; the dispatcher (or the caller) runs
// LocateGroup.
inline UIGroup* BuildUIGroup(engine::Scene& scene, engine::Entity* parent = nullptr) {
    using namespace engine;
    Entity* root = scene.CreateObject("UIGroup", parent);
    root->layer = 5;  // UI
    auto* canvas = root->AddComponent<Canvas>();
    auto* scaler = root->AddComponent<CanvasScaler>();
    scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleToReference;
    scaler->referenceResolution = {1080, 1920};
    scaler->matchWidthOrHeight = 0;
    auto* group = root->AddComponent<UIGroup>();
    group->canvas = canvas;
    group->canvasScaler = scaler;

    Entity* screen = scene.CreateObject("ScreenInGame", root);
    screen->layer = 5;
    auto* screenRect = screen->AddComponent<UiRect>();
    screenRect->Stretch();
    group->screenInGame = screen->AddComponent<ScreenInGame>();

    Entity* title = scene.CreateObject("txtLevel", screen);
    title->layer = 5;
    auto* titleText = title->AddComponent<Text>();
    auto* titleRect = title->GetComponent<UiRect>();
    titleRect->anchorMin = titleRect->anchorMax = {0.5f, 1.0f};
    titleRect->pivot = {0.5f, 1.0f};
    titleRect->anchoredPosition = {0, -160};
    titleRect->sizeDelta = {600, 110};
    titleText->fontSize = 72;
    titleText->alignment = TextAnchor::MiddleCenter;
    titleText->raycastTarget = false;
    titleText->text = "Level 1";
    group->screenInGame->txtLevel = titleText;

    auto makeLabel = [&](const char* name) {
        Entity* go = scene.CreateObject(name, root);
        go->layer = 5;
        auto* text = go->AddComponent<Text>();
        auto* rect = go->GetComponent<UiRect>();
        rect->sizeDelta = {220, 130};
        text->fontSize = 96;
        text->fontStyle = FontStyle::Bold;
        text->alignment = TextAnchor::MiddleCenter;
        text->raycastTarget = false;
        go->SetActive(false);
        return text;
    };
    group->numberBegin = makeLabel("numberBegin");
    group->numberEnd = makeLabel("numberEnd");
    group->crowdNumberGroup = BuildCrowdNumberGroup(scene, root);
    return group;
}

}  // namespace Tarn
