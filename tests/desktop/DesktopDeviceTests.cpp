// The desktop device: URLs reach `xdg-open` as one argument with no shell between, bad
// addresses are refused, and without an opener or haptics the calls are logged.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/desktop/DesktopDevice.h"
#include "engine/core/Log.h"
#include "engine/world/Camera.h"
#include "tests/engine/platform/TestDir.h"

namespace {

namespace fs = std::filesystem;
using Tarn::Desktop::DesktopDevice;

// Collects log messages for the lifetime of the object. The listener captures this, so the
// destructor has to remove it before the lines go away. The vector is declared ahead of the id so
// that it already exists when the listener is registered.
struct LogLines {
    std::vector<std::string> lines;
    int id = engine::Log::AddListener([this](const std::string& m, const std::string&, engine::LogType) { lines.push_back(m); });
    ~LogLines() { engine::Log::RemoveListener(id); }
    // Counts whole-line matches, not substrings.
    int Count(const std::string& s) const { return static_cast<int>(std::count(lines.begin(), lines.end(), s)); }
};

// PATH set for one test and put back after.
struct PathFor {
    std::string saved;
    // Tells an unset PATH from an empty one, so the destructor can restore either exactly.
    bool had;
    explicit PathFor(const std::string& path) {
        const char* old = std::getenv("PATH");
        had = old != nullptr;
        // Copied before setenv runs, since changing the environment may invalidate the pointer
        // getenv returned.
        if (old) saved = old;
        ::setenv("PATH", path.c_str(), 1);
    }
    ~PathFor() {
        if (had) ::setenv("PATH", saved.c_str(), 1);
        else ::unsetenv("PATH");
    }
};

// A stand-in opener that writes its argument count and arguments, NUL-separated, to a file of
// its own per call.
void WriteFakeOpener(const fs::path& dir) {
    // The script writes to a .tmp name and then renames it, so a reader never sees a half-written
    // call. $$ is the shell's process id, which keeps simultaneous calls in separate files. The
    // temporary stream closes at the end of this statement, so the script is complete before
    // anything runs it.
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\n"
                                       "f=\"$(dirname \"$0\")/call.$$\"\n"
                                       "{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$f.tmp\"\n"
                                       "mv \"$f.tmp\" \"$f\"\n";
    // Adds the execute permission, without which the script could not be started from PATH.
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
}

// Every finished call: its fields (count first, then the arguments).
std::vector<std::vector<std::string>> Calls(const fs::path& dir) {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // rfind with position 0 is a prefix test. Names still ending in .tmp belong to calls that
        // are being written.
        if (name.rfind("call.", 0) != 0 || name.ends_with(".tmp")) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<std::string> fields;
        // Splitting on NUL keeps spaces and quotes inside a field intact, and the terminator after
        // the last field adds no empty one.
        for (std::string f; std::getline(in, f, '\0');) fields.push_back(f);
        out.push_back(fields);
    }
    // Directory order is unspecified and openers may finish in any order, so calls are sorted to
    // make them comparable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DesktopDevice, OpenUrlHandsTheWholeUrlToTheOpenerAsOneArgument) {
    TempDir dir("open-url");
    WriteFakeOpener(dir.path);
    const std::string d = dir.path.string();
    // The fake's directory comes first so that it hides an installed xdg-open. The system
    // directories stay because the script itself needs dirname and mv.
    PathFor path(d + ":/usr/bin:/bin");
    // Fatal, so that no address goes to a real opener if the lookup finds another one.
    ASSERT_EQ(DesktopDevice::FindOnPath("xdg-open"), d + "/xdg-open");

    // Several of these hold spaces, quotes and shell syntax that would split the argument or
    // create a pwned file if a shell ever read them. The upper-case HTTPS entry shows that the
    // scheme is accepted regardless of case.
    const std::vector<std::string> urls = {
        "https://127.0.0.1:8080/page?a=1&b=two words#top",
        "https://127.0.0.1/x; touch " + d + "/pwned1 && echo $(touch " + d + "/pwned2) `touch " + d + "/pwned3`",
        "market://details?id=com.tarn.game' \"quoted\" | cat > " + d + "/pwned4 $HOME *",
        "mailto:support@tarn.invalid?subject=Help",
        "HTTPS://127.0.0.1/loud",
        "itms-apps://127.0.0.1/app?id=1",
    };
    // Addresses that would act on the machine rather than show a page.
    const std::vector<std::string> otherSchemes = {
        "file:///etc/passwd", "FILE:///etc/passwd", "javascript:alert(1)", "JavaScript:alert(1)",
        "data:text/html,<b>x</b>", "intent://x#Intent;end", "ssh://127.0.0.1", "/etc/passwd", "127.0.0.1/x", ":x",
    };
    DesktopDevice device;
    LogLines log;
    // One address for each of three refusals: empty, a leading dash that the opener would take as
    // an option, and an embedded newline.
    for (const char* bad : {"", "--help", "https://127.0.0.1/\nrm"}) device.OpenUrl(bad);
    for (const auto& url : otherSchemes) device.OpenUrl(url);
    for (const auto& url : urls) device.OpenUrl(url);

    // Each opener is a separate process that may finish after OpenUrl returns, so the test polls
    // every 20 ms for up to 10 seconds. The steady clock keeps the limit immune to changes of the
    // system time.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Calls(dir.path).size() < urls.size() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::vector<std::string>> expected;
    // The leading "1" is the argument count the fake recorded, so a URL split at its spaces would
    // show up as a higher number.
    for (const auto& url : urls) expected.push_back({"1", url});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Calls(dir.path), expected);  // the refused ones never ran
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(fs::exists(dir.path / ("pwned" + std::to_string(i)))) << i;
    EXPECT_EQ(log.Count("Cannot open the URL: the address is empty"), 1);
    EXPECT_EQ(log.Count("Cannot open the URL: it would read as an option"), 1);
    EXPECT_EQ(log.Count("Cannot open the URL: it holds control characters"), 1);
    // Every entry of otherSchemes gets this same line, including the paths without a scheme and
    // ":x", whose scheme is empty.
    EXPECT_EQ(log.Count("Cannot open the URL: only web, mail and store addresses are opened"),
              static_cast<int>(otherSchemes.size()));
    EXPECT_EQ(log.Count("Open URL: " + urls[0]), 0);  // opened, so not the fallback line
}

// A file the game wrote (the support mail) goes to the opener as its absolute path.
TEST(DesktopDevice, OpenFileHandsTheAbsolutePathToTheOpener) {
    TempDir dir("open-file");
    WriteFakeOpener(dir.path);
    PathFor path(dir.path.string() + ":/usr/bin:/bin");
    DesktopDevice device;
    LogLines log;
    // A relative path is refused and logged, so it adds no call to the list.
    device.OpenFile("outbox/mail.eml");
    // The space in the name checks that the path arrives as one argument. The file is never
    // created, so the handover does not depend on it existing.
    const fs::path mail = dir.path / "outbox" / "mail 1.eml";
    device.OpenFile(mail);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Calls(dir.path).empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Calls(dir.path), (std::vector<std::vector<std::string>>{{"1", mail.string()}}));
    EXPECT_EQ(log.Count("Cannot open the file outbox/mail.eml: not an absolute path of printable characters"), 1);
}

TEST(DesktopDevice, WithoutAnOpenerOrHapticsTheCallsAreLogged) {
    TempDir dir("no-opener");
    // PATH holds only a directory without an opener, so the lookup returns an empty string and
    // even an accepted URL ends in the log.
    PathFor path(dir.path.string());
    EXPECT_EQ(DesktopDevice::FindOnPath("xdg-open"), "");
    DesktopDevice device;
    LogLines log;
    device.OpenUrl("https://127.0.0.1/help");
    EXPECT_EQ(log.Count("Open URL: https://127.0.0.1/help"), 1);

    // Devices can only be counted while the haptic subsystem is up. On a machine that has one the
    // pattern may be played instead of logged, so the rest is skipped there.
    SDL_InitSubSystem(SDL_INIT_HAPTIC);
    const int haptics = SDL_NumHaptics();
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (haptics > 0) GTEST_SKIP() << "this machine has a haptic device";
    device.PlayHaptic(engine::HapticPattern::MediumImpact);
    device.PlayHaptic(engine::HapticPattern::Failure);
    EXPECT_EQ(log.Count("Haptic: medium impact"), 1);
    EXPECT_EQ(log.Count("Haptic: failure"), 1);
}

TEST(DesktopDevice, FactsOfADesktop) {
    // The device reports the engine's screen size, not the monitor's, so a chosen resolution makes
    // the result predictable.
    engine::Screen::SetResolution(720, 1280);
    DesktopDevice device;
    EXPECT_EQ(device.screenWidth(), 720);
    EXPECT_EQ(device.screenHeight(), 1280);
    EXPECT_GT(device.dpi(), 0);
    EXPECT_EQ(device.safeArea(), engine::SafeAreaInsets{});
    EXPECT_FALSE(device.isTablet());
    EXPECT_FALSE(device.model().empty());
    EXPECT_NE(device.operatingSystem().find(SDL_GetPlatform()), std::string::npos);
    // The resolution is static state that outlives this test, so it is set to 1080 by 1920 for
    // whatever runs next.
    engine::Screen::SetResolution(1080, 1920);
}

}  // namespace
