// The game binary against the development server: its analytics events reach the collector,
// each carrying its count and day counters.
#include "ServicesFixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "DevServer.h"

// Starts the built game as a separate process, points it at an in-process development server
// through environment variables, and waits for it to exit by itself. It then reads what the
// collector received and looks for the play_level event. The server has to be running before the
// spawn, because its URLs are part of the child's environment.
extern char** environ;

namespace {

TEST(GameRun, EventsOfAHeadlessRunReachTheCollectorWithDayCounters) {
    const std::filesystem::path game = std::filesystem::path(TARN_BINARY_DIR) / "app" / "tarn";
    if (!std::filesystem::exists(game)) GTEST_SKIP() << "the game binary is not built";
    const auto dir = std::filesystem::temp_directory_path() / ("tarn-gamerun-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    Tarn::DevServer::Server server;
    ASSERT_GT(server.Start(0), 0);

    std::vector<std::string> env = {"TARN_ANALYTICS_COLLECTOR_URL=" + server.Url("collect"),
                                    "TARN_TIME_SERVER_URL=" + server.Url("time")};
    // Inherited TARN_ variables are left out so that settings in the caller's shell cannot change
    // the run; the two set above are the only ones the game sees.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TARN_", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {game.string(), "--headless", "--seconds", "3", "--data-dir", dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are the child's output and error streams, sent to files in the run's own
    // directory.
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, game.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Polls for up to 1200 times 50 ms, about a minute. The last round kills the game, and the
    // status then reports a signal, so the exit check below fails.
    for (int i = 0; i < 1200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (i == 1199) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto events = server.collectedEvents();
    // Points into events, which must stay alive and unchanged while it is used.
    const nlohmann::json* play = nullptr;
    for (const auto& e : events)
        if (e["name"] == "play_level") play = &e;
    ASSERT_NE(play, nullptr) << events.size() << " events collected";
    EXPECT_EQ((*play)["params"]["Dx"], 1);
    EXPECT_EQ((*play)["params"]["Dy"], 1);
    EXPECT_EQ((*play)["params"]["count"], 1);
    EXPECT_EQ((*play)["params"]["level"], 1);
    EXPECT_TRUE(server.received("time").empty()) << "the default policy asks no server";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
