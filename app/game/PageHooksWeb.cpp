#include "app/game/PageHooks.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "app/game/BarTap.h"
#include "app/game/GameScene.h"
#include "app/game/GameScript.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/FileWrite.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"

// The page's side: the read-only functions on window, and the storage sync (tarn-page.js).
EM_JS(void, tarn_page_expose, (), {
    var read = function(fn) { return JSON.parse(UTF8ToString(fn())); };
    window['tarnState'] = function() { return read(Module['_tarn_page_state']); };
    window['tarnLayout'] = function() { return read(Module['_tarn_page_layout']); };
});
EM_JS(void, tarn_page_first_draw, (), {
    if (typeof performance !== 'undefined' && performance.mark) performance.mark('tarn-first-draw');
    if (Module['onFirstDraw']) Module['onFirstDraw']();
});
EM_JS(void, tarn_page_saved, (), { if (Module['syncSaves']) Module['syncSaves'](); });

namespace Tarn {
namespace {

struct Page {
    engine::Runtime* rt = nullptr;
    GameScene scene;
    std::string screen = "playing";  // the last one shown alone (screens change over a few frames)
    std::string text;                // the answer handed to the page, kept until the next call
    int firstDraw = 0;               // 0 waiting, 1 the level is up (drawn this frame), 2 marked
};

Page& TheScene() {
    static Page page;
    return page;
}

std::string Number(float v) { return std::to_string(static_cast<int>(v + (v < 0 ? -0.5f : 0.5f))); }

// Engine pixels (origin bottom left) to the page's CSS pixels (origin top left).
struct CssFrame {
    float ratio = 1, height = 0;
    CssFrame() {
        const float cssWidth = static_cast<float>(EM_ASM_DOUBLE({
            var c = Module['canvas'];
            return c ? c.clientWidth : 0;
        }));
        height = static_cast<float>(engine::Screen::height());
        if (cssWidth > 0) ratio = static_cast<float>(engine::Screen::width()) / cssWidth;
    }
    float X(float x) const { return x / ratio; }
    float Y(float y) const { return (height - y) / ratio; }
};

}  // namespace

void AttachPageHooks(engine::Runtime& rt, const GameScene& scene) {
    Page& page = TheScene();
    page.rt = &rt;
    page.scene = scene;
    engine::SetSavedHook([] { tarn_page_saved(); });
    // Before the window's drawing in the same frame: a level seen up here is on screen once that
    // frame's drawing has run, so the mark goes in the next frame.
    rt.AddHook(engine::FramePhase::Render, [](float) {
        Page& p = TheScene();
        if (p.firstDraw == 1) {
            p.firstDraw = 2;
            tarn_page_first_draw();
        } else if (p.firstDraw == 0 && BarTapper(p.scene).barCount() > 0) {
            p.firstDraw = 1;
        }
    });
    tarn_page_expose();
}

}  // namespace Tarn

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* tarn_page_state() {
    using namespace Tarn;
    Page& page = TheScene();
    if (auto shown = GameScriptRunner::ShowingScreen(page.scene)) page.screen = GameScriptRunner::ScreenName(*shown);
    const char* ad = "none";
    if (page.scene.adNetwork) {
        const auto& showing = page.scene.adNetwork->showing();
        if (showing) ad = showing->format == engine::AdFormat::Rewarded ? "rewarded" : "interstitial";
    }
    int level = Pool::Get<PlayerSecret>() ? Pool::Get<PlayerSecret>()->level : 0;
    page.text = "{\"screen\":\"" + page.screen + "\",\"level\":" + std::to_string(level) + ",\"ad\":\"" + ad + "\"}";
    return page.text.c_str();
}

// Centres of the current level's bars (in order), and the rectangles of the buttons that can be
// pressed now, by name.
EMSCRIPTEN_KEEPALIVE const char* tarn_page_layout() {
    using namespace Tarn;
    Page& page = TheScene();
    CssFrame css;
    std::string bars, buttons;
    LevelControl* level = page.scene.gamePlay ? page.scene.gamePlay->levelCurrent : nullptr;
    if (level && page.scene.mapCamera) {
        for (PlugDoor* door : level->plugDoors) {
            if (!door) continue;
            engine::Vector3 p = page.scene.mapCamera->ProjectToScreen(door->transform().position());
            if (!bars.empty()) bars += ",";
            bars += "{\"x\":" + Number(css.X(p.x)) + ",\"y\":" + Number(css.Y(p.y)) + "}";
        }
    }
    if (page.rt) {
        for (engine::Button* b : page.rt->scene().FindAll<engine::Button>()) {
            engine::UiRect* rect = b->entity()->Get<engine::UiRect>();
            if (!rect || !b->IsInteractable()) continue;
            engine::Rect r = rect->screenRect();
            if (!buttons.empty()) buttons += ",";
            buttons += "\"" + b->entity()->name() + "\":{\"x\":" + Number(css.X(r.x)) + ",\"y\":" +
                       Number(css.Y(r.y + r.height)) + ",\"w\":" + Number(r.width / css.ratio) + ",\"h\":" +
                       Number(r.height / css.ratio) + "}";
        }
    }
    page.text = "{\"bars\":[" + bars + "],\"buttons\":{" + buttons + "}}";
    return page.text.c_str();
}

}  // extern "C"
