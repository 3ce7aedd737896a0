/*
 * Checks the platform helpers: data folder, JSON fields, pictures, asset lookup, random numbers
 * and file writing. Tests that touch the disk work inside a temporary folder that goes away with
 * them. Several change state of the whole process, such as environment variables, asset folders,
 * the random seed or the file size limit, so they must not run in parallel within one process. The
 * environment variables and the size limit are put back at the end of their use.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "engine/platform/Application.h"
#include "engine/platform/FileWrite.h"
#include "engine/platform/Image.h"
#include "engine/platform/Json.h"
#include "engine/platform/Random.h"
#include "engine/platform/Resources.h"
#include "TestDir.h"

using engine::Application;

TEST(Application, DataFolderOverridesInPriorityOrderAndIsCreated) {
    TempDir dir("app");
    const char* oldEnv = std::getenv("TARN_DATA_DIR");
    // Copied into a string, because the pointer from getenv may no longer be valid after the
    // setenv calls below.
    std::optional<std::string> saved = oldEnv ? std::optional<std::string>(oldEnv) : std::nullopt;
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    std::optional<std::string> savedXdg = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;

    ::setenv("TARN_DATA_DIR", (dir.path / "env").c_str(), 1);
    // An empty path drops any folder set before, so the environment decides again.
    Application::SetDataFolder({});
    EXPECT_EQ(Application::dataFolder(), (dir.path / "env").string());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / "env"));

    const std::string flag = (dir.path / "cli").string();
    // The value follows as a separate argument, and the unknown --other before it must not stop
    // the parser. TARN_DATA_DIR is still set here, so this also shows that the command line
    // outranks it.
    const char* argv[] = {"tarn", "--other", "--data-dir", flag.c_str()};
    EXPECT_TRUE(Application::ParseCommandLine(4, argv));
    EXPECT_EQ(Application::dataFolder(), flag);

    // The second spelling, with an equals sign; it replaces the folder from the call before.
    const std::string eq = "--data-dir=" + (dir.path / "eq").string();
    const char* argv2[] = {"tarn", eq.c_str()};
    EXPECT_TRUE(Application::ParseCommandLine(2, argv2));
    EXPECT_EQ(Application::dataFolder(), (dir.path / "eq").string());

    // The option without its value is an error, which the parser reports by returning false.
    const char* argv3[] = {"tarn", "--data-dir"};
    EXPECT_FALSE(Application::ParseCommandLine(2, argv3));

    ::unsetenv("TARN_DATA_DIR");
    ::setenv("XDG_DATA_HOME", (dir.path / "xdg").c_str(), 1);
    // With the option and TARN_DATA_DIR both gone, XDG_DATA_HOME is next. It is a folder shared by
    // programs, so "Tarn" is added below it, unlike with the other two.
    Application::SetDataFolder({});
    EXPECT_EQ(Application::dataFolder(), (dir.path / "xdg" / "Tarn").string());

    // Needs no else branch: the variable was already removed above, which is right if it was not
    // set at the start.
    if (saved) ::setenv("TARN_DATA_DIR", saved->c_str(), 1);
    if (savedXdg) ::setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    Application::SetDataFolder({});
}

TEST(Application, Facts) {
    EXPECT_EQ(Application::productName(), "Tarn");
    EXPECT_EQ(Application::identifier(), "com.tarn.game");
    EXPECT_EQ(Application::version(), "0.1.0");
    EXPECT_FALSE(Application::platform().empty());
}

namespace demo {
struct Record {
    std::optional<std::string> name;
    int level = 1;
    bool flag = true;
    float speed = 0.1f;
};
// The order of this list is the order in which the members are written.
TARN_JSON_FIELDS(Record, name, level, flag, speed)
}  // namespace demo

TEST(Json, FieldsDumpInDeclaredOrderAndMissingMembersKeepDefaults) {
    demo::Record r;
    r.level = 7;
    // An empty optional is written as null, and the float as 0.1 rather than with the extra digits
    // it would show when widened to a double.
    EXPECT_EQ(engine::Json(r).dump(), R"({"name":null,"level":7,"flag":true,"speed":0.1})");
    // The members come in another order, one is unknown and two are absent: the unknown one is
    // ignored, and flag and speed keep the values from the struct.
    auto back = engine::ParseJson(R"({"level":3,"name":"x","extra":1})")->get<demo::Record>();
    EXPECT_EQ(back.level, 3);
    EXPECT_EQ(back.name, "x");
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.speed, 0.1f);
    // Broken text gives an empty result, so a caller has to test it before use.
    EXPECT_FALSE(engine::ParseJson("{bad"));
    r.speed = 3.3333333f;
    // A float must come back from its text bit for bit, even when it needs many digits.
    EXPECT_EQ(engine::ParseJson(engine::Json(r).dump())->get<demo::Record>().speed, 3.3333333f);
}

TEST(Json, CheckedNumbersTakeOnlyNumbersInRange) {
    auto j = engine::Json::parse(R"({"cap": 1e300, "neg": -1, "text": "12", "flag": true, "ok": 7, "big": 18446744073709551615})");
    // The arguments after the name are the lowest value, the highest and the fallback. A number
    // outside the range is pulled to its nearer end, so 1e300 becomes 5000 and -1 becomes 1; text,
    // booleans and absent members give 50.
    EXPECT_EQ(engine::CheckedMember<int>(j, "cap", 1, 5000, 50), 5000);
    EXPECT_EQ(engine::CheckedMember<int>(j, "neg", 1, 5000, 50), 1);
    EXPECT_EQ(engine::CheckedMember<int>(j, "text", 1, 5000, 50), 50);
    EXPECT_EQ(engine::CheckedMember<int>(j, "flag", 1, 5000, 50), 50);
    EXPECT_EQ(engine::CheckedMember<int>(j, "ok", 1, 5000, 50), 7);
    // The largest unsigned 64-bit number: read as signed it would be -1 and end at 1, so the sign
    // must be kept right.
    EXPECT_EQ(engine::CheckedMember<int>(j, "big", 1, 5000, 50), 5000);
    EXPECT_EQ(engine::CheckedMember<int>(j, "absent", 1, 5000, 50), 50);
    EXPECT_EQ(engine::CheckedMember<int>(engine::Json::array(), "cap", 1, 5000, 50), 50);
}

TEST(Image, PngRoundTripAndBadData) {
    TempDir dir("img");
    engine::Bitmap img(3, 2);
    // Neighbouring bytes differ by 11, so a shifted or swapped channel would show in the
    // comparison.
    for (std::size_t i = 0; i < img.rgba.size(); ++i) img.rgba[i] = static_cast<std::uint8_t>(i * 11);
    ASSERT_TRUE(engine::SavePng(dir.path / "a.png", img));
    auto back = engine::LoadImageFile(dir.path / "a.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->height, 2);
    EXPECT_EQ(back->rgba, img.rgba);
    engine::Bitmap one(1, 1);
    // Bad data returns false and leaves the bitmap as it was, whereas a successful load takes over
    // the size of the picture.
    EXPECT_FALSE(one.LoadImage(std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(one.width, 1);
    EXPECT_TRUE(one.LoadImage(engine::EncodePng(img)));
    EXPECT_EQ(one.width, 3);
}

TEST(Resources, FindsAssetsByPathWithoutLeavingTheFolders) {
    TempDir dir("res");
    std::filesystem::create_directories(dir.path / "ui");
    std::ofstream(dir.path / "ui" / "blob.bytes") << "abc";
    engine::Resources::SetFolders({dir.path});
    // Assets are asked for without their extension; this finds blob.bytes.
    auto bytes = engine::Resources::LoadBytes("ui/blob");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 3u);
    EXPECT_FALSE(engine::Resources::LoadBytes("ui/none"));
    EXPECT_FALSE(engine::Resources::LoadBytes("../x"));
    // This file does exist, so the refusal comes from the absolute path and not from a missing
    // asset.
    EXPECT_FALSE(engine::Resources::LoadBytes((dir.path / "ui" / "blob").string()));
}

TEST(Random, RangeEndsAndReseeding) {
    engine::Random::InitState(5);
    std::map<int, int> seen;
    bool floatHitBounds = true;
    for (int i = 0; i < 4000; ++i) {
        // The integer range leaves out its upper end, so just 2, 3, 4 and 5 can come up; 4000
        // draws make it practically certain that each of them does.
        int v = engine::Random::Range(2, 6);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 6);
        ++seen[v];
        float f = engine::Random::Range(-1.0f, 1.0f);
        floatHitBounds = floatHitBounds && f >= -1.0f && f <= 1.0f;
    }
    EXPECT_TRUE(floatHitBounds);
    EXPECT_EQ(seen.size(), 4u);
    // With equal ends there is nothing to draw from, and the result is that end.
    EXPECT_EQ(engine::Random::Range(3, 3), 3);
    EXPECT_EQ(engine::Random::Range(2.0f, 2.0f), 2.0f);
    engine::Random::InitState(11);
    int a = engine::Random::Range(0, 1000000);
    engine::Random::InitState(11);
    EXPECT_EQ(engine::Random::Range(0, 1000000), a);
}

namespace {

std::vector<std::string> FileNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Caps the size of files this process may write (a full disk, as far as write() can tell).
struct FileSizeCap {
    rlimit saved{};
    explicit FileSizeCap(rlim_t bytes) {
        // Going over the limit sends this signal, which would end the process by default; when it
        // is ignored, write() fails with an error instead. It stays ignored after the cap is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit cap = saved;
        // Lowers just the soft limit. A lowered hard limit could not be raised again by an
        // ordinary process, and the destructor would fail.
        cap.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &cap);
    }
    ~FileSizeCap() { setrlimit(RLIMIT_FSIZE, &saved); }
};

}  // namespace

TEST(AtomicWrite, FailedWritesKeepTheOldFileAndLeaveNoTemporaryOne) {
    TempDir dir("atomic");
    const auto file = dir.path / "out.json";
    ASSERT_TRUE(engine::WriteFileAtomic(file, std::string_view("old")));
    EXPECT_EQ(ReadAll(file), "old");
    ASSERT_TRUE(engine::WriteFileAtomic(file, std::string_view("new text")));
    EXPECT_EQ(ReadAll(file), "new text");
    EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"out.json"});

    std::string why;
    {
        // Four bytes are allowed and 100 are wanted. The cap holds for the whole process, so its
        // block ends before anything else is done.
        FileSizeCap cap(4);
        EXPECT_FALSE(engine::WriteFileAtomic(file, std::string(100, 'x'), &why));
    }
    EXPECT_NE(why.find("Could not write"), std::string::npos) << why;
    EXPECT_EQ(ReadAll(file), "new text");
    // The half-written temporary file must be gone too, not just the old text kept.
    EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"out.json"});

    // A missing parent folder is not created on the way.
    EXPECT_FALSE(engine::WriteFileAtomic(dir.path / "no such folder" / "x.json", std::string_view("x"), &why));
    std::filesystem::create_directory(dir.path / "a folder");
    // A folder cannot be replaced by a file. The two checks below look both beside it and inside
    // it for leftovers.
    EXPECT_FALSE(engine::WriteFileAtomic(dir.path / "a folder", std::string_view("x"), &why));
    EXPECT_EQ(FileNames(dir.path), (std::vector<std::string>{"a folder", "out.json"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path / "a folder"));

    // A device is written in place and its errors reported, never replaced by a plain file.
    EXPECT_FALSE(engine::WriteFileAtomic("/dev/full", std::string_view("x"), &why));
    EXPECT_NE(why.find("/dev/full"), std::string::npos) << why;
    // Writing a temporary file and renaming it over the device would have turned it into a plain
    // file.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_TRUE(engine::WriteFileAtomic("/dev/null", std::string_view("x")));
}

TEST(AtomicWrite, ScreenshotOnAFullDiskKeepsTheOldPicture) {
    TempDir dir("png");
    const auto file = dir.path / "shot.png";
    engine::Bitmap small(2, 2), large(64, 64);
    for (std::size_t i = 0; i < large.rgba.size(); ++i) large.rgba[i] = static_cast<std::uint8_t>(i * 37);
    ASSERT_TRUE(engine::SavePng(file, small));
    const std::string before = ReadAll(file);
    {
        // Room for the small picture and 8 bytes more, which is too little for the large one.
        FileSizeCap cap(before.size() + 8);
        EXPECT_FALSE(engine::SavePng(file, large));
    }
    EXPECT_EQ(ReadAll(file), before);
    EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"shot.png"});
    EXPECT_FALSE(engine::SavePng("/dev/full", small));
}
