#include "UiFixture.h"
#include "engine/world/Physics.h"
#include "engine/world/PointerEvents.h"
#include "engine/world/Swipe.h"

using namespace uitest;

TEST_F(UiTest, AButtonUnderAFullScreenBlockerIsNotHitButAnUncoveredOneIs) {
    auto* canvas = MakeCanvas("Canvas");
    auto covered = MakeButton("Covered", canvas, {0, -300});
    auto* popup = scene.CreateObject("Popup", canvas);
    popup->Add<UiRect>()->Stretch();
    auto* blocker = MakeFullScreenBlocker("Blur", popup);
    auto open = MakeButton("Open", popup, {0, 300});

    EXPECT_FALSE(ui.ClickButton(*covered.button));
    EXPECT_FALSE(ui.Click(Centre(*covered.button->entity()->Get<UiRect>())));
    EXPECT_EQ(*covered.clicks, 0);
    EXPECT_EQ(ui.ButtonAt({540, 660}), nullptr);
    EXPECT_EQ(ui.Raycast({540, 660}).graphic, blocker);  // transparent, yet on top
    EXPECT_TRUE(ui.ClickButtonByName("Open"));
    EXPECT_EQ(*open.clicks, 1);
    EXPECT_EQ(ui.lastClicked.get(), open.button->entity());

    // Once the popup goes away the button underneath answers again.
    popup->SetActive(false);
    EXPECT_TRUE(ui.ClickButtonByName("Covered"));
    EXPECT_EQ(*covered.clicks, 1);
}

TEST_F(UiTest, BlockersLetPointersThroughOnlyWhenTheirFlagsSaySo) {
    auto* canvas = MakeCanvas("Canvas");
    auto below = MakeButton("Below", canvas);
    auto* group = scene.CreateObject("Overlay", canvas);
    group->Add<UiRect>()->Stretch();
    auto* blocker = MakeFullScreenBlocker("Shade", group);

    struct Case { const char* what; bool hitTarget, groupBlocks, graphicEnabled; float groupAlpha; bool clicks; };
    const Case cases[] = {
        {"plain blocker", true, true, true, 1, false},
        {"blocker at alpha 0 still blocks", true, true, true, 0, false},
        {"hitTarget off", false, true, true, 1, true},
        {"group blocksRaycasts off", true, false, true, 1, true},
        {"graphic disabled", true, true, false, 1, true},
    };
    auto* cg = group->Add<FadeGroup>();
    for (auto& c : cases) {
        blocker->hitTarget = c.hitTarget;
        blocker->set_enabled(c.graphicEnabled);
        cg->blocksRaycasts = c.groupBlocks;
        cg->alpha = c.groupAlpha;
        *below.clicks = 0;
        EXPECT_EQ(ui.ClickButton(*below.button), c.clicks) << c.what;
        EXPECT_EQ(*below.clicks, c.clicks ? 1 : 0) << c.what;
    }
}

TEST_F(UiTest, HigherCanvasesAndLaterSiblingsAreOnTop) {
    // The top canvas is made first, so only its sorting order puts it on top.
    auto* top = MakeCanvas("Top", 10);
    auto* bottom = MakeCanvas("Bottom", 0);
    auto low = MakeButton("Low", bottom);
    auto high = MakeButton("High", top);
    EXPECT_TRUE(ui.Click({540, 960}));
    EXPECT_EQ(*high.clicks, 1);
    EXPECT_EQ(*low.clicks, 0);

    // Within a canvas, the later sibling draws (and is hit) over the earlier one.
    auto first = MakeButton("First", bottom, {0, 500});
    auto second = MakeButton("Second", bottom, {0, 500});
    EXPECT_TRUE(ui.Click({540, 1460}));
    EXPECT_EQ(*second.clicks, 1);
    second.button->transform().SetIndexInParent(0);
    EXPECT_TRUE(ui.Click({540, 1460}));
    EXPECT_EQ(*first.clicks, 1);

    // A nested canvas with its own sorting jumps over a higher root canvas.
    auto* nested = scene.CreateObject("NestedCanvas", bottom);
    nested->Add<UiRect>()->Stretch();
    auto* nc = nested->Add<Canvas>();
    nc->overrideSorting = true;
    nc->drawOrder = 20;
    auto overlay = MakeButton("Overlay", nested);
    EXPECT_TRUE(ui.Click({540, 960}));
    EXPECT_EQ(*overlay.clicks, 1);
    EXPECT_EQ(*high.clicks, 1);
}

TEST_F(UiTest, OnlyActiveInteractableButtonsAreClicked) {
    auto* canvas = MakeCanvas("Canvas");
    auto b = MakeButton("Play", canvas);
    auto* group = canvas->Add<FadeGroup>();

    struct Case { const char* what; bool active, interactable, componentEnabled, groupInteractable, clicks; };
    const Case cases[] = {
        {"all on", true, true, true, true, true},
        {"object inactive", false, true, true, true, false},
        {"not interactable", true, false, true, true, false},
        {"button component disabled", true, true, false, true, false},
        {"group not interactable", true, true, true, false, false},
    };
    for (auto& c : cases) {
        b.button->entity()->SetActive(c.active);
        b.button->interactable = c.interactable;
        b.button->set_enabled(c.componentEnabled);
        group->interactable = c.groupInteractable;
        *b.clicks = 0;
        EXPECT_EQ(ui.Click({540, 960}), c.clicks) << c.what;
        EXPECT_EQ(*b.clicks, c.clicks ? 1 : 0) << c.what;
    }
}

TEST_F(UiTest, EventSystemSwitchStopsAllUiClicks) {
    auto* canvas = MakeCanvas("Canvas");
    auto b = MakeButton("Play", canvas);
    auto* es = scene.CreateObject("EventSystem")->Add<EventSystem>();
    EXPECT_EQ(EventSystem::current(), es);

    es->set_enabled(false);
    EXPECT_FALSE(ui.IsProcessing());
    EXPECT_FALSE(ui.Click({540, 960}));
    EXPECT_FALSE(ui.PointerDown({540, 960}));  // and the pointer is not claimed by the UI
    es->set_enabled(true);
    EXPECT_TRUE(ui.Click({540, 960}));
    EXPECT_EQ(*b.clicks, 1);

    es->entity()->SetActive(false);
    EXPECT_FALSE(ui.Click({540, 960}));
    EXPECT_EQ(EventSystem::current(), es);  // still found, so it can be switched back on
    es->entity()->SetActive(true);

    ui.enabled = false;
    EXPECT_FALSE(ui.Click({540, 960}));
    EXPECT_EQ(*b.clicks, 1);
}

TEST_F(UiTest, AClickNeedsPressAndReleaseOnTheSameButton) {
    auto* canvas = MakeCanvas("Canvas");
    auto a = MakeButton("A", canvas, {0, 200});
    auto b = MakeButton("B", canvas, {0, -200});
    // A label inside a button belongs to it.
    auto* label = MakeRect("Label", a.button->entity(), {0, 0}, {150, 50})->entity()->Add<Text>();
    label->text = "Play";

    EXPECT_TRUE(ui.PointerDown({540, 1160}));
    EXPECT_FALSE(ui.PointerUp({540, 760}));  // released over B
    EXPECT_EQ(*a.clicks + *b.clicks, 0);
    EXPECT_TRUE(ui.PointerDown({540, 1160}));
    EXPECT_TRUE(ui.PointerUp({545, 1165}));  // moved a little within A, over its label
    EXPECT_EQ(*a.clicks, 1);
    EXPECT_EQ(ui.ButtonAt({540, 1160}), a.button);
    EXPECT_FALSE(ui.PointerUp({540, 1160}));  // no press pending
    EXPECT_FALSE(ui.PointerDown({10, 10}));   // nothing there: the pointer is not over the UI
    EXPECT_EQ(*a.clicks, 1);
}

TEST_F(UiTest, ListenersCanRebindTheButtonTheyAreCalledFrom) {
    auto* canvas = MakeCanvas("Canvas");
    auto b = MakeButton("Retry", canvas);
    std::vector<std::string> log;
    // Drops the counting listener from MakeButton, so the log is the whole record.
    b.button->onClick.RemoveAllListeners();
    b.button->onClick.AddListener([&] {
        log.push_back("first");
        b.button->onClick.RemoveAllListeners();
        // The inner lambda refers to locals of the test body, so it stays usable after the
        // listener that created it is removed.
        b.button->onClick.AddListener([&] { log.push_back("rebound"); });
    });
    b.button->onClick.AddListener([&] { log.push_back("second"); });
    EXPECT_TRUE(ui.ClickButton(*b.button));
    EXPECT_TRUE(ui.ClickButton(*b.button));
    // The first click still runs "second" although "first" has cleared the list, and leaves
    // "rebound" for the second click. Changes made during a call therefore count from the next
    // one.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "rebound"}));
    int id = b.button->onClick.AddListener([&] { log.push_back("extra"); });
    b.button->onClick.RemoveListener(id);
    // Removing by id leaves the rebound listener in place.
    EXPECT_EQ(b.button->onClick.listenerCount(), 1);
}

TEST_F(UiTest, ScriptedTapsReachButtonsThroughTheInputSystem) {
    auto* canvas = MakeCanvas("Canvas");
    auto b = MakeButton("Play", canvas);
    MakeButton("Other", canvas, {0, 500});
    auto script = std::make_shared<ScriptedInput>();
    // Frame 2 is a full tap on Play; frames 6 and 8 press Play and release at y 1460, over Other.
    script->AtFrame(2).Tap({540, 960}).AtFrame(6).TouchDown({540, 960}).AtFrame(8).TouchUp({540, 1460});
    rt.Service<InputSystem>().AddSource(script);
    // Twelve frames take the run past the last scripted event.
    for (int i = 0; i < 12; ++i) rt.Step(1.0 / 60);
    EXPECT_EQ(*b.clicks, 1);  // the second press was released over another button
    ui.readInput = false;
    // Scheduled after the frames already run; an earlier frame would never come up and the check
    // below would prove nothing.
    script->AtFrame(14).Tap({540, 960});
    for (int i = 0; i < 6; ++i) rt.Step(1.0 / 60);
    // The tap is due within these six frames, so the unchanged count comes from readInput being
    // off.
    EXPECT_EQ(*b.clicks, 1);
}

// A touch that begins on the interface is the interface's alone: the collider under a button
// hears no press and no swipe, while a touch that begins on the field and is released over the
// button stays the field's (the button is not clicked).
TEST_F(UiTest, TouchesThatBeginOnTheInterfaceNeverReachTheWorldBeneath) {
    struct Heard : Component {
        int* presses;
        explicit Heard(int* p) : presses(p) {}
        void OnPointerDown(const PointerEventData&) override { ++*presses; }
    };
    rt.Service<PointerEventSystem>();
    auto& swipes = rt.Service<SwipeDetector>();
    int swiped = 0;
    swipes.Subscribe(SwipeEvent::Start, [&](const Gesture&) { ++swiped; });
    Entity* camGo = scene.CreateObject("cam");
    camGo->tag = "MainCamera";
    camGo->transform().set_position({0, 0, -10});
    auto* cam = camGo->Add<Camera>();
    int presses = 0;
    Entity* bar = scene.CreateObject("bar");
    bar->Add<BoxShape>()->size = {40, 40, 1};  // covers the whole view
    bar->Add<Heard>(&presses);
    ASSERT_TRUE(cam);

    auto* canvas = MakeCanvas("Canvas");
    auto skip = MakeButton("Skip", canvas, {0, -600});
    Vector2 onButton = Centre(*skip.button->entity()->Get<UiRect>());
    Vector2 onField{540, 960};
    auto script = std::make_shared<ScriptedInput>();
    rt.Service<InputSystem>().AddSource(script);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) rt.Step(1.0 / 60);
    };

    script->AtFrame(2).Tap(onButton);
    run(6);
    EXPECT_EQ(*skip.clicks, 1);
    EXPECT_EQ(presses, 0) << "the tap on the button also pressed the bar beneath it";

    // Dragged from the button across the field: still no swipe on the field.
    script->AtFrame(rt.frameCount + 1).TouchDown(onButton).Wait(2).TouchMove(onField).Wait(2).TouchUp(onField);
    run(8);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(swiped, 0);

    // Begun on the field, released over the button: the field's press and swipe, no click.
    script->AtFrame(rt.frameCount + 1).TouchDown(onField).Wait(2).TouchMove(onButton).Wait(2).TouchUp(onButton);
    run(8);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(swiped, 1);
    EXPECT_EQ(*skip.clicks, 1);

    // The mouse as the pointer behaves the same.
    rt.Service<InputSystem>().simulateTouchWithMouse = false;
    script->AtFrame(rt.frameCount + 1).Click(onButton).Wait(3).Click(onField);
    run(8);
    EXPECT_EQ(presses, 2);
}
