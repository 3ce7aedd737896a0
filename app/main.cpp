// The game's entry point: the desktop window, or a headless run drawn by the software renderer.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/DesktopApp.h"
#include "app/game/GameScene.h"
#include "app/game/GameScript.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"
#include "framework/EventController.h"
#include "framework/Game.h"
#include "tools/common/Cli.h"

namespace {

constexpr const char* kSynopsis =
    "tarn [--headless] [--seconds N] [--screenshot PATH] [--size WxH] [--taps LIST] [--script FILE]\n"
    "            [--set NAME=VALUE ...] [--demo] [--data-dir PATH] [--editor]";

constexpr const char* kFooter =
    "A script (--script) holds one command a line, '#' starts a comment:\n"
    "  tap-bar N             tap bar N (1-based) once the level takes input\n"
    "  press NAME            tap the button named NAME (e.g. btnNext) once it can be pressed\n"
    "  wait SECONDS          let that much run time pass\n"
    "  screenshot PATH       write a PNG of the screen\n"
    "  expect-screen playing|win|lose\n"
    "                        the screen showing must be this one (waits while screens change)\n"
    "The run ends with the script: exit 0 when every command held, 1 naming the line that failed,\n"
    "2 for a bad script line (before anything runs).";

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
    std::string scriptPath;
    cli.add_option("--script", scriptPath, "Play a script of taps, presses, waits, screenshots and checks (below)")
        ->type_name("FILE");
    std::vector<std::string> sets;
    cli.add_option("--set", sets, "A Game switch by field name (bool, int or float), e.g. isHaveUndo=true")
        ->type_name("NAME=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false)
        ->check(CLI::Validator(
            [](std::string& t) -> std::string {
                auto eq = t.find('=');
                if (eq == std::string::npos || eq == 0) return "expects NAME=VALUE, got '" + t + "'";
                std::string error;
                Tarn::Game probe;
                return Tarn::SetGameSwitch(probe, t.substr(0, eq), t.substr(eq + 1), &error) ? std::string() : error;
            },
            ""));
    cli.footer(kFooter);
    if (auto rc = Tarn::Cli::Parse(cli, argc, argv)) return *rc;
    std::optional<Tarn::GameScript> script;
    if (!scriptPath.empty()) {
        std::string error;
        script = Tarn::LoadGameScript(scriptPath, error);
        if (!script) {
            std::fprintf(stderr, "tarn: %s\n", error.c_str());
            return 2;
        }
        // A script ends the run itself; the limit only stops one that hangs.
        if (options.seconds < 0) options.seconds = 3600;
    }
    Tarn::GameSceneOptions sceneOptions;
    for (const std::string& t : sets) {
        auto eq = t.find('=');
        sceneOptions.gameSwitches.emplace_back(t.substr(0, eq), t.substr(eq + 1));
    }
    if (!size.empty()) ParseSize(size, options.width, options.height);
    if (!tapList.empty()) ParseTaps(tapList, taps);
    if (!dataDir.empty()) engine::Application::SetPersistentDataPath(dataDir);
    if (editor) engine::Application::SetEditor(true);
    // Refused before anything is loaded: two games on one data folder would race each other's saves.
    std::string lockError;
    auto dataLock = engine::DataFolderLock::Acquire(engine::Application::persistentDataPath(), &lockError);
    if (!dataLock) {
        std::fprintf(stderr, "tarn: %s\n", lockError.c_str());
        return 1;
    }
    // A screenshot needs an end: without --seconds it is taken after one second.
    if (!options.screenshot.empty() && options.seconds < 0) options.seconds = 1;

    Tarn::Desktop::DesktopApp app(options);
    std::unique_ptr<Tarn::GameScriptRunner> runner;
    app.SetSceneBuilder([&](engine::Runtime& rt) {
        Tarn::GameScene scene = Tarn::BuildGameScene(rt, sceneOptions);
        if (!taps.empty()) ScheduleTaps(rt, scene, taps);
        if (script) {
            Tarn::GameScriptRunner::Hooks hooks;
            hooks.screenshot = [&app](const std::filesystem::path& file, std::string& error) {
                std::error_code ec;
                if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
                if (app.SoftwareScreenshot(file)) return true;
                error = "cannot write " + file.string();
                return false;
            };
            hooks.say = [](const std::string& line) {
                std::printf("%s\n", line.c_str());
                std::fflush(stdout);  // in order with the log on stderr
            };
            hooks.finish = [&app](int rc) { app.RequestExit(rc); };
            runner = std::make_unique<Tarn::GameScriptRunner>(rt, scene, std::move(*script), std::move(hooks));
        }
    });
    // The player record is saved when the app is paused or quits.
    app.onPause = [&app](bool paused) { Tarn::EventController::SendApplicationPause(app.runtime().scene(), paused); };
    app.onQuit = [&app] { Tarn::EventController::SendApplicationQuit(app.runtime().scene()); };
    std::printf("Tarn: %s run, %dx%d\n", app.headless() ? "headless" : "windowed", options.width, options.height);
    int rc = app.Run();
    if (runner && !runner->finished()) {
        std::fprintf(stderr, "tarn: the run ended before the script did\n");
        rc = 1;
    }
    runner.reset();
    std::printf("Tarn: run finished after %d frames\n", app.runtime().frameCount);
    return rc;
}
