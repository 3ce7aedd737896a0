// The game's entry point: the desktop window, or a headless run drawn by the software renderer.
#include <cstdio>
#include <cstdlib>
#include <functional>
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
#include "tools/common/Cli.h"

namespace {

constexpr const char* kSynopsis =
    "tarn [--headless] [--seconds N] [--screenshot PATH] [--size WxH] [--taps LIST] [--demo]\n"
    "            [--data-dir PATH] [--editor]";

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

bool ParseSize(const std::string& text, int& w, int& h) {
    const char* s = text.c_str();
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
    std::string size, tapList, dataDir;
    bool editor = false;
    CLI::App cli{"The game: the desktop window, or a headless run drawn by the software renderer.", "tarn"};
    Tarn::Cli::Setup(cli, kSynopsis);
    cli.add_flag("--headless", options.headless, "No window; pictures come from the software renderer");
    cli.add_option("--seconds", options.seconds, "How long the run lasts (headless default 3; windowed: until closed)")
        ->check(Tarn::Cli::Check(
            [](const std::string& t) {
                char* end = nullptr;
                double v = std::strtod(t.c_str(), &end);
                return !t.empty() && !*end && v >= 0;
            },
            "a non-negative number"))
        ->type_name("N");
    cli.add_option("--screenshot", options.screenshot, "After --seconds, write a PNG of the screen and exit")
        ->type_name("PATH");
    cli.add_option("--size", size, "Window or picture size in pixels (default 540x960)")
        ->check(Tarn::Cli::Check([](const std::string& t) { int w, h; return ParseSize(t, w, h); },
                                 "WIDTHxHEIGHT (16..8192)"))
        ->type_name("WxH");
    cli.add_flag("--demo", options.demoScene, "The front end's demo scene instead of the game's");
    cli.add_option("--taps", tapList,
                   "Tap these bars (1-based, comma-separated) as the player would, each once input is back")
        ->check(Tarn::Cli::Check([](const std::string& t) { std::vector<int> v; return ParseTaps(t, v); },
                                 "bar numbers like 1,3,2"))
        ->type_name("LIST");
    cli.add_option("--data-dir", dataDir, "Where saved data lives (also TARN_DATA_DIR)")
        ->check(Tarn::Cli::Check([](const std::string& t) { return !t.empty(); }, "a folder"))
        ->type_name("PATH");
    cli.add_flag("--editor", editor, "Authoring build behaviour");
    if (auto rc = Tarn::Cli::Parse(cli, argc, argv)) return *rc;
    if (!size.empty()) ParseSize(size, options.width, options.height);
    if (!tapList.empty()) ParseTaps(tapList, taps);
    if (!dataDir.empty()) engine::Application::SetPersistentDataPath(dataDir);
    if (editor) engine::Application::SetEditor(true);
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
