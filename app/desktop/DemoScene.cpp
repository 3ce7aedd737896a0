/*
 * Fills a scene with a walled board, sliding bars, crowds, a camera, a console and a canvas of
 * sample sprites. BuildDemoScene places everything once, mostly through helpers that create an
 * entity and give it its components. After that two components do the ongoing work: DemoSlide
 * moves the bars by the engine's time, and DemoConsole draws a GUI pass and switches the slides on
 * and off. Meshes and materials are shared through the asset library by name.
 */
#include "app/desktop/DemoScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>


#include "engine/core/Runtime.h"
#include "engine/render/Render.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GuiPasses.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/Imgui.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"

namespace Tarn::Desktop {
namespace {

using engine::Color;
using engine::Entity;
using engine::Vector3;

// Slides a bar to and fro so a running window shows the frame loop working.
class DemoSlide : public engine::Component {
public:
    Vector3 origin, axis;
    float amplitude = 0.4f, speed = 1.2f;
    void Start() override { origin = transform().pos(); }
    void Update() override {
        // Only the positive half of the sine moves the bar, so it slides out by up to amplitude,
        // returns and then rests at origin for the other half. At speed 1.2 a full cycle takes
        // about 5.2 seconds. The place comes from the clock, not from the previous place, so a bar
        // that missed updates jumps on to where it would have been.
        float s = std::sin(static_cast<float>(engine::Time::time()) * speed);
        transform().SetPos(origin + axis * (amplitude * std::max(0.0f, s)));
    }
};

// A small developer console on the Imgui interface, toggled with ` or F1 (open from the start with
// TARN_DEMO_CONSOLE=1).
class DemoConsole : public engine::Component {
public:
    bool open = false;
    bool barsMoving = true;
    bool showFps = true;
    std::string command = "give coins 100";
    std::string lastCommand;

    void Start() override {
        const char* env = std::getenv("TARN_DEMO_CONSOLE");
        open = env && *env == '1';
        m_Passes = &engine::Runtime::Get().Service<engine::GuiPasses>();  // services outlive the scene
        // The pass captures this, so OnDestroy has to remove it before the component goes.
        m_Pass = m_Passes->Add([this](engine::Imgui& g) { Draw(g); });
    }
    void OnDestroy() override {
        if (m_Passes) m_Passes->Remove(m_Pass);
    }
    void Update() override {
        if (engine::Input::GetKeyDown(engine::KeyCode::BackQuote) || engine::Input::GetKeyDown(engine::KeyCode::F1)) open = !open;
        for (auto* slide : entity()->scene()->FindAll<DemoSlide>(true)) slide->set_enabled(barsMoving);
    }

private:
    void Draw(engine::Imgui& g) {
        if (!open) return;
        engine::Vector2 screen = g.ScreenSize();
        // At most 320 wide, with 10 kept free on both sides: a screen 1080 wide puts the window at
        // x = 750, one 300 wide shrinks it to 280 at x = 10.
        float w = std::min(screen.x - 20, 320.0f);
        g.BeginWindow(1, {screen.x - w - 10, 100, w, 230}, "Developer console");
        if (showFps) {
            char fps[64];
            std::snprintf(fps, sizeof fps, "frame %d, %.0f fps", engine::Time::frameCount(),
                          engine::Time::rawDeltaTime() > 0 ? 1 / engine::Time::rawDeltaTime() : 0.0f);
            // Positions are relative to the window's corner; starting at y = 30 leaves room for
            // the title bar.
            g.Label({10, 30, w - 20, 20}, fps);
        }
        if (g.Button({10, 56, w - 20, 30}, barsMoving ? "Stop the bars" : "Move the bars")) barsMoving = !barsMoving;
        // The controls keep no values: each returns the new one, which is stored and passed back
        // in on the next pass. Hiding the frame rate thus shows from the next pass, as its label
        // is already drawn.
        showFps = g.Toggle({10, 94, w - 20, 24}, showFps, "Show frame rate");
        command = g.TextField({10, 126, w - 90, 28}, command);
        if (g.Button({w - 72, 126, 62, 28}, "Run")) lastCommand = command;
        if (!lastCommand.empty()) g.Label({10, 162, w - 20, 20}, "ran: " + lastCommand);
        engine::GUIStyle hint;
        hint.fontSize = 13;
        hint.textColor = {0.7f, 0.7f, 0.75f, 1};
        hint.alignment = engine::TextAlign::LowerLeft;
        g.Label({10, 190, w - 20, 30}, "` or F1 closes", &hint);
        g.EndWindow();
    }
    engine::GuiPasses* m_Passes = nullptr;
    int m_Pass = 0;
};

// A name already in the library wins: the colour given here is then ignored and the existing
// material is returned.
engine::MaterialRef Mat(const std::string& name, Color c) {
    auto& lib = engine::AssetLibrary::Instance();
    if (auto m = lib.FindMaterial(name)) return m;
    return lib.AddMaterial({name, c});
}

engine::MeshRef Mesh(const std::string& name) {
    auto& lib = engine::AssetLibrary::Instance();
    if (auto m = lib.FindMesh(name)) return m;
    return lib.AddMesh({name});
}

Entity* Solid(engine::Scene& scene, const std::string& name, const std::string& mesh, engine::MaterialRef mat,
                  Vector3 pos, Vector3 scale, Entity* parent = nullptr) {
    Entity* go = scene.CreateObject(name, parent);
    go->transform().SetPos(pos);
    go->transform().SetScale(scale);
    go->Add<engine::MeshSource>()->mesh = Mesh(mesh);
    go->Add<engine::MeshDraw>()->SetMaterial(std::move(mat));
    return go;
}

void Crowd(engine::Scene& scene, const std::string& name, engine::MaterialRef mat, Vector3 centre, int count) {
    Entity* root = scene.CreateObject(name);
    root->transform().set_position(centre);
    const float golden = 2.39996323f, spacing = 0.36f;
    for (int i = 0; i < count; ++i) {  // a sunflower spiral packs figures evenly
        // Each figure turns by the golden angle, about 137.5 degrees, and the square root keeps
        // the area per figure constant as the spiral grows. The half keeps the first one off the
        // exact centre: i = 0 gives r = 0.25, i = 17 gives 1.51.
        float r = spacing * std::sqrt(static_cast<float>(i) + 0.5f), a = i * golden;
        Solid(scene, name + "_Human" + std::to_string(i), "capsule", mat, {r * std::cos(a), 0.3f, r * std::sin(a)},
              {0.3f, 0.3f, 0.3f}, root);
    }
}

// Callers add an Image or Text first and use the result without a null test, so the entity must
// have a UiRect by then.
engine::UiRect* Rect(Entity* go) { return go->Get<engine::UiRect>(); }

// An image anchored at the bottom centre of its parent, its centre at (x, y) canvas units.
engine::Image* Sprite(engine::Scene& scene, Entity* parent, const std::string& name, const std::string& sprite, Color c,
                      float x, float y, float w, float h) {
    Entity* go = scene.CreateObject(name, parent);
    auto* img = go->Add<engine::Image>();
    img->sprite = sprite;
    img->color = c;
    auto* r = Rect(go);
    r->anchorLo = r->anchorHi = {0.5f, 0};
    r->anchorPos = {x, y};
    r->sizeOffset = {w, h};
    return img;
}

engine::Text* Label(engine::Scene& scene, Entity* parent, const std::string& text, int size, Color c) {
    Entity* go = scene.CreateObject("Label", parent);
    auto* t = go->Add<engine::Text>();
    t->text = text;
    t->fontSize = size;
    t->fontStyle = engine::FontStyle::Bold;
    t->alignment = engine::TextAlign::Centre;
    t->color = c;
    // Keeps the text from taking presses meant for a button under it.
    t->hitTarget = false;
    Rect(go)->Stretch();
    return t;
}

// Every sprite kind in a row with its name under it, and a row of icon buttons as the game's
// screens build them: a shaped background with an icon (and a caption) on top.
void SpriteStrip(engine::Scene& scene, Entity* canvas) {
    const Color panel{0.08f, 0.1f, 0.16f, 0.72f}, yellow{1, 0.82f, 0.12f, 1}, white = Color::White();
    // Created before the rest of the strip, which lies on top of it. Centred at 350 and 440 high,
    // it spans 130 to 570 and starts where the hint text's area ends.
    Sprite(scene, canvas, "StripPanel", "rounded", panel, 0, 350, 1040, 440);
    struct Kind {
        const char* sprite;
        const char* caption;
    };
    const Kind kinds[] = {{"", "plain"},   {"rounded", "rounded"}, {"pill", "pill"},          {"circle", "circle"},
                          {"ring", "ring"}, {"bubble", "bubble"},  {"icon:star", "icon:star"}};
    for (int i = 0; i < 7; ++i) {
        float x = -450 + i * 150;
        float w = kinds[i].sprite == std::string("pill") ? 130 : 110;
        Sprite(scene, canvas, std::string("Kind_") + kinds[i].caption, kinds[i].sprite, yellow, x, 490, w, 110);
        auto* cap = Sprite(scene, canvas, "Caption", "", {0, 0, 0, 0}, x, 415, 150, 36);
        Label(scene, cap->entity(), kinds[i].caption, 24, white);
    }
    // Fills: a pill progress bar cut at 60 %, a ring timer at 70 %.
    Sprite(scene, canvas, "FillBarBack", "pill", {1, 1, 1, 0.25f}, -300, 190, 360, 44);
    // Same place and size as the faint bar behind, which shows past the fill: 0.6 of 360 leaves
    // 144 units uncovered.
    auto* bar = Sprite(scene, canvas, "FillBar", "pill", {0.3f, 0.85f, 0.4f, 1}, -300, 190, 360, 44);
    bar->type = engine::Image::Type::Filled;
    bar->fillLevel = 0.6f;
    auto* timer = Sprite(scene, canvas, "FillRing", "ring", yellow, -60, 190, 90, 90);
    timer->type = engine::Image::Type::Filled;
    timer->fillKind = engine::Image::FillKind::Radial360;
    timer->fillLevel = 0.7f;

    struct IconButton {
        const char* shape;
        const char* icon;
        Color color;
        const char* caption;
    };
    const IconButton buttons[] = {{"circle", "icon:replay", {0.95f, 0.55f, 0.15f, 1}, ""},
                                  {"rounded", "icon:undo", {0.25f, 0.55f, 0.95f, 1}, ""},
                                  {"pill", "icon:ondemand_video", {0.3f, 0.8f, 0.35f, 1}, "SKIP"}};
    float x = -280;
    for (const auto& b : buttons) {
        float w = b.caption[0] ? 250 : 120;
        // x is the left edge of the button and Sprite wants the centre, hence x + w / 2: the
        // centres come out at -220, -60 and 165.
        auto* bg = Sprite(scene, canvas, std::string("Button_") + b.icon, b.shape, b.color, x + w / 2, 310, w, 120);
        bg->entity()->Add<engine::Button>();
        auto* icon = Sprite(scene, bg->entity(), "Icon", b.icon, white, 0, 0, 80, 80);
        auto* ir = icon->uiRect();
        // With a caption the icon hangs on the left edge, from 25 to 105 units, and the text
        // begins at 110; without one it sits in the middle.
        ir->anchorLo = ir->anchorHi = {b.caption[0] ? 0.0f : 0.5f, 0.5f};
        ir->anchorPos = {b.caption[0] ? 65.0f : 0.0f, 0};
        if (b.caption[0]) {
            auto* t = Label(scene, bg->entity(), b.caption, 44, white);
            t->uiRect()->Stretch(110, 0, 10, 0);
        }
        x += w + 40;
    }
    auto* bubble = Sprite(scene, canvas, "Bubble", "bubble", white, 210, 190, 150, 110);
    Label(scene, bubble->entity(), "12", 48, {0.1f, 0.6f, 0.2f, 1})->uiRect()->Stretch(0, 20, 0, 0);
    auto* hand = Sprite(scene, canvas, "Hand", "icon:touch_app", white, 400, 190, 110, 110);
    hand->entity()->transform().SetAngles({0, 0, 7});
}

}  // namespace

void BuildDemoScene(engine::Runtime& rt) {
    engine::Scene& scene = rt.scene();
    auto floor = Mat("Demo/Floor", {0.78f, 0.76f, 0.70f});
    auto wall = Mat("Demo/Wall", {0.52f, 0.55f, 0.60f});
    auto bar = Mat("Demo/Bar", {1.0f, 0.80f, 0.12f});
    auto green = Mat("Demo/Green", {0.22f, 0.78f, 0.30f});
    auto red = Mat("Demo/Red", {0.90f, 0.22f, 0.20f});
    auto grey = Mat("Demo/Grey", {0.62f, 0.62f, 0.64f});

    // The play area: 8 × 14, split into a lower room and two upper rooms.
    Solid(scene, "Floor", "plane", floor, {0, 0, 0}, {0.8f, 1, 1.4f});
    // The board runs from -4 to 4 in x and from -7 to 7 in z. Half the height as y stands the
    // walls on the floor at y = 0.
    const float h = 0.7f, t = 0.3f, y = h / 2;
    // The side walls stand outside the board, inner faces at x = -4 and 4, and are longer by two
    // thicknesses to close the corners.
    Solid(scene, "WallLeft", "box", wall, {-4 - t / 2, y, 0}, {t, h, 14 + 2 * t});
    Solid(scene, "WallRight", "box", wall, {4 + t / 2, y, 0}, {t, h, 14 + 2 * t});
    Solid(scene, "WallBottom", "box", wall, {0, y, -7 - t / 2}, {8, h, t});
    Solid(scene, "WallTop", "box", wall, {0, y, 7 + t / 2}, {8, h, t});
    // Across the middle, with a gap the first bar closes.
    Solid(scene, "WallMiddleLeft", "box", wall, {-2.45f, y, 0}, {3.1f, h, t});
    // Each half covers 0.9 to 4 on its side, leaving a gap of 1.8, the first bar's length.
    Solid(scene, "WallMiddleRight", "box", wall, {2.45f, y, 0}, {3.1f, h, t});
    // Between the upper rooms, with a gap for the second bar.
    Solid(scene, "WallSplitLow", "box", wall, {0, y, 1.75f}, {t, h, 2.9f});
    // The two pieces cover z = 0.3 to 3.2 and 4.6 to 7, so the gap of 1.4 is centred at 3.9.
    Solid(scene, "WallSplitHigh", "box", wall, {0, y, 5.8f}, {t, h, 2.4f});

    // Bars are 0.28 thick against 0.3 for the walls, so a bar slides inside the wall without its
    // sides showing through; change both together.
    Entity* bar1 = Solid(scene, "PlugDoor1", "box", bar, {0, 0.25f, 0}, {1.8f, 0.5f, 0.28f});
    auto* s1 = bar1->Add<DemoSlide>();
    s1->axis = {1, 0, 0};
    Entity* bar2 = Solid(scene, "PlugDoor2", "box", bar, {0, 0.25f, 3.9f}, {0.28f, 0.5f, 1.4f});
    auto* s2 = bar2->Add<DemoSlide>();
    s2->axis = {0, 0, 1};
    s2->speed = 0.9f;

    // The widest spiral, 18 figures, reaches about 1.5 from its centre, so each crowd stays inside
    // its room.
    Crowd(scene, "CrowdGreen", green, {0, 0, -4.0f}, 18);
    Crowd(scene, "CrowdRed", red, {-2.0f, 0, 3.6f}, 12);
    Crowd(scene, "CrowdGrey", grey, {2.0f, 0, 3.6f}, 8);

    Entity* camGo = scene.CreateObject("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform().set_position({0, 17.0f, -11.2f});
    // Tilted down by 58 degrees from a height of 17, the view axis meets the floor about 10.6
    // further on, at z = -0.6, near the middle of the board.
    camGo->transform().SetWorldAngles({58, 0, 0});
    auto* cam = camGo->Add<engine::Camera>();
    cam->fieldOfView = 50;
    cam->backgroundColor = {0.15f, 0.19f, 0.25f, 1};

    scene.CreateObject("DemoConsole")->Add<DemoConsole>();

    // UI: a title bar at the top and a hint at the bottom.
    Entity* canvasGo = scene.CreateObject("Canvas");
    canvasGo->Add<engine::Canvas>();
    auto* scaler = canvasGo->Add<engine::CanvasScaler>();
    // Canvas units below refer to a 1080 by 1920 screen; the blend of 0.5 weighs width and height
    // equally when the real screen has another shape.
    scaler->designSize = {1080, 1920};
    scaler->widthHeightBlend = 0.5f;

    Entity* top = scene.CreateObject("TopBar", canvasGo);
    top->Add<engine::Image>()->color = {0, 0, 0, 0.35f};
    auto* topRect = Rect(top);
    // Anchored to the whole top edge with the pivot on it, so the bar is as wide as the canvas and
    // hangs down by 170.
    topRect->anchorLo = {0, 1};
    topRect->anchorHi = {1, 1};
    topRect->pivot = {0.5f, 1};
    topRect->anchorPos = {0, 0};
    topRect->sizeOffset = {0, 170};

    Entity* title = scene.CreateObject("LevelText", top);
    auto* text = title->Add<engine::Text>();
    text->text = "Level 1";
    text->fontSize = 84;
    text->fontStyle = engine::FontStyle::Bold;
    text->alignment = engine::TextAlign::Centre;
    text->color = Color::White();
    Rect(title)->Stretch();

    Entity* hint = scene.CreateObject("HintText", canvasGo);
    auto* hintText = hint->Add<engine::Text>();
    hintText->text = "Tap a <color=#FFD21F>yellow bar</color> to open it";
    hintText->fontSize = 44;
    hintText->alignment = engine::TextAlign::Centre;
    hintText->color = {1, 1, 1, 0.9f};
    auto* hintRect = Rect(hint);
    // The same on the bottom edge: raised by 40 and 90 high, so it ends at 130, below the strip
    // panel.
    hintRect->anchorLo = {0, 0};
    hintRect->anchorHi = {1, 0};
    hintRect->pivot = {0.5f, 0};
    hintRect->anchorPos = {0, 40};
    hintRect->sizeOffset = {0, 90};

    SpriteStrip(scene, canvasGo);
}

}  // namespace Tarn::Desktop
