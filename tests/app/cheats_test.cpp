// The game's console entries in the assembled game: set level, the data resets and the no-ads
// switch, chosen through the console's recording GUI.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "app/game/GameScene.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/TestDir.h"
#include "engine/ui/GuiPasses.h"
#include "engine/ui/Imgui.h"
#include "framework/Controllers.h"
#include "framework/DataController.h"
#include "framework/DataService.h"
#include "framework/EventController.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "modules/CheatCode.h"
#include "modules/CheatCodeController.h"
#include "modules/ModuleController.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/TouchPlugDoor.h"
#include "services/ServicesController.h"
#include "ui/ScreenUI.h"
#include "ui/UIGroup.h"

namespace {

namespace fs = std::filesystem;
using _TarnModules::ShowCheatCodeState;
// Seconds per step at 60 frames a second, so Frames(30) feeds the runtime half a second and
// Frames(120) two seconds.
constexpr double kFrame = 1.0 / 60.0;

// A whole game on its own preference file, with the cheat list already open. The preference store,
// pool and controllers are global, so only one of these may live at a time.
struct CheatGame {
    std::shared_ptr<engine::PrefsStore> store;
    std::unique_ptr<engine::Runtime> rt;
    Tarn::GameScene scene;
    engine::RecordingImgui gui{{1080, 1920}};
    int quits = 0;
    explicit CheatGame(const fs::path& prefs) {
        store = std::make_shared<engine::PrefsStore>(prefs);
        // The store and the emptied globals come before BuildGameScene, so the game starts from
        // this file and not from what an earlier test left.
        engine::Prefs::Use(store);
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        Tarn::GameSceneOptions options;
        options.assetsDir = fs::path(TARN_BINARY_DIR) / "assets";
        scene = Tarn::BuildGameScene(*rt, options);
        // Counts quit requests instead of ending the test program. The lambda holds this, which is
        // why the destructor clears the hook.
        Tarn::CheatCodeController::quitApplication = [this] { ++quits; };
        Frames(30);
        scene.console->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    }
    ~CheatGame() {
        Tarn::CheatCodeController::quitApplication = nullptr;
        // The runtime goes first, while the pool, the controllers and the store its objects may
        // use are still there.
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        engine::Prefs::Use(nullptr);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt->Step(kFrame);
    }
    // One GUI pass as the front end runs it.
    void Pass() {
        gui.BeginFrame();
        rt->Service<engine::GuiPasses>().Run(gui);
        gui.EndFrame();
        // ASSERT leaves only this function, not the test that called it; the test goes on, marked
        // as failed.
        ASSERT_TRUE(gui.missed().empty()) << gui.missed().front();
    }
    void Press(const std::string& text) {
        // The press is registered first and takes effect in the pass that follows, when the
        // console draws its buttons.
        gui.PressButton(text);
        Pass();
    }
    // Quitting as the front end does when the window closes.
    void Quit() { Tarn::EventController::SendApplicationQuit(rt->scene()); }
};

// What a later run would read from the secure store in the file ("absent" when nothing).
std::string StoredPlayerData(const fs::path& prefs) {
    // A second store on the same file sees what was really written, not what the running game
    // holds in memory.
    auto running = std::make_shared<engine::PrefsStore>(prefs);
    engine::Prefs::Use(running);
    Tarn::SecurePrefsStoreModule secure(std::make_shared<Tarn::LibraryJsonModule>());
    std::string text = secure.GetString(Tarn::DataController::PLAYER_DATA_KEY, "absent");
    // Leaves no store in use, so a test whose game is still running must put game.store back
    // before going on.
    engine::Prefs::Use(nullptr);
    return text;
}

}  // namespace

TEST(GameCheats, SetLevelSavesTheLevelAndStartsANewGame) {
    TempDir dir("cheats");
    CheatGame game(dir.path / "prefs.sqlite");
    auto* gamePlay = game.scene.gamePlay;
    ASSERT_TRUE(gamePlay->levelCurrent);
    auto* before = gamePlay->levelCurrent;
    // The field is found by the text it shows: "1" is the starting level.
    game.gui.TypeIntoFieldShowing("1", "25");
    game.Press("Set Level");
    EXPECT_EQ(Tarn::Pool::Get<Tarn::PlayerSecret>()->level, 25);
    // Gives the game time to replace the level before the pointers are compared.
    game.Frames(10);
    EXPECT_NE(gamePlay->levelCurrent, before);
    // Not a number: nothing changes.
    game.gui.TypeIntoFieldShowing("25", "ten");
    game.Press("Set Level");
    EXPECT_EQ(Tarn::Pool::Get<Tarn::PlayerSecret>()->level, 25);
}

// Checks both ends of the range: -5 becomes 1, and the largest 32-bit int becomes kMaxLevel.
TEST(GameCheats, LevelsStayWithinOneToTheLastLevelAndAWinThereKeepsIt) {
    TempDir dir("cheats");
    CheatGame game(dir.path / "prefs.sqlite");
    auto* player = Tarn::Pool::Get<Tarn::PlayerSecret>();
    game.gui.TypeIntoFieldShowing("1", "-5");
    game.Press("Set Level");
    EXPECT_EQ(player->level, 1);
    // The field still shows the typed "-5", although the level itself was raised to 1.
    game.gui.TypeIntoFieldShowing("-5", "2147483647");
    game.Press("Set Level");
    EXPECT_EQ(player->level, Tarn::PlayerSecret::kMaxLevel);
    game.Frames(10);
    game.Press("Set Game Over");
    game.Frames(120);
    ASSERT_EQ(Tarn::Pool::Get<Tarn::Game>()->gameState, Tarn::GameState::Win);
    // A win normally moves the player to the next level; at the last one the number must stay.
    EXPECT_EQ(player->level, Tarn::PlayerSecret::kMaxLevel);
    auto* win = game.scene.ui ? game.scene.ui->screenLevelWin : nullptr;
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->txtLevel, nullptr);
    EXPECT_EQ(win->txtLevel->text, "Level 999999");
}

TEST(GameCheats, TimeScaleIsClampedAndNonNumbersLeaveIt) {
    TempDir dir("cheats");
    CheatGame game(dir.path / "prefs.sqlite");
    struct Case { const char* text; float scale; };
    // The order matters, because a refused text leaves the scale of the case before it: "inf" and
    // "nan" expect 3 from the "3" above them. "1e300" fits a double but not a float and must still
    // end at 100.
    const std::vector<Case> cases = {
        {"1e6", 100}, {"3", 3}, {"inf", 3}, {"nan", 3}, {"-1", 0}, {"1e300", 100}, {"0.5", 0.5f},
    };
    // The field's first text; each round then looks it up by what the previous round typed.
    std::string shown = "2";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        game.gui.TypeIntoFieldShowing(shown, c.text);
        shown = c.text;
        game.Press("Time Scale");
        EXPECT_EQ(engine::Time::timeScale(), c.scale);
        const int before = engine::Time::frameCount();
        game.Frames(3);  // a scale the loop cannot run would never come back from here
        // Frames are counted even at scale 0, where game time stands still.
        EXPECT_EQ(engine::Time::frameCount(), before + 3);
    }
    // The scale is global and would carry over into later tests.
    engine::Time::set_timeScale(1);
}

TEST(GameCheats, ResetLeavesNoKeyAndTheQuitWritesNothingBack) {
    TempDir dir("cheats");
    const fs::path prefs = dir.path / "prefs.sqlite";
    {
        CheatGame game(prefs);
        // A key outside the player record, to show that this reset clears the whole store.
        engine::Prefs::SetInt("SomethingElse", 1);
        Tarn::DataController::SavePlayerData();
        engine::Prefs::Save();
        // Proves there was a record to delete; without it the final "absent" would say nothing.
        ASSERT_NE(StoredPlayerData(prefs), "absent");
        engine::Prefs::Use(game.store);
        game.Press("RESET Player Data!!!!!");
        EXPECT_EQ(game.quits, 1);
        EXPECT_TRUE(Tarn::Pool::Get<Tarn::Game>()->isDebugReset);
        // Quitting is a moment when the game could save again. The record must stay gone even
        // after this and the explicit Save.
        game.Quit();
        engine::Prefs::Save();
    }
    EXPECT_EQ(StoredPlayerData(prefs), "absent");
    EXPECT_FALSE(engine::PrefsStore(prefs).HasKey("SomethingElse"));
}

TEST(GameCheats, ResetKeepingTheTestGroupsEmptiesOnlyThePlayerRecord) {
    TempDir dir("cheats");
    const fs::path prefs = dir.path / "prefs.sqlite";
    {
        CheatGame game(prefs);
        // 2 differs from the default 0 used in the read below, so a lost key can't pass as a kept
        // one.
        engine::Prefs::SetInt("ABTestGroup", 2);
        Tarn::DataController::SavePlayerData();
        engine::Prefs::Save();
        ASSERT_NE(StoredPlayerData(prefs), "absent");
        engine::Prefs::Use(game.store);
        game.Press("RESET Player Data but same AB test");
        EXPECT_EQ(game.quits, 1);
        game.Quit();
        engine::Prefs::Save();
    }
    EXPECT_EQ(engine::PrefsStore(prefs).GetInt("ABTestGroup", 0), 2);
    const std::string record = StoredPlayerData(prefs);  // emptied (the store reads empty as absent)
    EXPECT_TRUE(record.empty() || record == "absent") << record;
}

TEST(GameCheats, SwitchesAndLevelFacts) {
    TempDir dir("cheats");
    CheatGame game(dir.path / "prefs.sqlite");
    auto* services = Tarn::Controllers::Get<Tarn::ServicesController>();
    ASSERT_NE(services, nullptr);
    // Read rather than assumed, so the checks hold whichever way the switch starts.
    const bool noAds = services->AdsPart().adsData.isNoAds;
    game.Press("Toggle NoAds");
    EXPECT_EQ(services->AdsPart().adsData.isNoAds, !noAds);
    EXPECT_EQ(services->AdsPart().adsData.isNoAdsReward, !noAds);
    // The label carries the current state: if noAds began false, the first press made it true and
    // the button now reads "NoAds: True".
    game.Press(std::string("NoAds: ") + (noAds ? "False" : "True"));
    EXPECT_EQ(services->AdsPart().adsData.isNoAds, noAds);

    auto* g = Tarn::Pool::Get<Tarn::Game>();
    game.Press("Toggle Level Procedural");
    EXPECT_TRUE(g->isUseLevelProcedural);
    EXPECT_EQ(g->levelVer, 3);
    game.Press("Toggle Level Procedural: True");
    EXPECT_FALSE(g->isUseLevelProcedural);
    // Switching the procedural levels off doesn't bring back the earlier level version.
    EXPECT_EQ(g->levelVer, 3);

    game.Press("Toggle Toggle Plug");
    EXPECT_TRUE(game.scene.touchPlug->isToggerPlug);
    // This entry appends its state with no separator, hence "PlugTrue".
    EXPECT_NE(game.scene.console->GetCheatCodeParam("Toggle Toggle PlugTrue"), nullptr);
    game.Press("Get Name Level Base");
    EXPECT_NE(game.scene.console->GetCheatCodeParam("Get Name: " + game.scene.gamePlay->levelCurrent->entity()->name()),
              nullptr);

    // The Game record's fields came with the opening; they edit the run record.
    game.Press("Game/isShakePin: True");  // on from the A/B start
    EXPECT_FALSE(g->isShakePin);
}

TEST(GameCheats, ForcedWinAndLossReachTheirScreens) {
    TempDir dir("cheats");
    // Each ending gets its own game and file, so the saved win can't affect the loss.
    for (bool win : {true, false}) {
        CheatGame game(dir.path / (win ? "win.sqlite" : "lose.sqlite"));
        game.Press(win ? "Set Game Over" : "Set Level Lose");
        game.Frames(120);
        EXPECT_EQ(Tarn::Pool::Get<Tarn::Game>()->gameState, win ? Tarn::GameState::Win : Tarn::GameState::Lose);
    }
}

TEST(GameCheats, OpeningOffersFreshGameFieldsAndReportsTheConsole) {
    TempDir dir("cheats");
    CheatGame game(dir.path / "prefs.sqlite");
    auto* console = game.scene.console;
    game.Press("Toggle Game Params");
    EXPECT_EQ(console->GetCheatCodeParam("Game/isShakePin: True"), nullptr);  // on from the A/B start
    // Changed while the entries are hidden, so the "False" label expected below can only come from
    // a list rebuilt with current values.
    Tarn::Pool::Get<Tarn::Game>()->isShakePin = false;
    // Closing and walking through the password box again is what rebuilds the list; it also
    // produces the last two of the expected analytics events.
    console->SetCheatCodeState(ShowCheatCodeState::Hide);
    console->SetCheatCodeState(ShowCheatCodeState::ShowPasswordInput);
    console->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    EXPECT_NE(console->GetCheatCodeParam("Game/isShakePin: False"), nullptr);
    EXPECT_NE(console->GetCheatCodeParam("Toggle Game Params"), nullptr);

    std::vector<std::string> pushed;
    for (const auto& module : game.scene.services->Analytics())
        if (auto* mock = dynamic_cast<Tarn::AnalyticEventMock*>(module.get()))
            for (const auto& e : mock->events)
                if (e.eventName.find("cheat") != std::string::npos) pushed.push_back(e.eventName);
    // The list opened at start, then the box and the list again.
    EXPECT_EQ(pushed, (std::vector<std::string>{"unlock_cheat", "open_cheat", "unlock_cheat"}));
}
