// The game's entry point: the desktop window, or a headless run drawn by the software renderer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/desktop/DesktopApp.h"
#include "app/game/GameScene.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "framework/EventController.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: tarn [--headless] [--seconds N] [--screenshot PATH] [--size WxH] [--demo]\n            [--data-dir PATH] [--editor]\n"
                 "  --headless         no window; pictures come from the software renderer\n"
                 "  --seconds N        how long the run lasts (headless default 3; windowed: until closed)\n"
                 "  --screenshot PATH  after --seconds, write a PNG of the screen and exit\n"
                 "  --size WxH         window or picture size in pixels (default 540x960)\n"
                 "  --demo             the front end's demo scene instead of the game's\n"
                 "  --data-dir PATH    where saved data lives (also TARN_DATA_DIR)\n"
                 "  --editor           authoring build behaviour\n");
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
    app.SetSceneBuilder([](engine::Runtime& rt) { Tarn::BuildGameScene(rt); });
    // The player record is saved when the app is paused or quits.
    app.onPause = [&app](bool paused) { Tarn::EventController::SendApplicationPause(app.runtime().scene(), paused); };
    app.onQuit = [&app] { Tarn::EventController::SendApplicationQuit(app.runtime().scene()); };
    std::printf("Tarn: %s run, %dx%d\n", app.headless() ? "headless" : "windowed", options.width, options.height);
    int rc = app.Run();
    std::printf("Tarn: run finished after %d frames\n", app.runtime().frameCount);
    return rc;
}
