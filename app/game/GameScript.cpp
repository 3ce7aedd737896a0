/*
 * Turns a text script into a list of commands and plays them one after another against a running
 * game, as scripted pointer input and checks on what shows. Parsing comes first and stops at the
 * first bad line with its file and line number. The runner then offers the current command to its
 * step method once a frame; false means ask again next frame, true means the command is over.
 * Steps that send input act once the game is ready, then set m_Acted and judge the outcome in
 * later frames. A failure or the end of the list sets the exit code and calls the finish hook.
 */
#include "app/game/GameScript.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/game/BarTap.h"
#include "engine/core/Entity.h"
#include "engine/core/Runtime.h"
#include "engine/platform/AdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Camera.h"
#include "engine/world/Input.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"
#include "ui/ScreenUI.h"
#include "ui/UIGroup.h"
#include "puzzle/GamePlayGroup.h"
#include "modules/CheatCode.h"
#include "modules/ModuleController.h"

namespace Tarn {

namespace {

// Printed when a command is unknown. A new command needs its name here, a branch in
// ParseGameScript and a case in GameScriptRunner::Step.
constexpr const char* kCommands =
    "tap-bar, drag-bar, press, wait, screenshot, expect-screen, expect-ad, expect-text, expect-bar, console";
// A tap on a bar the level refuses (a locked bar) leaves input open; the script goes on after this.
constexpr double kTapSettle = 1.0;
// A screen other than the expected one that shows this long without change fails the expectation.
constexpr double kScreenSettle = 2.0;

// Splits a line at whitespace. A '#' starts a comment only where a word would begin: "tap-bar 2 #
// left" gives two words, while "a#b" stays one word. A blank or comment-only line gives an empty
// list.
std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size() || line[i] == '#') break;
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        out.emplace_back(line.substr(start, i - start));
    }
    return out;
}

// Accepts a whole word that is a decimal number from 1 to 999 and leaves out untouched otherwise.
// "2x" fails because parsing stops before the end of the word.
bool ParseInt(const std::string& t, int& out) {
    // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end || errno || v < 1 || v > 999) return false;
    out = static_cast<int>(v);
    return true;
}

// strtod also reads "inf" and "nan", hence the finite check; without it "nan" would pass both
// range comparisons. Forms such as "0.5" and "1e3" are accepted.
bool ParseSeconds(const std::string& t, double& out) {
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (t.empty() || *end || !std::isfinite(v) || v < 0 || v > 86400) return false;
    out = v;
    return true;
}

}  // namespace

// Gives the whole script or nothing: the first bad line fills error and ends the parse, and error
// is left alone on success. A script without commands is valid, and the runner ends it with exit
// code 0.
std::optional<GameScript> ParseGameScript(std::string_view text, const std::string& file, std::string& error) {
    GameScript script;
    script.file = file;
    int lineNo = 0;
    std::size_t pos = 0;
    // The last line has no newline to find, so pos is set one past the size to end the loop. With
    // "wait 1\n" (7 characters) the second round sees an empty line at pos 7, then pos becomes 8
    // and the loop stops.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        // Scripts saved with Windows line ends keep a '\r' here, because the file is read in
        // binary mode.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string> t = Tokens(line);
        if (t.empty()) continue;

        auto fail = [&](const std::string& message) {
            error = file + ":" + std::to_string(lineNo) + ": " + message;
            return std::nullopt;
        };
        ScriptCommand c;
        c.line = lineNo;
        const std::string& cmd = t[0];
        // How many words the command takes, its own name included. Each branch must check that at
        // least this many are there before it ends, since the code after the branches reads t[1]
        // and up to t[want - 1] unchecked.
        std::size_t want = 2;
        if (cmd == "tap-bar") {
            c.op = ScriptCommand::Op::TapBar;
            if (t.size() < 2) return fail("'tap-bar' needs a bar number (1, 2, ...)");
            if (!ParseInt(t[1], c.bar)) return fail("'tap-bar' needs a bar number (1, 2, ...), got '" + t[1] + "'");
        } else if (cmd == "press") {
            c.op = ScriptCommand::Op::Press;
            if (t.size() < 2) return fail("'press' needs a button name, e.g. 'press btnNext'");
            c.name = t[1];
            // Any other third word leaves want at 2 and is reported below: "press btnNext now"
            // gives "unexpected 'now' after 'press btnNext'".
            if (t.size() > 2 && t[2] == "over-bar") {
                if (t.size() < 4 || !ParseInt(t[3], c.bar))
                    return fail("'press " + c.name + " over-bar' needs a bar number (1, 2, ...)");
                want = 4;
            }
        } else if (cmd == "drag-bar") {
            c.op = ScriptCommand::Op::DragBar;
            if (t.size() < 3 || !ParseInt(t[1], c.bar))
                return fail("'drag-bar' needs a bar number and a button name, e.g. 'drag-bar 1 btnSettings'");
            c.name = t[2];
            want = 3;
        } else if (cmd == "expect-bar") {
            c.op = ScriptCommand::Op::ExpectBar;
            if (t.size() < 3 || !ParseInt(t[1], c.bar) || (t[2] != "open" && t[2] != "shut"))
                return fail("'expect-bar' needs a bar number and open or shut, e.g. 'expect-bar 2 shut'");
            c.name = t[2];
            want = 3;
        } else if (cmd == "wait") {
            c.op = ScriptCommand::Op::Wait;
            if (t.size() < 2) return fail("'wait' needs a number of seconds");
            if (!ParseSeconds(t[1], c.seconds))
                return fail("'wait' needs a number of seconds (0 to 86400), got '" + t[1] + "'");
        } else if (cmd == "screenshot") {
            c.op = ScriptCommand::Op::Screenshot;
            if (t.size() < 2) return fail("'screenshot' needs a file path");
            c.name = t[1];
        } else if (cmd == "expect-screen") {
            c.op = ScriptCommand::Op::ExpectScreen;
            if (t.size() < 2) return fail("'expect-screen' needs playing, win or lose");
            if (t[1] == "playing") c.screen = ScriptScreen::Playing;
            else if (t[1] == "win") c.screen = ScriptScreen::Win;
            else if (t[1] == "lose") c.screen = ScriptScreen::Lose;
            else return fail("'expect-screen' needs playing, win or lose, got '" + t[1] + "'");
        } else if (cmd == "expect-ad") {
            c.op = ScriptCommand::Op::ExpectAd;
            const char* states = "interstitial, rewarded, none, banner, no-banner, consent or no-consent";
            if (t.size() < 2) return fail(std::string("'expect-ad' needs ") + states);
            if (t[1] != "interstitial" && t[1] != "rewarded" && t[1] != "none" && t[1] != "banner" && t[1] != "no-banner" &&
                t[1] != "consent" && t[1] != "no-consent")
                return fail(std::string("'expect-ad' needs ") + states + ", got '" + t[1] + "'");
            c.name = t[1];
        } else if (cmd == "expect-text") {
            c.op = ScriptCommand::Op::ExpectText;
            if (t.size() < 3) return fail("'expect-text' needs a text object's name and the text, e.g. 'expect-text txtUndoCount 2'");
            c.name = t[1];
            // The text is the rest of the line (words one space apart).
            c.value = t[2];
            for (std::size_t i = 3; i < t.size(); ++i) c.value += " " + t[i];
            // The text may have any number of words, so none of them counts as surplus.
            want = t.size();
        } else if (cmd == "console") {
            c.op = ScriptCommand::Op::Console;
            if (t.size() < 2 || (t[1] != "open" && t[1] != "close" && t[1] != "run"))
                return fail("'console' needs open, close or run ENTRY [= VALUE]");
            c.action = t[1];
            if (c.action == "run") {
                // The entry's text is the rest of the line, up to an optional "= VALUE".
                std::string name, value;
                bool inValue = false;
                for (std::size_t k = 2; k < t.size(); ++k) {
                    // Only a '=' standing alone splits the entry from its value, and only the
                    // first one: "run Speed = a = b" gives the name "Speed" and the value "a = b",
                    // while "a=b" stays part of the name.
                    if (t[k] == "=" && !inValue) {
                        inValue = true;
                        continue;
                    }
                    std::string& into = inValue ? value : name;
                    into += (into.empty() ? "" : " ") + t[k];
                }
                if (name.empty()) return fail("'console run' needs the entry's text, e.g. 'console run Set Level = 7'");
                c.name = name;
                // Input is set even when nothing follows the '=', so an entry can be given an
                // empty value; without a '=' it stays unset and the entry keeps the value it has.
                if (inValue) c.input = value;
                want = t.size();
            }
        } else {
            return fail("unknown command '" + cmd + "' (commands: " + kCommands + ")");
        }
        if (t.size() > want) {
            std::string before = t[0];
            for (std::size_t i = 1; i < want; ++i) before += " " + t[i];
            return fail("unexpected '" + t[want] + "' after '" + before + "'");
        }
        // Rebuilds the command for the log and failure messages from its words, so comments and
        // extra spaces of the script line are gone.
        c.text = t[0] + " " + t[1] + (c.op == ScriptCommand::Op::ExpectText ? " " + t[2] : "");
        if (c.op == ScriptCommand::Op::Press || c.op == ScriptCommand::Op::DragBar || c.op == ScriptCommand::Op::ExpectBar)
            for (std::size_t i = 2; i < want; ++i) c.text += " " + t[i];
        if (c.op == ScriptCommand::Op::Console && c.action == "run")
            c.text += " " + c.name + (c.input ? " = " + *c.input : "");
        script.commands.push_back(std::move(c));
    }
    return script;
}

// Uses the path as the file name in messages, for the script as well as for its parse errors. An
// empty file is not an error.
std::optional<GameScript> LoadGameScript(const std::filesystem::path& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path.string() + ": cannot read the script";
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return ParseGameScript(ss.str(), path.string(), error);
}

// The runner and its bar tapper share one scripted input source, so both kinds of tap go through
// the game's normal input handling. The frame hook captures this, so the runner must stay at one
// address while it lives.
GameScriptRunner::GameScriptRunner(engine::Runtime& rt, const GameScene& scene, GameScript script, Hooks hooks)
    : m_Runtime(rt), m_Scene(scene), m_Script(std::move(script)), m_Hooks(std::move(hooks)) {
    m_Input = std::make_shared<engine::ScriptedInput>();
    rt.Service<engine::InputSystem>().AddSource(m_Input);
    m_Tapper = std::make_unique<BarTapper>(rt, m_Scene, m_Input);
    m_Hook = rt.AddHook(engine::FramePhase::Update, [this](float) { Tick(); });
}

// Takes back what the constructor registered, so the runtime must still be alive here. The hook
// goes first, as it is what calls into this object.
GameScriptRunner::~GameScriptRunner() {
    m_Runtime.RemoveHook(m_Hook);
    m_Runtime.Service<engine::InputSystem>().RemoveSource(m_Input);
}

const char* GameScriptRunner::ScreenName(ScriptScreen s) {
    switch (s) {
        case ScriptScreen::Playing: return "playing";
        case ScriptScreen::Win: return "win";
        case ScriptScreen::Lose: return "lose";
    }
    return "?";
}

// Names a screen only when exactly one of the three is active. While two overlap during a change,
// or none is up, the sum is 2 or 0 and the result is empty; so it is without a UI group.
std::optional<ScriptScreen> GameScriptRunner::ShowingScreen(const GameScene& scene) {
    UIGroup* ui = scene.ui;
    if (!ui) return std::nullopt;
    auto on = [](ScreenUI* s) { return s && s->entity() && s->entity()->activeInTree(); };
    bool playing = on(ui->screenInGame), win = on(ui->screenLevelWin), lose = on(ui->screenLevelLose);
    if (playing + win + lose != 1) return std::nullopt;
    return playing ? ScriptScreen::Playing : win ? ScriptScreen::Win : ScriptScreen::Lose;
}

// Runs once per frame update and finishes at most one command per call, so the next command sees
// the game at least one frame later. The end of the script is noticed on the frame after the last
// command.
void GameScriptRunner::Tick() {
    if (finished()) return;
    if (m_Index >= m_Script.commands.size()) {
        m_ExitCode = 0;
        if (m_Hooks.say) m_Hooks.say("script: " + m_Script.file + ": done");
        if (m_Hooks.finish) m_Hooks.finish(0);
        return;
    }
    const ScriptCommand& c = m_Script.commands[m_Index];
    // Starts a command with fresh state; m_Since is the base for its waits and timeouts, and
    // m_Seen must not carry over a screen seen by an earlier expectation.
    if (!m_Begun) {
        m_Begun = true;
        m_Acted = false;
        m_Since = m_Runtime.unscaledTime;
        m_Seen.reset();
        if (m_Hooks.say) m_Hooks.say("script: line " + std::to_string(c.line) + ": " + c.text);
    }
    // A failed step may return true as well, so finished() is asked too; the index then stays on
    // the command that failed.
    if (Step(c) && !finished()) Next();
}

void GameScriptRunner::Next() {
    ++m_Index;
    m_Begun = false;
}

// Records the failure and the exit code before calling the hooks, so they can already read both.
// It does not leave the step: the caller still has to return.
void GameScriptRunner::Fail(const ScriptCommand& c, const std::string& why) {
    m_Failure = m_Script.file + ":" + std::to_string(c.line) + ": " + c.text + ": " + why;
    m_ExitCode = 1;
    if (m_Hooks.say) m_Hooks.say("script: " + m_Failure);
    if (m_Hooks.finish) m_Hooks.finish(1);
}

// True means the command is over, whether it passed or failed. "wait 0" is over in the tick that
// begins it, since 0 >= 0.
bool GameScriptRunner::Step(const ScriptCommand& c) {
    switch (c.op) {
        case ScriptCommand::Op::Wait: return m_Runtime.unscaledTime - m_Since >= c.seconds;
        case ScriptCommand::Op::Console: return StepConsole(c);
        case ScriptCommand::Op::Screenshot: return StepScreenshot(c);
        case ScriptCommand::Op::TapBar: return StepTapBar(c);
        case ScriptCommand::Op::DragBar: return StepDragBar(c);
        case ScriptCommand::Op::ExpectBar: return StepExpectBar(c);
        case ScriptCommand::Op::Press: return StepPress(c);
        case ScriptCommand::Op::ExpectAd: return StepExpectAd(c);
        case ScriptCommand::Op::ExpectText: return StepExpectText(c);
        case ScriptCommand::Op::ExpectScreen: return StepExpectScreen(c);
    }
    return true;
}

bool GameScriptRunner::Late() const { return m_Runtime.unscaledTime - m_Since > patience; }

// Cuts to whole seconds for the message: a patience of 2.5 reads "2 s", though Late() still
// compares with 2.5.
std::string GameScriptRunner::PatienceText() const { return std::to_string(static_cast<int>(patience)) + " s"; }

// Does its work in a single tick without waiting, so a missing console or entry fails at once.
bool GameScriptRunner::StepConsole(const ScriptCommand& c) {
    _TarnModules::CheatCode* console = _TarnModules::ModuleController::cheatCode;
    if (!console) {
        Fail(c, "this run has no console");
        return true;
    }
    using State = _TarnModules::ShowCheatCodeState;
    if (c.action == "open") {
        console->SetCheatCodeState(State::ShowCheatCode);
        return true;
    }
    if (c.action == "close") {
        console->SetCheatCodeState(State::Hide);
        return true;
    }
    _TarnModules::CheatCodeParam* entry = console->GetCheatCodeParam(c.name);
    if (!entry) {
        Fail(c, "no console entry '" + c.name + "'");
        return true;
    }
    if (c.input) {
        if (entry->inputParams.empty()) {
            Fail(c, "the entry '" + c.name + "' has no input");
            return true;
        }
        // A script value goes to the entry's first input; further inputs keep what they hold.
        entry->inputParams[0].value = *c.input;
    }
    // An exception from the entry's action becomes a failure of this script line instead of
    // escaping through the frame update.
    try {
        if (entry->action) entry->action(*entry);
    } catch (const std::exception& e) {
        Fail(c, e.what());
    }
    return true;
}

// The hook takes the picture during this tick. When it fails without a message, a general one
// stands in.
bool GameScriptRunner::StepScreenshot(const ScriptCommand& c) {
    std::string error;
    if (!m_Hooks.screenshot) {
        Fail(c, "this run cannot take pictures");
    } else if (!m_Hooks.screenshot(c.name, error)) {
        Fail(c, error.empty() ? "the picture could not be written" : error);
    }
    return true;
}

// First waits until the level takes input and taps, then waits for the tap to show an effect. A
// tap the level refuses still counts as done after kTapSettle, so follow it with expect-bar to
// check what became of the bar.
bool GameScriptRunner::StepTapBar(const ScriptCommand& c) {
    const double now = m_Runtime.unscaledTime;
    if (m_Acted) {
        // Taken once input closes; a refused tap leaves it open.
        return m_Tapper->Taken() || now - m_Since >= kTapSettle;
    }
    LevelControl* level = m_Scene.gamePlay ? m_Scene.gamePlay->levelCurrent : nullptr;
    if (level && level->IsEndGame()) {
        // The next level may be on its way (after a full-screen ad closes); an ended level that
        // stays ended fails.
        if (now - m_Since >= kScreenSettle) {
            Fail(c, "the level has ended");
            return true;
        }
        return false;
    }
    if (!m_Tapper->Ready()) {
        if (Late()) Fail(c, "the level did not take input within " + PatienceText());
        return false;
    }
    if (m_Tapper->Tap(c.bar) == BarTapper::Result::NoSuchBar) {
        Fail(c, "the level has " + std::to_string(m_Tapper->barCount()) + " bars");
        return true;
    }
    m_Acted = true;
    // Restarts the clock at the tap. Otherwise a tap that had waited 5 s for the level would count
    // as settled in the very next tick.
    m_Since = now;
    return false;
}

// Waits for a settled board and a button that is interactable and on top, taps it, then checks
// that the click arrived at an object of that name.
bool GameScriptRunner::StepPress(const ScriptCommand& c) {
    auto& events = m_Runtime.Service<engine::UIEventSystem>();
    if (m_Acted) {
        // The tap is scheduled for the frame after the act, so its result is read one frame later
        // still: acted in frame 100, tapped from 101, checked from 102 at the earliest.
        if (!m_Input->finished() || m_Runtime.frameCount <= m_ActFrame + 1) return false;
        engine::Entity* clicked = events.lastClicked.get();
        if (!clicked || clicked->name() != c.name) Fail(c, "the tap did not reach the button");
        return true;
    }
    // Presses wait for the board to settle (no crowd running, no bar moving), as a player would.
    LevelControl* level = m_Scene.gamePlay ? m_Scene.gamePlay->levelCurrent : nullptr;
    bool settled = !level || level->IsEndGame() || m_Tapper->BoardWaits();
    // While the board is unsettled no button is looked up, so button is null for that reason too;
    // the timeout messages below therefore test settled first.
    engine::Button* button = settled ? events.FindButtonByName(c.name) : nullptr;
    engine::UiRect* rect = button ? button->entity()->Get<engine::UiRect>() : nullptr;
    engine::Vector2 centre;
    bool ready = false;
    if (rect && button->IsInteractable() && m_Input->finished()) {
        engine::Rect r = rect->screenRect();
        // The middle of the button on screen: x 100 and width 80 give 140.
        centre = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        ready = events.ButtonAt(centre) == button;  // not covered, e.g. by a popup fading in
        if (ready && c.bar > 0) {
            // Where the button really lies over the bar: the bar is under the point, the button
            // on top of it.
            ready = false;
            // Takes the first point of the bar where this button is on top. The tap then lands
            // where both lie, and a following "expect-bar 2 shut" can show that the bar stayed
            // put. No such point is an error at once, without waiting.
            for (engine::Vector2 p : m_Tapper->BarPoints(c.bar))
                if (events.ButtonAt(p) == button) {
                    centre = p;
                    ready = true;
                    break;
                }
            if (!ready) {
                Fail(c, "bar " + std::to_string(c.bar) + " does not lie under the button '" + c.name + "'");
                return true;
            }
        }
    }
    if (!ready) {
        if (Late()) {
            Fail(c, !settled ? "the board did not settle within " + PatienceText()
                    : button ? "the button '" + c.name + "' could not be pressed within " + PatienceText()
                             : "no active button named '" + c.name + "' within " + PatienceText());
        }
        return false;
    }
    // Forgets earlier clicks; otherwise a previous press of the same button would pass for this
    // one.
    events.lastClicked = engine::Ref<engine::Entity>();
    m_Input->AtFrame(m_Runtime.frameCount + 1).Tap(centre);
    m_Acted = true;
    m_ActFrame = m_Runtime.frameCount;
    return false;
}

// Presses on a bar, drags to a button and releases there. Unlike StepPress, it passes when the
// button was not clicked.
bool GameScriptRunner::StepDragBar(const ScriptCommand& c) {
    auto& events = m_Runtime.Service<engine::UIEventSystem>();
    if (m_Acted) {
        if (!m_Input->finished() || m_Runtime.frameCount <= m_ActFrame + 1) return false;
        engine::Entity* clicked = events.lastClicked.get();
        if (clicked && clicked->name() == c.name) Fail(c, "the release over the button clicked it");
        return true;
    }
    if (!m_Tapper->Ready()) {
        if (Late()) Fail(c, "the level did not take input within " + PatienceText());
        return false;
    }
    if (c.bar > m_Tapper->barCount()) {
        Fail(c, "the level has " + std::to_string(m_Tapper->barCount()) + " bars");
        return true;
    }
    // From a point of the bar on the open field to the middle of the button.
    std::optional<engine::Vector2> from;
    // The drag must start on the bar itself; at a point covered by UI the press would not begin on
    // the field.
    for (engine::Vector2 p : m_Tapper->BarPoints(c.bar))
        if (!events.IsPointerOverUI(p)) {
            from = p;
            break;
        }
    engine::Button* button = events.FindButtonByName(c.name);
    engine::UiRect* rect = button ? button->entity()->Get<engine::UiRect>() : nullptr;
    if (!from || !rect) {
        Fail(c, !from ? "no point of bar " + std::to_string(c.bar) + " lies on the open field"
                      : "no active button named '" + c.name + "'");
        return true;
    }
    engine::Rect r = rect->screenRect();
    const engine::Vector2 to{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // The button has to be on top at the release point. If something covered it, the lack of a
    // click would prove nothing.
    if (events.ButtonAt(to) != button) {
        Fail(c, "the button '" + c.name + "' is covered");
        return true;
    }
    // Cleared so that an earlier click on this button is not blamed on the drag.
    events.lastClicked = engine::Ref<engine::Entity>();
    m_Input->AtFrame(m_Runtime.frameCount + 1).Drag(*from, to, 12, 6);
    m_Acted = true;
    m_ActFrame = m_Runtime.frameCount;
    return false;
}

// Asks again each frame until the bar is in the wanted state or patience runs out, which gives a
// moving bar time to arrive. A bar number the level lacks is also waited for before it fails.
bool GameScriptRunner::StepExpectBar(const ScriptCommand& c) {
    std::optional<bool> open = m_Tapper->IsBarOpen(c.bar);
    if (open && *open == (c.name == "open")) return true;
    if (Late()) {
        Fail(c, !open ? "the level has " + std::to_string(m_Tapper->barCount()) + " bars"
                      : std::string("the bar is ") + (*open ? "open" : "shut"));
    }
    return false;
}

// Puts the network's state into the same words the script uses, so a plain comparison decides; it
// polls until they match or patience runs out.
bool GameScriptRunner::StepExpectAd(const ScriptCommand& c) {
    engine::SimulatedAdNetwork* net = m_Scene.adNetwork.get();
    std::string now;
    if (!net) {
        // Equals none of the words the parser accepts, so without a network even "expect-ad none"
        // fails once patience runs out.
        now = "ads are off";
    } else if (c.name == "banner" || c.name == "no-banner") {
        now = net->IsBannerVisible() ? "banner" : "no-banner";
    } else if (c.name == "consent" || c.name == "no-consent") {
        // What the network was last told of the player's consent (nothing yet: no consent).
        now = net->hasUserConsent.value_or(false) ? "consent" : "no-consent";
    } else {
        const auto& showing = net->showing();
        // Any full-screen format other than rewarded is reported as interstitial.
        now = !showing ? "none" : showing->format == engine::AdFormat::Rewarded ? "rewarded" : "interstitial";
    }
    if (now == c.name) return true;
    if (Late()) Fail(c, "the ad network shows " + now);
    return false;
}

// Passes as soon as one active text object of that name shows exactly the expected text. The
// parser joins words with single spaces, so a shown text with a line break or double space cannot
// match.
bool GameScriptRunner::StepExpectText(const ScriptCommand& c) {
    std::string seen;
    bool found = false;
    for (engine::Text* t : m_Runtime.scene().FindAll<engine::Text>()) {
        if (!t->entity()->activeInTree() || t->entity()->name() != c.name) continue;
        found = true;
        // When several objects share the name, the failure message quotes the last one looked at.
        seen = t->PlainText();
        if (seen == c.value) return true;
    }
    if (Late()) Fail(c, found ? "it shows '" + seen + "'" : "no active text named '" + c.name + "'");
    return false;
}

// Passes the moment the wanted screen shows. A wrong screen that stays for kScreenSettle fails
// early: expecting win while the level sits waiting from second 10 fails at second 12, unless
// patience has run out before.
bool GameScriptRunner::StepExpectScreen(const ScriptCommand& c) {
    const double now = m_Runtime.unscaledTime;
    std::optional<ScriptScreen> showing = ShowingScreen(m_Scene);
    if (showing == c.screen) return true;
    // The in-game screen counts as settled only while the level waits for input: during a move the
    // level may still end.
    if (showing == ScriptScreen::Playing && !m_Tapper->BoardWaits()) showing.reset();
    // A change of screen restarts the settle time. A move in play clears showing, so the count
    // begins anew when the board waits again.
    if (showing != m_Seen) {
        m_Seen = showing;
        m_SeenSince = now;
    }
    if ((showing && now - m_SeenSince >= kScreenSettle) || Late()) {
        // Looked up again because showing may have been cleared for a running move; the message
        // should still name the in-game screen then.
        std::optional<ScriptScreen> shown = ShowingScreen(m_Scene);
        Fail(c, shown ? std::string("the ") + ScreenName(*shown) + " screen shows" : "no single screen shows");
        return true;
    }
    return false;
}

}  // namespace Tarn
