// The game's entry point: the desktop window, or a headless run drawn by the software renderer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/DesktopApp.h"
#include "app/game/GameScene.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"
#include "framework/EventController.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: tarn [--headless] [--seconds N] [--screenshot PATH] [--size WxH] [--taps LIST] [--demo]\n            [--data-dir PATH] [--editor]\n"
                 "  --headless         no window; pictures come from the software renderer\n"
                 "  --seconds N        how long the run lasts (headless default 3; windowed: until closed)\n"
                 "  --screenshot PATH  after --seconds, write a PNG of the screen and exit\n"
                 "  --size WxH         window or picture size in pixels (default 540x960)\n"
                 "  --demo             the front end's demo scene instead of the game's\n"
                 "  --taps LIST        tap these bars (1-based, comma-separated) as the player would,\n"
                 "                     each as soon as the level takes input again\n"
                 "  --data-dir PATH    where saved data lives (also TARN_DATA_DIR)\n"
                 "  --editor           authoring build behaviour\n");
}

// Plug-door numbers from "1,3,2"; false on anything else.
bool ParseTaps(const std::string& text, std::vector<int>& out) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string t = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        long n = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end || n < 1 || n > 99) return false;
        out.push_back(static_cast<int>(n));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// Taps the listed bars through the input system (the real pointer path), one at a time, each
// once the level takes input again.
void ScheduleTaps(engine::Runtime& rt, const Tarn::GameScene& scene, std::vector<int> taps) {
    auto script = std::make_shared<engine::ScriptedInput>();
    rt.Service<engine::InputSystem>().AddSource(script);
    auto next = std::make_shared<size_t>(0);
    auto waiting = std::make_shared<bool>(false);
    rt.AddHook(engine::FramePhase::Update, [&rt, scene, taps, script, next, waiting](float) {
        LevelControl* level = scene.gamePlay ? scene.gamePlay->levelCurrent : nullptr;
        if (*next >= taps.size() || !level || level->IsEndGame() || !scene.touchPlug || !scene.mapCamera) return;
        bool ready = scene.touchPlug->isCanTouch && !level->isCrowdRun && script->finished();
        if (*waiting) {  // the last tap is taken once input closes
            if (!scene.touchPlug->isCanTouch) *waiting = false;
            return;
        }
        if (!ready) return;
        int bar = taps[(*next)++];
        if (bar > static_cast<int>(level->plugDoors.size())) {
            std::fprintf(stderr, "tarn: --taps: the level has no bar %d\n", bar);
            return;
        }
        engine::Vector3 p = scene.mapCamera->WorldToScreenPoint(level->plugDoors[bar - 1]->transform().position());
        script->AtFrame(rt.frameCount + 1).Tap({p.x, p.y});
        *waiting = true;
    });
}

bool ParseSize(const char* s, int& w, int& h) {
    char* end = nullptr;
    long a = std::strtol(s, &end, 10);
    if (end == s || (*end != 'x' && *end != 'X')) return false;
    const char* rest = end + 1;
    long b = std::strtol(rest, &end, 10);
    if (end == rest || *end || a < 16 || b < 16 || a > 8192 || b > 8192) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Tarn::Desktop::DesktopOptions options;
    std::vector<int> taps;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--seconds" && hasValue) {
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (!end || *end || options.seconds < 0) {
                std::fprintf(stderr, "tarn: --seconds needs a non-negative number, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
        } else if (a == "--size" && hasValue) {
            if (!ParseSize(argv[++i], options.width, options.height)) {
                std::fprintf(stderr, "tarn: --size needs WIDTHxHEIGHT (16..8192), got '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--headless") {
            options.headless = true;
        } else if (a == "--taps" && hasValue) {
            if (!ParseTaps(argv[++i], taps)) {
                std::fprintf(stderr, "tarn: --taps needs bar numbers like 1,3,2, got '%s'\n", argv[i]);
                return 2;
            }
        } else if (a == "--demo") {
            options.demoScene = true;
        } else if (a == "--data-dir" && hasValue) {
            ++i;  // the platform layer reads it (ParseCommandLine below)
        } else if (a.rfind("--data-dir=", 0) == 0 || a == "--editor") {
            // also the platform layer's
        } else if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else {
            std::fprintf(stderr, "tarn: unknown argument '%s'\n", a.c_str());
            Usage();
            return 2;
        }
    }
    if (!engine::Application::ParseCommandLine(argc, argv)) return 2;
    // A screenshot needs an end: without --seconds it is taken after one second.
    if (!options.screenshot.empty() && options.seconds < 0) options.seconds = 1;

    Tarn::Desktop::DesktopApp app(options);
    app.SetSceneBuilder([&taps](engine::Runtime& rt) {
        Tarn::GameScene scene = Tarn::BuildGameScene(rt);
        if (!taps.empty()) ScheduleTaps(rt, scene, taps);
    });
    // The player record is saved when the app is paused or quits.
    app.onPause = [&app](bool paused) { Tarn::EventController::SendApplicationPause(app.runtime().scene(), paused); };
    app.onQuit = [&app] { Tarn::EventController::SendApplicationQuit(app.runtime().scene()); };
    std::printf("Tarn: %s run, %dx%d\n", app.headless() ? "headless" : "windowed", options.width, options.height);
    int rc = app.Run();
    std::printf("Tarn: run finished after %d frames\n", app.runtime().frameCount);
    return rc;
}
