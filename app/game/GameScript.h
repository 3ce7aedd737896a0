#pragma once
// Scripted play of the real game, for testers and screenshots: a text file of commands, one a
// line, driven through the real input path (taps on bars and buttons go through the input system,
// the pointer and UI event systems):
//
//   # comment
//   tap-bar 2              tap bar 2 (1-based, level order) once the level takes input
//   press btnNext          tap the button whose object is named btnNext once it can be pressed
//   press btnX over-bar 2  the same, tapping where the button lies over bar 2 (fails when no
//                          part of bar 2 lies under it)
//   drag-bar 2 btnX        touch bar 2 where no interface covers it, slide to the middle of
//                          button btnX and let go there (fails when that clicks the button)
//   expect-bar 2 shut      bar 2 of the current level is shut (or open); waits for it
//   wait 1.5               let 1.5 s of run time pass
//   screenshot win.png     write a picture of the screen
//   expect-screen win      the screen showing is playing, win or lose (fails the run otherwise)
//   expect-ad rewarded     what the ad network shows: interstitial, rewarded, none (no full-screen
//                          ad), banner or no-banner, consent or no-consent (what the network was
//                          told of the player's consent); waits for it, like the other expectations
//   expect-text txtUndoCount 2   the active text object of that name shows that text (the rest of
//                          the line)
//   console open           show the developer console's entry list (console close hides it)
//   console run Set Level = 7   choose the console entry "Set Level", its first input set to 7
//
// Bad lines are refused before anything runs (ParseGameScript); a failed expectation or a
// command that cannot be carried out ends the run with exit code 1.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/game/GameScene.h"

namespace engine {
class Runtime;
class ScriptedInput;
}  // namespace engine

namespace Tarn {

class BarTapper;

enum class ScriptScreen { Playing, Win, Lose };

struct ScriptCommand {
    enum class Op { TapBar, DragBar, Press, Wait, Screenshot, ExpectScreen, ExpectAd, ExpectText, ExpectBar, Console };
    Op op = Op::Wait;
    int line = 0;          // 1-based line of the file
    std::string text;      // the command as written, for messages
    int bar = 0;           // TapBar, DragBar, ExpectBar; Press over a bar (0: at the button's middle)
    std::string name;      // Press, DragBar: button object name; Screenshot: file path; ExpectAd: the
                           // state; ExpectText: the text object's name; ExpectBar: open or shut
    std::string value;     // ExpectText: the text
    double seconds = 0;    // Wait
    ScriptScreen screen = ScriptScreen::Playing;  // ExpectScreen
    std::string action;    // Console: open, close or run (name: the entry, input: its first input)
    std::optional<std::string> input;
};

struct GameScript {
    std::string file;  // for messages ("FILE:LINE: ...")
    std::vector<ScriptCommand> commands;
};

// Reads a script. On a bad line returns nothing and sets error to one line naming the file, the
// line and the offending token.
std::optional<GameScript> ParseGameScript(std::string_view text, const std::string& file, std::string& error);
std::optional<GameScript> LoadGameScript(const std::filesystem::path& path, std::string& error);

// Runs a script in the frame loop of rt over a built game scene. Every wait for the game (input
// open, a button pressable, a screen showing) gives up after `patience` seconds of run time.
class GameScriptRunner {
public:
    struct Hooks {
        // Writes a picture; false with a message when it could not.
        std::function<bool(const std::filesystem::path&, std::string& error)> screenshot;
        // Progress and failure lines.
        std::function<void(const std::string&)> say;
        // Called once: 0 when the script ran to its end, 1 when a command failed.
        std::function<void(int exitCode)> finish;
    };

    GameScriptRunner(engine::Runtime& rt, const GameScene& scene, GameScript script, Hooks hooks);
    ~GameScriptRunner();
    GameScriptRunner(const GameScriptRunner&) = delete;
    GameScriptRunner& operator=(const GameScriptRunner&) = delete;

    bool finished() const { return m_ExitCode.has_value(); }
    int exitCode() const { return m_ExitCode.value_or(-1); }
    const std::string& failure() const { return m_Failure; }

    double patience = 30;  // seconds

    // Which of the three screens shows (active, the other two not); nothing while none or more
    // than one does (a fade between screens).
    static std::optional<ScriptScreen> ShowingScreen(const GameScene& scene);
    static const char* ScreenName(ScriptScreen s);

private:
    void Tick();
    // One step of the current command; true when it is done.
    bool Step(const ScriptCommand& c);
    bool StepConsole(const ScriptCommand& c);
    bool StepScreenshot(const ScriptCommand& c);
    bool StepTapBar(const ScriptCommand& c);
    bool StepDragBar(const ScriptCommand& c);
    bool StepExpectBar(const ScriptCommand& c);
    bool StepPress(const ScriptCommand& c);
    bool StepExpectAd(const ScriptCommand& c);
    bool StepExpectText(const ScriptCommand& c);
    bool StepExpectScreen(const ScriptCommand& c);
    // The current command has waited longer than `patience`.
    bool Late() const;
    std::string PatienceText() const;
    void Fail(const ScriptCommand& c, const std::string& why);
    void Next();

    engine::Runtime& m_Runtime;
    GameScene m_Scene;
    GameScript m_Script;
    Hooks m_Hooks;
    std::shared_ptr<engine::ScriptedInput> m_Input;
    std::unique_ptr<BarTapper> m_Tapper;
    int m_Hook = 0;
    std::size_t m_Index = 0;
    bool m_Begun = false;       // the current command has started
    bool m_Acted = false;       // its input was sent
    double m_Since = 0;         // run time when the current command (or its current wait) began
    int m_ActFrame = 0;         // frame the input was sent in
    std::optional<ScriptScreen> m_Seen;  // for expect-screen: the screen seen last and since when
    double m_SeenSince = 0;
    std::optional<int> m_ExitCode;
    std::string m_Failure;
};

}  // namespace Tarn
