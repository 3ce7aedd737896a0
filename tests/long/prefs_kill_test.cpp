// A saving game killed at random moments: every value it was told was saved is there after, and
// the store is never moved aside.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

namespace {

// The child: saves a growing counter and a record that names it, and reports each finished save.
[[noreturn]] void SaveForever(const std::filesystem::path& file, int ackFd, int start) {
    engine::PrefsStore store(file);
    for (int i = start + 1;; ++i) {
        store.SetInt("n", i);
        store.SetString("PlayerData", "{\"level\":" + std::to_string(i) + ",\"gold\":" + std::to_string(i * 7) + "}");
        if (!store.Save()) _exit(3);
        if (write(ackFd, &i, sizeof i) != sizeof i) _exit(4);
    }
}

}  // namespace

TEST(PrefsKill, SavedValuesSurviveKillNineAtAnyMoment) {
    engine::Log::SetSink([](engine::LogType, const std::string&) {});
    const auto dir = std::filesystem::temp_directory_path() / ("tarn-kill-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "prefs.sqlite";
    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> delayUs(0, 40000);
    int acked = 0;
    const int runs = 300;
    for (int run = 0; run < runs; ++run) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            SaveForever(file, fds[1], acked + 1000);
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": the saving child ended by itself, status " << status;
        int last = 0, v = 0;
        while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
        close(fds[0]);

        engine::PrefsStore store(file);
        ASSERT_TRUE(store.movedAside().empty()) << "run " << run;
        ASSERT_TRUE(store.isPersistent()) << "run " << run;
        const int n = store.GetInt("n");
        // The last reported save is there; one more may have committed before its report.
        if (last) {
            ASSERT_TRUE(n == last || n == last + 1) << "run " << run << ": saved " << last << ", read " << n;
        }
        if (n) {
            ASSERT_EQ(store.GetString("PlayerData"),
                      "{\"level\":" + std::to_string(n) + ",\"gold\":" + std::to_string(n * 7) + "}")
                << "run " << run << ": the record and the counter were saved together";
        }
        acked = n;
    }
    EXPECT_GT(acked, 0) << "the child never saved";
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos) << e.path();
    std::filesystem::remove_all(dir);
    engine::Log::SetSink(nullptr);
}
