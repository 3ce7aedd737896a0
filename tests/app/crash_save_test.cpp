// The player record survives a crash: a level's result is in the store as soon as the level has
// ended, without waiting for a pause or quit.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/game/BarTap.h"
#include "app/game/GameScene.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/TestDir.h"
#include "framework/Controllers.h"
#include "framework/DataController.h"
#include "framework/DataService.h"
#include "framework/EventController.h"
#include "framework/EventList.h"
#include "framework/Game.h"
#include "framework/PlayerSecret.h"
#include "framework/Pool.h"
#include "puzzle/GamePlayGroup.h"
#include "puzzle/LevelControl.h"
#include "puzzle/PlugDoor.h"
#include "puzzle/TouchPlugDoor.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;

// The game as a player starts it, headless, on the preference file `prefs`.
struct Game {
    std::shared_ptr<engine::PrefsStore> store;
    std::unique_ptr<engine::Runtime> rt;
    Tarn::GameScene scene;
    explicit Game(const fs::path& prefs) : store(std::make_shared<engine::PrefsStore>(prefs)) {
        engine::Prefs::Use(store);
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>());
        Tarn::GameSceneOptions options;
        options.assetsDir = fs::path(TARN_BINARY_DIR) / "assets";
        scene = Tarn::BuildGameScene(*rt, options);
    }
    ~Game() {
        rt.reset();
        Tarn::Pool::ClearAll();
        Tarn::Controllers::Clear();
        engine::Prefs::Use(nullptr);
    }
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0; t < seconds; t += kFrame) {
            rt->Step(kFrame);
            if (done()) return true;
        }
        return false;
    }
    Tarn::GameState State() const { return Tarn::Pool::Get<Tarn::Game>()->gameState; }
    // Level 1 is won by its first bar.
    bool WinLevelOne() {
        Tarn::BarTapper tapper(scene);
        if (!RunUntil([&] { return tapper.Ready(); }, 5)) return false;
        if (tapper.Tap(1) != Tarn::BarTapper::Result::Sent) return false;
        return RunUntil([&] { return State() == Tarn::GameState::Win; }, 30);
    }
};

// What the file holds, read through a store of its own as the next run would; then `running` (a
// game's store) is put back.
std::shared_ptr<Tarn::PlayerSecret> StoredRecord(const fs::path& prefs,
                                                 std::shared_ptr<engine::PrefsStore> running = nullptr) {
    engine::Prefs::Use(std::make_shared<engine::PrefsStore>(prefs));
    Tarn::SecurePrefsStoreModule secure(std::make_shared<Tarn::LibraryJsonModule>());
    auto record = secure.GetObject<std::shared_ptr<Tarn::PlayerSecret>>(Tarn::DataController::PLAYER_DATA_KEY, nullptr);
    engine::Prefs::Use(std::move(running));
    return record;
}

// The child half of the kill test: when the parent re-runs this binary with the variables set, it
// plays level 1 to its win, says so in the marker file and waits to be killed; it never pauses or
// quits the game. It runs as the test program's environment set-up, so after every static of the
// program is ready (the secure store's key material among them) and before any test.
class KillChild : public ::testing::Environment {
public:
    void SetUp() override {
        const char* prefs = std::getenv("TARN_KILL_CHILD_PREFS");
        const char* marker = std::getenv("TARN_KILL_CHILD_MARKER");
        if (!prefs || !marker) return;
        engine::Log::SetSink([](engine::LogType, const std::string&) {});
        auto* game = new Game(prefs);  // never destroyed: the process ends by the kill, mid-game
        const bool won = game->WinLevelOne();
        const int level = Tarn::Pool::Get<Tarn::PlayerSecret>()->level;
        {
            std::ofstream out(std::string(marker) + ".tmp");
            out << (won ? "won" : "not won") << " level " << level << "\n";
        }
        fs::rename(std::string(marker) + ".tmp", marker);  // the parent never reads half a line
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
};
[[maybe_unused]] ::testing::Environment* const g_KillChild = ::testing::AddGlobalTestEnvironment(new KillChild);

TEST(CrashSafety, AWonLevelIsInTheStoreWhenTheGameIsKilledRightAfter) {
    TempDir dir("crash");
    const fs::path prefs = dir.path / "prefs.sqlite", marker = dir.path / "won";
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> env = {"TARN_KILL_CHILD_PREFS=" + prefs.string(), "TARN_KILL_CHILD_MARKER=" + marker.string()};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Wait for the win (real time: the child runs its game clock as fast as it can).
    bool ready = false, exited = false;
    for (int i = 0; i < 1200 && !ready && !exited; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ready = fs::exists(marker);
        int status = 0;
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!exited) kill(pid, SIGKILL);
    int status = 0;
    if (!exited) waitpid(pid, &status, 0);
    ASSERT_TRUE(ready) << "the child did not reach the win" << (exited ? " (it exited)" : "");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::string line;
    std::getline(std::ifstream(marker) >> std::ws, line);
    ASSERT_EQ(line, "won level 2");

    auto record = StoredRecord(prefs);
    ASSERT_TRUE(record) << "nothing was saved before the kill";
    EXPECT_EQ(record->level, 2);
    EXPECT_TRUE(record->lastPlayTime);
}

TEST(CrashSafety, EveryLevelEndingIsSavedAtOnce) {
    struct Case {
        const char* event;
        int storedLevel;
    };
    for (Case c : {Case{Tarn::EventList::GamePlay::LEVEL_WIN, 2}, Case{Tarn::EventList::GamePlay::LEVEL_LOSE, 1}}) {
        TempDir dir("ending");
        const fs::path prefs = dir.path / "prefs.sqlite";
        {
            Game game(prefs);
            ASSERT_TRUE(game.RunUntil([&] { return game.scene.gamePlay->levelCurrent != nullptr; }, 5));
            Tarn::Pool::Get<Tarn::PlayerSecret>()->undoCount = 0;  // changed in play, saved with the ending
            Tarn::EventController::RaiseEvent(c.event);
            auto record = StoredRecord(prefs, game.store);
            ASSERT_TRUE(record) << c.event;
            EXPECT_EQ(record->level, c.storedLevel) << c.event;
            EXPECT_EQ(record->undoCount, 0) << c.event;
        }
    }
}

}  // namespace
