// The game's entry point: the desktop window, or a headless run drawn by the same OpenGL renderer without a window.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/DesktopApp.h"
#include "app/game/BarTap.h"
#include "app/game/GameScene.h"
#include "app/game/PageHooks.h"
#include "services/ServicesController.h"
#include "app/game/GameScript.h"
#include "app/game/LevelSim.h"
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
#include "services/ads/ConsentController.h"
#include "modules/CheatCodeController.h"
#include "modules/ModuleController.h"
#include "modules/Notification.h"
#include "modules/SheetImport.h"
#include "modules/SheetToCSV.h"
#include "engine/cli/Cli.h"

namespace {

constexpr const char* kSynopsis =
    "tarn [--headless] [--seconds N] [--screenshot PATH] [--size WxH] [--taps LIST] [--script FILE]\n"
    "            [--set NAME=VALUE ...] [--level FILE] [--demo] [--data-dir PATH] [--editor]\n"
    "            [--ads-script FILE] [--no-ads] [--accept-consent]";

constexpr const char* kFooter =
    "A script (--script) holds one command a line, '#' starts a comment:\n"
    "  tap-bar N             tap bar N (1-based) once the level takes input\n"
    "  press NAME            tap the button named NAME (e.g. btnNext) once it can be pressed\n"
    "  press NAME over-bar N the same, where the button lies over bar N\n"
    "  drag-bar N NAME       touch bar N, slide to button NAME and let go there\n"
    "  expect-bar N open|shut\n"
    "                        bar N of the level is open or shut (waits for it)\n"
    "  wait SECONDS          let that much run time pass\n"
    "  screenshot PATH       write a PNG of the screen\n"
    "  expect-screen playing|win|lose\n"
    "                        the screen showing must be this one (waits while screens change)\n"
    "  expect-ad interstitial|rewarded|none|banner|no-banner|consent|no-consent\n"
    "                        what the ad network shows, or was told of consent (waits for it)\n"
    "  expect-text NAME TEXT the active text object NAME shows TEXT (the rest of the line)\n"
    "The run ends with the script: exit 0 when every command held, 1 naming the line that failed,\n"
    "2 for a bad script line (before anything runs).";

// Plug-door numbers from "1,3,2"; false on anything else.
bool ParseTaps(const std::string& text, std::vector<int>& out) {
    size_t start = 0;
    // The test is <= and not <, so that an empty piece at the end is still looked at: "1,3," gives
    // "1", "3" and then "", which is refused. Empty text fails the same way on its first pass.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string t = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        long n = std::strtol(t.c_str(), &end, 10);
        // *end catches trailing characters such as "3x", and the range 1 to 99 also refuses a
        // number too big for long, which strtol clamps. On false, out keeps the numbers read
        // before the bad one, so callers must not use it then.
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
    auto tapper = std::make_shared<Tarn::BarTapper>(rt, scene, script);
    auto next = std::make_shared<size_t>(0);
    auto waiting = std::make_shared<bool>(false);
    rt.AddHook(engine::FramePhase::Update, [taps, tapper, next, waiting](float) {
        if (*next >= taps.size()) return;
        if (*waiting) {  // the last tap is taken once input closes
            if (tapper->Taken()) *waiting = false;
            return;
        }
        if (!tapper->Ready()) return;
        int bar = taps[(*next)++];
        if (tapper->Tap(bar) == Tarn::BarTapper::Result::NoSuchBar) {
            std::fprintf(stderr, "tarn: --taps: the level has no bar %d\n", bar);
            return;
        }
        *waiting = true;
    });
}

// Reads the width up to the 'x' and the height from the character after it: "540x960" stops first
// at the 'x' and then at the terminator. "540x" fails because the second strtol consumes nothing,
// and "540x960p" because something is left over. w and h are written only on success, so after a
// failure the caller's values stand.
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

// What the command line asks for.
struct Launch {
    Tarn::Desktop::DesktopOptions desktop;
    Tarn::GameSceneOptions scene;
    std::vector<int> taps;
    std::string size, tapList, dataDir, scriptPath, adsScriptPath, levelFile, importSheet, sheetUrl;
    std::vector<std::string> sets;
    bool editor = false, noAds = false, acceptConsent = false;
    std::optional<Tarn::GameScript> script;
};

// How the run goes: window or headless, how long, pictures, input, data folder.
void AddRunOptions(CLI::App& cli, Launch& l) {
    cli.add_flag("--headless", l.desktop.headless, "No window; pictures come from OpenGL on a windowless context");
    cli.add_option("--seconds", l.desktop.seconds, "How long the run lasts (headless default 3; windowed: until closed)")
        ->check(Tarn::Cli::Check(
            [](const std::string& t) {
                char* end = nullptr;
                double v = std::strtod(t.c_str(), &end);
                return !t.empty() && !*end && v >= 0;
            },
            "a non-negative number"))
        ->type_name("N");
    cli.add_option("--screenshot", l.desktop.screenshot, "After --seconds, write a PNG of the screen and exit")
        ->type_name("PATH");
    cli.add_option("--size", l.size, "Window or picture size in pixels (default 540x960)")
        ->check(Tarn::Cli::Check([](const std::string& t) { int w, h; return ParseSize(t, w, h); },
                                 "WIDTHxHEIGHT (16..8192)"))
        ->type_name("WxH");
    cli.add_option("--level", l.levelFile,
                   "Play only this level, a source (.tarn) or level data (.json): every level list holds it alone")
        ->type_name("FILE");
    cli.add_flag("--demo", l.desktop.demoScene, "The front end's demo scene instead of the game's");
    cli.add_option("--taps", l.tapList,
                   "Tap these bars (1-based, comma-separated) as the player would, each once input is back")
        ->check(Tarn::Cli::Check([](const std::string& t) { std::vector<int> v; return ParseTaps(t, v); },
                                 "bar numbers like 1,3,2"))
        ->type_name("LIST");
    cli.add_option("--data-dir", l.dataDir, "Where saved data lives (also TARN_DATA_DIR)")
        ->check(Tarn::Cli::Check([](const std::string& t) { return !t.empty(); }, "a folder"))
        ->type_name("PATH");
    cli.add_flag("--editor", l.editor, "Authoring build behaviour");
    cli.add_option("--script", l.scriptPath, "Play a script of taps, presses, waits, screenshots and checks (below)")
        ->type_name("FILE");
}

// The game itself: the console, switches, ads and consent.
void AddGameOptions(CLI::App& cli, Launch& l) {
    cli.add_flag("--console-open", l.scene.consoleOpen, "Show the developer console's entry list from the start");
    cli.add_option("--console-corners", l.scene.consoleCorners,
                   "Corners whose taps open the console: 1 top left, 2 top right, 4 bottom left, 8 bottom right, "
                   "summed; 0 none (default 6; 0 under --script)");
    cli.add_option("--console-code", l.scene.consoleAccessCode, "The console's access code on a device");
    cli.add_option("--set", l.sets, "A Game switch by field name (bool, int or float), e.g. isHaveUndo=true")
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
    cli.add_option("--ads-script", l.adsScriptPath,
                   "How the simulated ad network behaves (JSON: fill, no-fill, failures, latency, consent); "
                   "default: every ad fills after a realistic wait")
        ->type_name("FILE");
    cli.add_flag("--no-ads", l.noAds, "Switch the saved no-ads option on: no banner, no full-screen ads");
    cli.add_flag("--accept-consent", l.acceptConsent,
                 "Store the player's consent before start, as for a returning player (no consent screen)");
}

// The editor's sheet import, which runs instead of the game.
void AddSheetOptions(CLI::App& cli, Launch& l) {
    cli.add_option("--import-sheet", l.importSheet,
                   "Editor command: import the level-order sheet into this game configuration file, then exit");
    cli.add_option("--sheet-url", l.sheetUrl, "The sheet address for --import-sheet (default: the file's sheetDocUrl)");
    cli.add_option("--sheet-endpoint", _TarnModules::SheetToCSV::exportEndpoint,
                   "The sheet-export service (default http://127.0.0.1:8787/sheet)");
    cli.add_option("--sheet-token", _TarnModules::SheetToCSV::accessToken, "The sheet-export service's access token");
    cli.add_option("--sheet-base", _TarnModules::SheetToCSV::docBaseUrl,
                   "The spreadsheet service's document base address the export addresses start with");
}

// Reads the script, the ad network's script and the one level; the exit code (2) when one cannot
// be read.
std::optional<int> ReadLaunchFiles(Launch& l) {
    std::string error;
    if (!l.scriptPath.empty()) {
        l.script = Tarn::LoadGameScript(l.scriptPath, error);
        if (!l.script) {
            std::fprintf(stderr, "tarn: %s\n", error.c_str());
            return 2;
        }
    }
    l.scene.ads = engine::AdScript::Honest();
    if (!l.adsScriptPath.empty()) {
        l.scene.ads = engine::AdScript::LoadFile(l.adsScriptPath, error);
        if (!l.scene.ads) {
            std::fprintf(stderr, "tarn: --ads-script: %s\n", error.c_str());
            return 2;
        }
    }
    if (!l.levelFile.empty()) {
        // For designers: the level is checked and converted as the build would, then replaces
        // every list, so each next level (and a replay) is this one again.
        auto level = Tarn::LoadSimLevel(l.levelFile, error);
        if (level) l.scene.config = Tarn::OnlyLevelConfig(*level, {}, error);
        if (!level || !l.scene.config) {
            std::fprintf(stderr, "tarn: --level: %s\n", error.c_str());
            return 2;
        }
        std::printf("Tarn: only level %s (%s)\n", level->assetName.c_str(), l.levelFile.c_str());
    }
    return std::nullopt;
}

// Turns the parsed options into the run's and the game's settings, and sets up the process: the
// data folder, the authoring mode, a stored consent and the services binding.
void ApplyLaunch(Launch& l) {
    Tarn::Desktop::DesktopOptions& run = l.desktop;
    // A script ends the run itself; the limit only stops one that hangs.
    if (l.script && run.seconds < 0) run.seconds = 3600;
    // A screenshot needs an end: without --seconds it is taken after one second.
    if (!run.screenshot.empty() && run.seconds < 0) run.seconds = 1;
    l.scene.noAds = l.noAds;
    for (const std::string& t : l.sets) {
        auto eq = t.find('=');
        l.scene.gameSwitches.emplace_back(t.substr(0, eq), t.substr(eq + 1));
    }
    // Scripted taps on corner buttons would otherwise count as the console's gesture.
    if (l.script && l.scene.consoleCorners < 0) l.scene.consoleCorners = 0;
    if (!l.size.empty()) ParseSize(l.size, run.width, run.height);
    if (!l.tapList.empty()) ParseTaps(l.tapList, l.taps);
    if (!l.dataDir.empty()) engine::Application::SetDataFolder(l.dataDir);
    if (l.editor) engine::Application::SetEditor(true);
    // The game binary binds the SDK modules (over their simulations); the editor keeps the mocks.
    Tarn::ServicesController::UseDeviceBinding(!l.editor);
}

// What a script run may ask of the front end: pictures, progress lines and the run's end.
Tarn::GameScriptRunner::Hooks ScriptHooks(Tarn::Desktop::DesktopApp& app) {
    Tarn::GameScriptRunner::Hooks hooks;
    hooks.screenshot = [&app](const std::filesystem::path& file, std::string& error) {
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        if (app.Screenshot(file)) return true;
        error = "cannot write " + file.string();
        return false;
    };
    hooks.say = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);  // in order with the log on stderr
    };
    hooks.finish = [&app](int rc) { app.RequestExit(rc); };
    return hooks;
}

// The game in the front end: built when the runtime is ready, with its taps or script; the player
// record saved when the app pauses or quits. The run's objects are off the stack: in the browser
// the frames go on after this call's stack has been unwound.
struct GameRun {
    explicit GameRun(const Tarn::Desktop::DesktopOptions& options) : app(options) {}
    Tarn::Desktop::DesktopApp app;
    std::unique_ptr<Tarn::GameScriptRunner> runner;
    bool quitByGame = false;  // a console reset ends the run; a script stops there
};

int RunGame(Launch& l) {
    // Not owned by this call's stack: the browser unwinds it (running its destructors) while the
    // frames go on.
    static std::unique_ptr<GameRun> run;
    run = std::make_unique<GameRun>(l.desktop);
    Tarn::Desktop::DesktopApp& app = run->app;
    GameRun* r = run.get();
    app.SetSceneBuilder([&l, r](engine::Runtime& rt) {
        // Reminders are kept in the data folder.
        l.scene.notificationsFile = std::filesystem::path(engine::Application::dataFolder()) / "notifications.json";
        Tarn::GameScene scene = Tarn::BuildGameScene(rt, l.scene);
        Tarn::AttachPageHooks(rt, scene);
        if (!l.taps.empty()) ScheduleTaps(rt, scene, l.taps);
        if (l.script) r->runner = std::make_unique<Tarn::GameScriptRunner>(rt, scene, std::move(*l.script), ScriptHooks(r->app));
    });
    app.onPause = [r](bool paused) {
        Tarn::EventController::SendApplicationPause(r->app.runtime().scene(), paused);
        if (auto* notes = _TarnModules::ModuleController::notificationBehaviour) notes->OnApplicationPause(paused);
    };
    app.onQuit = [r] {
        Tarn::EventController::SendApplicationQuit(r->app.runtime().scene());
        if (auto* notes = _TarnModules::ModuleController::notificationBehaviour) notes->OnApplicationQuit();
    };
    Tarn::CheatCodeController::quitApplication = [r] {
        r->quitByGame = true;
        r->app.RequestExit(0);
    };
    std::printf("Tarn: %s run, %dx%d\n", app.headless() ? "headless" : "windowed", l.desktop.width, l.desktop.height);
    int rc = app.Run();
    if (run->runner && !run->runner->finished() && !run->quitByGame) {
        std::fprintf(stderr, "tarn: the run ended before the script did\n");
        rc = 1;
    }
    run->runner.reset();
    std::printf("Tarn: run finished after %d frames\n", app.runtime().frameCount);
    run.reset();
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // Kept past main's stack for the same reason as the run's objects.
    static Launch launch;
    CLI::App cli{"The game: the desktop window, or a headless run drawn by the same OpenGL renderer without a window.", "tarn"};
    Tarn::Cli::Setup(cli, kSynopsis);
    AddRunOptions(cli, launch);
    AddGameOptions(cli, launch);
    AddSheetOptions(cli, launch);
    cli.footer(kFooter);
    if (auto rc = Tarn::Cli::Parse(cli, argc, argv)) return *rc;
    if (auto rc = ReadLaunchFiles(launch)) return *rc;
    ApplyLaunch(launch);
    if (!launch.importSheet.empty())
        return _TarnModules::ImportSheetCommand(launch.importSheet, launch.sheetUrl, std::cout, std::cerr);
    // Refused before anything is loaded: two games on one data folder would race each other's saves.
    std::string lockError;
    auto dataLock = engine::DataFolderLock::Acquire(engine::Application::dataFolder(), &lockError);
    if (!dataLock) {
        std::fprintf(stderr, "tarn: %s\n", lockError.c_str());
        return 1;
    }
    // Only once the folder is ours: a refused game must not write into the running one's store.
    if (launch.acceptConsent) Tarn::StoreAcceptConsent();
    return RunGame(launch);
}
