/*
 * Checks preference storage from the encrypted entries up to the data service modules, then the
 * JSON modules and the image loaders. Helper functions rebuild the stored names and values with
 * OpenSSL alone, so the secure store is compared with a second computation and not with itself.
 * The fixture gives each test its own folder and store file and installs that store as the global
 * one, which the secure store and the modules write through. Tests can therefore write with one
 * layer and look at the result with another.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/Image.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Resources.h"
#include "framework/DataService.h"
#include "framework/SecurityPrefsStore.h"

using namespace Tarn;

namespace storage_test {
// The optional member shows how each JSON module writes a missing string. The defaults of level
// and speed differ from zero, so a field that kept its default can be told from one that was
// zeroed.
struct Record {
    std::optional<std::string> lastVersion;
    bool isNoAds = false;
    int level = 1;
    float speed = 0.5f;
};
TARN_JSON_FIELDS(Record, lastVersion, isNoAds, level, speed)
}  // namespace storage_test
using storage_test::Record;

namespace {

// Independent of the code under test: the stored form computed straight from OpenSSL.
std::vector<unsigned char> Pbkdf2(std::string_view pass, int len) {
    std::vector<unsigned char> out(static_cast<std::size_t>(len));
    const auto& salt = SecurityPrefsStore::kDefaultSalt;
    PKCS5_PBKDF2_HMAC_SHA1(pass.data(), static_cast<int>(pass.size()), salt.data(), 8, 1000, len, out.data());
    return out;
}
std::string B64(const std::vector<unsigned char>& bytes) {
    // EVP_EncodeBlock writes four characters for every three bytes begun, plus a closing NUL. For
    // 16 bytes that is 4 * 6 + 1 = 25, and the resize to the returned length drops the NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                                        static_cast<int>(bytes.size()))));
    return out;
}
std::vector<unsigned char> UnB64(const std::string& text) {
    std::vector<unsigned char> out(text.size());
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    // EVP_DecodeBlock counts padding as zero bytes, so its length is a multiple of three. Text of
    // 24 characters ending in two equals signs decodes to 18 bytes and is cut to 16. The text must
    // be well formed, because a failed decode returns -1.
    std::size_t pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : (!text.empty() && text.back() == '=' ? 1 : 0);
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}
std::string Md5Hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_md5(), nullptr);
    static const char* digits = "0123456789abcdef";
    std::string out;
    // High half of each byte first, so 0x3f becomes 3f and the 16-byte digest becomes 32 lowercase
    // characters.
    for (unsigned i = 0; i < len; ++i) {
        out += digits[md[i] >> 4];
        out += digits[md[i] & 15];
    }
    return out;
}
std::vector<unsigned char> Aes(bool encrypt, const std::vector<unsigned char>& in) {
    // The first 32 derived bytes are the AES-256 key and the last 16 the initialisation vector.
    // Both follow from the pass phrase and salt, so equal input gives equal output and tests can
    // compare whole stored texts.
    auto stream = Pbkdf2(SecurityPrefsStore::kDefaultValuePassPhrase, 48);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, stream.data(), stream.data() + 32, encrypt ? 1 : 0);
    // Padding adds between 1 and 16 bytes, so one extra block is enough room.
    std::vector<unsigned char> out(in.size() + 16);
    int len = 0, total = 0;
    EVP_CipherUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size()));
    total = len;
    // When encrypting, this writes the padded last block; when decrypting, it checks the padding
    // and removes it. Only after it is the output length known.
    EVP_CipherFinal_ex(ctx, out.data() + total, &len);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(total + len));
    return out;
}
std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
// The key text is followed by the base64 of 16 derived bytes and then hashed, so the name has 32
// characters however long the key is.
std::string ExpectedName(const std::string& key) {
    return Md5Hex(key + B64(Pbkdf2(SecurityPrefsStore::kDefaultKeyPassPhrase, 16)));
}
// The digest of the value is appended before encryption. For -12 that is 3 + 32 = 35 bytes, padded
// to 48 and written as 64 base64 characters.
std::string ExpectedValue(const std::string& value) { return B64(Aes(true, Bytes(value + Md5Hex(value)))); }

}  // namespace

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // The random number keeps runs that overlap in the same temp folder apart.
        dir = std::filesystem::temp_directory_path() / ("tarn-storage-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        Reopen();
        // The settings are static and outlive a test, so a test that changes them must not affect
        // the next one.
        SecurityPrefsStore::Configure(SecurityPrefsStore::DefaultSettings());
    }
    void TearDown() override {
        engine::Prefs::Use(nullptr);
        // The error_code overload makes a failed removal silent instead of throwing out of the
        // teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Closes the store (which flushes nothing unsaved... it saves on close) and opens the file again.
    void Reopen() {
        engine::Prefs::Use(nullptr);
        store = std::make_shared<engine::PrefsStore>(dir / "prefs.sqlite");
        engine::Prefs::Use(store);
    }
    std::filesystem::path dir;
    std::shared_ptr<engine::PrefsStore> store;
    std::shared_ptr<IJsonService> json = std::make_shared<LibraryJsonModule>();
};

TEST_F(StorageTest, SecureEntryHasTheDocumentedStoredForm) {
    SecurityPrefsStore::SetString("PlayerData", "{\"level\":3}");
    SecurityPrefsStore::SetInt("Count", -12);
    const std::string name = ExpectedName("PlayerData");
    ASSERT_EQ(name.size(), 32u);
    ASSERT_TRUE(store->HasKey(name));
    EXPECT_EQ(store->GetString(name), ExpectedValue("{\"level\":3}"));
    // Numbers are stored as their decimal text and then take the same path as strings.
    EXPECT_EQ(store->GetString(ExpectedName("Count")), ExpectedValue("-12"));
    EXPECT_FALSE(store->HasKey("PlayerData"));  // the key itself never appears
    // And the other way round: an entry made by hand from the recipe reads back.
    store->SetString(ExpectedName("Hand"), ExpectedValue("made by hand"));
    EXPECT_EQ(SecurityPrefsStore::GetString("Hand", "none"), "made by hand");
}

TEST_F(StorageTest, TamperedTruncatedOrUndecodableEntriesReadAsAbsent) {
    const std::string value = "a value long enough to span several cipher blocks";
    const std::string name = ExpectedName("k");
    // Writes below the secure store, under the hashed name, so the text arrives exactly as given.
    auto plant = [&](const std::string& stored) { store->SetString(name, stored); };
    // A refused entry must look the same as no entry: HasKey is false and both getters return the
    // caller's default.
    auto expectAbsent = [&](const char* what) {
        EXPECT_FALSE(SecurityPrefsStore::HasKey("k")) << what;
        EXPECT_EQ(SecurityPrefsStore::GetString("k", "dflt"), "dflt") << what;
        EXPECT_EQ(SecurityPrefsStore::GetInt("k", 77), 77) << what;
    };

    auto cipher = UnB64(ExpectedValue(value));
    cipher[0] ^= 0x01;  // garbles the first block; the padding at the end still checks out
    // In CBC mode a changed cipher block spoils its own plain block and one bit of the next. The
    // value has 49 characters, so 49 + 32 = 81 bytes fill six blocks and the last one is
    // untouched. Getting 81 bytes back proves that decryption still succeeds, which leaves the
    // digest to refuse the entry.
    ASSERT_EQ(Aes(false, cipher).size(), value.size() + 32);
    plant(B64(cipher));
    expectAbsent("bit flip");

    // The value edited and encrypted again, digest left as it was.
    plant(B64(Aes(true, Bytes("b value" + value.substr(7) + Md5Hex(value)))));
    expectAbsent("edited value");

    std::string text = ExpectedValue(value);
    // Cutting four characters leaves valid base64, but the 96 cipher bytes become 93, which is not
    // a whole number of 16-byte blocks.
    plant(text.substr(0, text.size() - 4));
    expectAbsent("truncated");
    plant("not base64 at all!");
    expectAbsent("not base64");
    // This decrypts without error to 5 bytes, fewer than the 32 the digest needs.
    plant(B64(Aes(true, Bytes("short"))));
    expectAbsent("shorter than the digest");
    // The unchanged text reads back, so the refusals above came from the changes and not from the
    // name or the way of planting.
    plant(text);
    EXPECT_EQ(SecurityPrefsStore::GetString("k"), value);
}

TEST_F(StorageTest, SecureNumbersAndEmptyText) {
    SecurityPrefsStore::SetFloat("f", 0.1f);
    SecurityPrefsStore::SetLong("l", 1234567890123LL);
    SecurityPrefsStore::SetString("notnum", "12abc");
    EXPECT_EQ(SecurityPrefsStore::GetFloat("f"), 0.1f);
    // The float is written as 0.1 and not with the extra digits it would show as a double.
    EXPECT_EQ(store->GetString(ExpectedName("f")), ExpectedValue("0.1"));
    EXPECT_EQ(SecurityPrefsStore::GetLong("l"), 1234567890123LL);
    EXPECT_EQ(SecurityPrefsStore::GetInt("l", 5), 5);  // out of int range
    // The whole text has to be a number; leading digits do not count, so 12abc gives the default.
    EXPECT_EQ(SecurityPrefsStore::GetInt("notnum", 5), 5);
    EXPECT_EQ(SecurityPrefsStore::GetFloat("notnum", 2.5f), 2.5f);

    SecurityPrefsStore::SetString("PlayerData", "");
    // Storing an empty text is the same as having no entry, for HasKey and for the getters.
    EXPECT_FALSE(SecurityPrefsStore::HasKey("PlayerData"));
    EXPECT_EQ(SecurityPrefsStore::GetInt("PlayerData", 9), 9);

    SecurityPrefsStore::SetInt("gone", 1);
    SecurityPrefsStore::DeleteKey("gone");
    EXPECT_FALSE(store->HasKey(ExpectedName("gone")));
    // Written straight to the store, without the secure layer, to show that DeleteAll empties the
    // whole store and not just the secure entries.
    store->SetInt("plain", 1);
    SecurityPrefsStore::DeleteAll();
    EXPECT_FALSE(store->HasKey("plain"));
}

TEST_F(StorageTest, OtherSettingsGiveOtherNamesAndKeys) {
    SecurityPrefsStore::Settings s = SecurityPrefsStore::DefaultSettings();
    s.keyPassPhrase = "00000000000000000000000000000000";
    s.valuePassPhrase = "ffffffffffffffffffffffffffffffff";
    SecurityPrefsStore::Configure(s);
    SecurityPrefsStore::SetString("k", "v");
    // The key pass phrase is part of the hashed name, so the entry lies under a different name
    // from the one the default settings give.
    EXPECT_FALSE(store->HasKey(ExpectedName("k")));
    EXPECT_EQ(SecurityPrefsStore::GetString("k"), "v");
    SecurityPrefsStore::Configure(SecurityPrefsStore::DefaultSettings());
    // Going back to the defaults does not convert existing entries: the lookup uses the default
    // name and finds nothing.
    EXPECT_FALSE(SecurityPrefsStore::HasKey("k"));
}

TEST_F(StorageTest, GetBoolRulesInEveryStore) {
    std::vector<std::unique_ptr<IDataService>> stores;
    stores.push_back(std::make_unique<PrefsStoreModule>(json));
    stores.push_back(std::make_unique<SecurePrefsStoreModule>(json));
    stores.push_back(std::make_unique<SecurePrefsStoreUtilModule>(json));
    for (std::size_t i = 0; i < stores.size(); ++i) {
        IDataService& d = *stores[i];
        d.SetInt("five", 5);
        d.SetInt("minus", -1);
        d.SetInt("zero", 0);
        d.SetBool("yes", true);
        d.SetBool("no", false);
        EXPECT_TRUE(d.GetBool("five", false)) << i;
        // A bool is read from a stored integer. Above zero is true and zero is false whatever the
        // default, while a negative number such as -1 counts as unset and gives the default.
        EXPECT_TRUE(d.GetBool("minus", true)) << i;
        EXPECT_FALSE(d.GetBool("minus", false)) << i;
        EXPECT_FALSE(d.GetBool("zero", true)) << i;
        EXPECT_TRUE(d.GetBool("missing", true)) << i;
        EXPECT_FALSE(d.GetBool("missing", false)) << i;
        EXPECT_TRUE(d.GetBool("yes", false)) << i;
        EXPECT_FALSE(d.GetBool("no", true)) << i;
        // SetBool stores true as the integer 1, so GetInt finds it instead of returning 9.
        EXPECT_EQ(d.GetInt("yes", 9), 1) << i;
        d.SetFloat("f", 2.25f);
        d.SetString("s", "text");
        EXPECT_EQ(d.GetFloat("f", 0), 2.25f) << i;
        EXPECT_EQ(d.GetString("s", ""), "text") << i;
        EXPECT_TRUE(d.HasKey("s")) << i;
        EXPECT_FALSE(d.HasKey("nothing")) << i;
        bool called = false;
        d.Load([&] { called = true; });
        // Load leaves its callback uncalled in all three modules.
        EXPECT_FALSE(called) << i;
        // The three modules write to one underlying store, so it is emptied before the next module
        // starts.
        store->DeleteAll();
    }
}

TEST_F(StorageTest, StoresDoNotShareNames) {
    PrefsStoreModule plain(json);
    SecurePrefsStoreModule secure(json);
    SecurePrefsStoreUtilModule editor(json);
    plain.SetString("k", "plain");
    secure.SetString("k", "secure");
    editor.SetString("k", "editor");
    // All three used the key k in the same store, so a shared name would make the last write win
    // here.
    EXPECT_EQ(plain.GetString("k", ""), "plain");
    EXPECT_EQ(secure.GetString("k", ""), "secure");
    EXPECT_EQ(editor.GetString("k", ""), "editor");
}

TEST_F(StorageTest, ObjectsRoundTripAndMissingOnesGiveTheVeryDefault) {
    SecurePrefsStoreModule d(json);
    auto record = std::make_shared<Record>();
    record->level = 4;
    d.SetObject("PlayerData", record);
    EXPECT_EQ(SecurityPrefsStore::GetString("PlayerData"),
              R"({"lastVersion":null,"isNoAds":false,"level":4,"speed":0.5})");
    auto fallback = std::make_shared<Record>();
    auto back = d.GetObject("PlayerData", fallback);
    ASSERT_TRUE(back);
    // A stored object is built anew, while a missing one returns the very pointer passed in, as
    // the next checks show.
    EXPECT_NE(back, fallback);
    EXPECT_EQ(back->level, 4);
    EXPECT_FALSE(back->lastVersion);

    EXPECT_EQ(d.GetObject("Missing", fallback), fallback);
    d.SetObject("Null", std::shared_ptr<Record>{});
    // A null pointer is still written, as the text null, but reading it gives the fallback like a
    // missing key.
    EXPECT_EQ(SecurityPrefsStore::GetString("Null"), "null");
    EXPECT_EQ(d.GetObject("Null", fallback), fallback);
    d.SetString("Broken", "{\"level\":");
    EXPECT_EQ(d.GetObject("Broken", fallback), fallback);
    d.SetString("WrongType", "{\"level\":\"high\"}");
    // One field of the wrong type refuses the whole object; level is not skipped on its own.
    EXPECT_EQ(d.GetObject("WrongType", fallback), fallback);

    d.SetString("Partial", R"({"level":9,"lastVersion":"0.1.0","unknown":[1]})");
    auto partial = d.GetObject("Partial", fallback);
    EXPECT_EQ(partial->level, 9);
    EXPECT_EQ(partial->lastVersion, "0.1.0");
    // Fields absent from the text keep the defaults of Record, and the unknown member is ignored.
    EXPECT_EQ(partial->speed, 0.5f);

    // Value types: the converted text, never the default.
    PrefsStoreModule plain(json);
    plain.SetObject("V", Record{std::string("x"), true, 2, 1.0f});
    Record v = plain.GetObject("V", Record{});
    EXPECT_EQ(v.lastVersion, "x");
    EXPECT_TRUE(v.isNoAds);
    // The result is level 1 and not 50: for a value type a missing key gives a default-built
    // Record, not the argument.
    EXPECT_EQ(plain.GetObject("NoSuch", Record{std::nullopt, true, 50, 0}).level, 1);
}

TEST_F(StorageTest, SavedStoresReadBackAfterReopening) {
    {
        SecurePrefsStoreModule secure(json);
        PrefsStoreModule plain(json);
        auto record = std::make_shared<Record>();
        record->lastVersion = "1.2";
        secure.SetObject("PlayerData", record);
        plain.SetInt("EventCount.play_level", 3);
        // Saving through the secure module also writes the plain module's entry, because both use
        // the same store.
        secure.Save();
    }
    store->SetInt("unsaved", 1);
    // Drop the store without its closing flush, as a crash would.
    engine::Prefs::Use(nullptr);
    // The copy is made while the fixture still holds the store open, so it has what Save wrote and
    // not the later entry. Whatever closing writes goes to the old file.
    std::filesystem::copy_file(dir / "prefs.sqlite", dir / "copy.sqlite");
    store.reset();
    store = std::make_shared<engine::PrefsStore>(dir / "copy.sqlite");
    engine::Prefs::Use(store);
    SecurePrefsStoreModule secure(json);
    PrefsStoreModule plain(json);
    EXPECT_EQ(secure.GetObject("PlayerData", std::shared_ptr<Record>())->lastVersion, "1.2");
    EXPECT_EQ(plain.GetInt("EventCount.play_level", 0), 3);
    EXPECT_FALSE(plain.HasKey("unsaved"));
}

TEST(JsonModules, NullHandling) {
    LibraryJsonModule net;
    EngineJsonModule eng;
    Record r;
    EXPECT_EQ(net.ToJson(r), R"({"lastVersion":null,"isNoAds":false,"level":1,"speed":0.5})");
    // The engine module writes an empty optional as an empty string, where the library module
    // writes null. For a null pointer it gives an empty text.
    EXPECT_EQ(eng.ToJson(r), R"({"lastVersion":"","isNoAds":false,"level":1,"speed":0.5})");
    EXPECT_EQ(net.ToJson(std::shared_ptr<Record>()), "null");
    EXPECT_EQ(eng.ToJson(std::shared_ptr<Record>()), "");
    EXPECT_EQ(net.FromJson<std::shared_ptr<Record>>(""), nullptr);
    EXPECT_EQ(net.FromJson<std::shared_ptr<Record>>("null"), nullptr);
    // Valid JSON of the wrong shape gives a null pointer, the same as empty text.
    EXPECT_EQ(net.FromJson<std::shared_ptr<Record>>("[1]"), nullptr);
    EXPECT_EQ(net.FromJson<int>(""), 0);
    EXPECT_EQ(net.FromJson<int>("42"), 42);
}

TEST(Loaders, ImagesFromTheResourceFolders) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / ("tarn-res-" + std::to_string(rd()));
    std::filesystem::create_directories(dir / "icons");
    engine::Bitmap img(4, 3);
    img.rgba.assign(img.rgba.size(), 200);
    auto png = engine::EncodePng(img);
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // loader opens it.
    std::ofstream(dir / "icons" / "star.bytes", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    engine::SavePng(dir / "icons" / "moon.png", img);
    std::ofstream(dir / "icons" / "junk.bytes") << "not an image";
    engine::Resources::SetFolders({dir});

    BinaryLoadResource binary;
    auto star = binary.LoadTexture2D("icons/star");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->width, 4);
    EXPECT_EQ(star->height, 3);
    EXPECT_EQ(binary.LoadTexture2D(""), nullptr);
    EXPECT_EQ(binary.LoadTexture2D("icons/moon"), nullptr);  // an image asset, not a binary one
    // The file is found but does not decode as an image, which gives null just as a missing file
    // does.
    EXPECT_EQ(binary.LoadTexture2D("icons/junk"), nullptr);
    EngineLoadResource engineLoader;
    auto moon = engineLoader.LoadTexture2D("icons/moon");
    ASSERT_TRUE(moon);
    EXPECT_EQ(moon->rgba, img.rgba);
    EXPECT_EQ(engineLoader.LoadTexture2D("icons/none"), nullptr);
    EXPECT_EQ(engineLoader.LoadTexture2D(""), nullptr);
    // The folder list is global, so it is cleared before the folder it names is removed.
    engine::Resources::SetFolders({});
    std::filesystem::remove_all(dir);
}
