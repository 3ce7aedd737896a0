// Reminders: what a pause, a quit and a resume schedule, the message choice, and the desktop
// backend's pending file.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "ModulesFixture.h"
#include "modules/ModuleController.h"
#include "modules/Notification.h"

using namespace _TarnModules;
using std::chrono::seconds;

namespace {

// Records what the module asks of the platform.
class ScriptedNotification : public BaseNotification {
public:
    // Holds one schedule call; the list keeps call order, so a test can index the first and second
    // reminder.
    struct Scheduled {
        std::string title, message;
        seconds delay;
    };
    // A cancel leaves this log intact and empties only the scheduled list, so a test can still see
    // that the cancel came first.
    std::vector<std::string> calls;  // "cancel" / "schedule"
    std::vector<Scheduled> scheduled;
    void CancelAllNotification() override {
        calls.push_back("cancel");
        // Leaves only what would still be pending. Without the clear, the second round of the
        // pause and quit test would count four entries instead of two.
        scheduled.clear();
    }
    void ScheduleNotification(const std::string& title, const std::string& message, seconds delay) override {
        calls.push_back("schedule");
        scheduled.push_back({title, message, delay});
    }
};

// Wires a NotificationBehaviour to the recording backend and a small data asset, so tests drive
// the behaviour and read the result from the backend.
struct NotificationFixture : ModulesFixture {
    NotificationBehaviour* notes = nullptr;
    std::shared_ptr<ScriptedNotification> backend = std::make_shared<ScriptedNotification>();
    std::shared_ptr<NotificationData> data = std::make_shared<NotificationData>();
    void SetUp() override {
        ModulesFixture::SetUp();
        // This pointer is static and outlives the test, which is why TearDown sets it back to null
        // before the base fixture goes down.
        ModuleController::cheatCode = cheat;
        notes = rt->scene().CreateObject("Notes")->Add<NotificationBehaviour>();
        notes->SetBackend(backend);
        data->listMgs = {"come back", "the crowd waits"};
        // The empty message asks for a random text from listMgs, while "fixed" is used as it
        // stands. The delays come out as 8 * 3600 = 28800 and 24 * 3600 = 86400 seconds.
        data->listInfo = {{"", 8, NotificationTimeType::Hour}, {"fixed", 1, NotificationTimeType::Day}};
        // The asset stays shared with the fixture: a test may edit data afterwards and the next
        // pause sees the change.
        notes->SetData(data);
    }
    void TearDown() override {
        ModuleController::cheatCode = nullptr;
        ModulesFixture::TearDown();
    }
    // The choice is random, so tests can check only that a text belongs to the pool, not which one
    // was picked.
    bool IsPoolMessage(const std::string& m) const { return m == "come back" || m == "the crowd waits"; }
};

}  // namespace

TEST_F(NotificationFixture, PauseAndQuitReplaceEverythingByTheFixedSet) {
    // Round 0 goes through the pause, round 1 through the quit; both must end in the same two
    // reminders.
    for (int round = 0; round < 2; ++round) {
        if (round == 0) notes->OnApplicationPause(true);
        else notes->OnApplicationQuit();
        ASSERT_EQ(backend->calls.front(), "cancel");
        // Still two in the second round, because the cancel removed the first round's pair before
        // the new one was scheduled.
        ASSERT_EQ(backend->scheduled.size(), 2u);
        EXPECT_EQ(backend->scheduled[0].title, engine::Application::productName());
        EXPECT_TRUE(IsPoolMessage(backend->scheduled[0].message));
        EXPECT_EQ(backend->scheduled[0].delay, seconds(8 * 3600));
        EXPECT_EQ(backend->scheduled[1].message, "fixed");
        EXPECT_EQ(backend->scheduled[1].delay, seconds(24 * 3600));
        // Lets the next round's front() be its own first call, and leaves the log empty for the
        // resume check after the loop.
        backend->calls.clear();
    }
    notes->OnApplicationPause(false);  // resuming schedules nothing
    EXPECT_TRUE(backend->calls.empty());
}

TEST_F(NotificationFixture, TestEntryAddsARandomMessageAheadUntilSetBackToZero) {
    notes->Init();
    cheat->SetCheatCodeState(ShowCheatCodeState::ShowCheatCode);
    // The field is found by the text it shows now, so each first argument must be what the
    // previous step left behind: 10, then 30, then "soon".
    gui.TypeIntoFieldShowing("10", "30");
    Press("Send Test Notification");
    notes->OnApplicationPause(true);
    // One test reminder plus the two from listInfo; the test one is scheduled first and so sits at
    // index 0.
    ASSERT_EQ(backend->scheduled.size(), 3u);
    EXPECT_EQ(backend->scheduled[0].delay, seconds(30));
    EXPECT_TRUE(IsPoolMessage(backend->scheduled[0].message));
    gui.TypeIntoFieldShowing("30", "soon");  // not an integer: the delay stays
    Press("Send Test Notification");
    // The getter is inherited from BaseNotification, so the delay lives in the backend and not in
    // the panel.
    EXPECT_EQ(backend->CheatCodeShowNotificationTime(), 30);
    gui.TypeIntoFieldShowing("soon", "0");
    Press("Send Test Notification");
    notes->OnApplicationPause(true);
    // A delay of 0 turns the test reminder off, leaving the two from listInfo.
    EXPECT_EQ(backend->scheduled.size(), 2u);
}

TEST_F(NotificationFixture, AnEmptyMessageListSkipsOnlyTheRandomOnesWithAWarning) {
    data->listMgs.clear();
    notes->OnApplicationPause(true);
    // The 8 hour entry needs a pool text and is skipped; the one day entry brings its own text and
    // still goes out.
    ASSERT_EQ(backend->scheduled.size(), 1u);
    EXPECT_EQ(backend->scheduled[0].message, "fixed");
    EXPECT_TRUE(Logged("listMgs is empty"));
    // No asset: nothing at all, not even the cancel.
    notes->SetData(nullptr);
    // Drops the calls of the pause above, so the check below sees only the pause without an asset.
    backend->calls.clear();
    notes->OnApplicationPause(true);
    EXPECT_TRUE(backend->calls.empty());
}

TEST_F(NotificationFixture, DataAssetReadsItsJsonForm) {
    engine::Json j = ToJson(*data);
    // Compares the whole text, so key order, the decimal form of time and the enum numbers (Hour
    // 1, Day 2) are all pinned. Renumbering the enum would change the meaning of stored assets.
    EXPECT_EQ(j.dump(),
              R"({"listMgs":["come back","the crowd waits"],"listInfo":[{"message":"","time":8.0,"timeType":1},)"
              R"({"message":"fixed","time":1.0,"timeType":2}]})");
    NotificationData back;
    FromJson(j, back);
    EXPECT_EQ(back.listInfo.size(), 2u);
    EXPECT_EQ(back.listInfo[1].timeType, NotificationTimeType::Day);
    // The argument is an index into listInfo: entry 0 is 8 hours, 28800 seconds.
    EXPECT_EQ(back.GetTimeSpan(0), seconds(8 * 3600));
}

TEST_F(ModulesFixture, DesktopBackendDeliversWhenDueAndAfterARestart) {
    auto file = dir.path / "data" / "notifications.json";
    // A fixed start time that moves only when the test adds to it; the backends read it by
    // reference through their clock callback.
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(1000));
    std::vector<std::string> shown;
    auto show = [&](const std::string& t, const std::string& m) { shown.push_back(t + ": " + m); };
    {
        // Lives only inside this block: its end stands for closing the game, after which the file
        // alone carries the pending reminders.
        FileNotification backend(file, show, [&] { return now; });
        backend.ScheduleNotification("Tarn", "soon", seconds(10));
        backend.ScheduleNotification("Tarn", "later", seconds(3600));
        now += seconds(9);
        // Nine of the ten seconds have passed, so nothing is due yet.
        EXPECT_EQ(backend.Deliver(), 0);
        now += seconds(1);
        // Exactly ten seconds: a reminder is due at its time, not only after it.
        EXPECT_EQ(backend.Deliver(), 1);
        EXPECT_EQ(shown, std::vector<std::string>{"Tarn: soon"});
    }
    // The game was closed while "later" came due: the next start shows it.
    now += seconds(7200);
    FileNotification again(file, show, [&] { return now; });
    // Only "later" is read back, so delivering "soon" also removed it from the file.
    EXPECT_EQ(again.pending(), 1u);
    EXPECT_EQ(again.Deliver(), 1);
    EXPECT_EQ(shown.back(), "Tarn: later");
    again.ScheduleNotification("Tarn", "x", seconds(5));
    again.CancelAllNotification();
    // A third backend reads the file afresh, which shows that the cancel reached the disk and not
    // just the memory of the second one.
    EXPECT_EQ(FileNotification(file, show, [&] { return now; }).pending(), 0u);
}

// A pending file the game did not write (thousands of entries, a huge one, wild due times) is cut
// to the earliest or dropped, and a frame shows only a few of many due reminders, earliest first.
TEST_F(ModulesFixture, DesktopBackendBoundsWhatItReadsAndShowsPerFrame) {
    auto file = dir.path / "data" / "notifications.json";
    // The test writes the file before any backend exists, so it has to create the folder itself.
    std::filesystem::create_directories(file.parent_path());
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(1000));
    const std::int64_t t = std::chrono::duration_cast<seconds>(now.time_since_epoch()).count();
    std::vector<std::string> shown;
    auto show = [&](const std::string&, const std::string& m) { shown.push_back(m); };
    auto write = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };

    constexpr std::size_t cap = FileNotification::kMaxPending;
    std::string many = "[";
    // Entry i is due at t + 4 * cap - i, so the file runs from latest to earliest. A reader that
    // kept the first cap entries instead of the earliest would fail below.
    for (std::size_t i = 0; i < 4 * cap; ++i)
        many += std::string(i ? "," : "") + R"({"title":"T","message":")" + std::to_string(i) + R"(","due":)" +
                std::to_string(t + 4 * static_cast<std::int64_t>(cap) - static_cast<std::int64_t>(i)) + "}";
    write(many + "]");
    {
        FileNotification backend(file, show, [&] { return now; });
        EXPECT_EQ(backend.pending(), cap);
        // The earliest entry, i = 4 * cap - 1, is due at t + 1, one second after this backend's
        // clock.
        EXPECT_EQ(backend.Deliver(), 0);
    }
    // The last ones written were the earliest: those are kept.
    FileNotification later(file, show, [&] { return now + seconds(4 * cap); });
    // At this clock every kept entry is due, yet one call stops at its limit; the loop below
    // drains the rest.
    EXPECT_EQ(later.Deliver(), FileNotification::kShownPerCall);
    EXPECT_EQ(shown.front(), std::to_string(4 * cap - 1));
    while (later.Deliver() > 0) {
    }
    EXPECT_EQ(shown.size(), cap);
    // The kept entries are i = 3 * cap to 4 * cap - 1, shown from the highest number down, so 3 *
    // cap comes last.
    EXPECT_EQ(shown.back(), std::to_string(3 * cap));

    // The two brackets put the file two bytes over the size limit.
    write("[" + std::string(FileNotification::kMaxFileBytes, ' ') + "]");
    EXPECT_EQ(FileNotification(file, show, [&] { return now; }).pending(), 0u);

    // Due times far outside any clock read as the nearest sane one instead of overflowing.
    shown.clear();
    write(R"([{"title":"T","message":"far","due":1e300},{"title":"T","message":"past","due":-1e300},)"
          R"({"title":"T","message":"nan","due":"x"},{"title":7,"message":[],"due":0},5])");
    FileNotification wild(file, show, [&] { return now; });
    // Of five elements only the bare 5 is dropped; objects with members of the wrong type are
    // kept.
    EXPECT_EQ(wild.pending(), 4u);
    // "far" stays pending. The due time "x" counts as already due, and a message that is not a
    // text is shown as an empty one.
    EXPECT_EQ(wild.Deliver(), 3);
    EXPECT_EQ(shown, (std::vector<std::string>{"past", "nan", ""}));
}

// A reminder scheduled after a later one is still shown at its own time.
TEST_F(ModulesFixture, DesktopBackendShowsInDueOrderWhateverTheScheduleOrder) {
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(1000));
    std::vector<std::string> shown;
    FileNotification backend(dir.path / "data" / "notifications.json",
                             [&](const std::string&, const std::string& m) { shown.push_back(m); }, [&] { return now; });
    backend.ScheduleNotification("Tarn", "a day", seconds(86400));
    backend.ScheduleNotification("Tarn", "an hour", seconds(3600));
    // Same due time as the one before: ties are shown in the order they were scheduled.
    backend.ScheduleNotification("Tarn", "an hour too", seconds(3600));
    now += seconds(3600);
    EXPECT_EQ(backend.Deliver(), 2);
    EXPECT_EQ(shown, (std::vector<std::string>{"an hour", "an hour too"}));
    EXPECT_EQ(backend.pending(), 1u);
}
