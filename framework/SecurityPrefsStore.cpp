/*
 * Keeps values in the engine's preferences under hashed names and in encrypted form. A write
 * appends a hash of the value, encrypts the two together and stores the result as Base64; a read
 * reverses this and gives an empty string unless the hash matches. The typed setters and getters
 * are thin layers that convert to and from text. Names, key and IV come from material(), which
 * derives them from the current settings, so Configure belongs before the first access.
 */
#include "framework/SecurityPrefsStore.h"

#include <charconv>
#include <memory>
#include <mutex>

#include "engine/platform/Crypto.h"
#include "engine/platform/Prefs.h"

namespace C = engine::Crypto;

namespace {

// Guards the settings, the generation and the cached material.
std::mutex g_mutex;
SecurityPrefsStore::Settings g_settings = SecurityPrefsStore::DefaultSettings();
int g_generation = 0;  // bumped by Configure; the derived material follows it

// The whole text must be a number that fits T: "12a", empty text and an out-of-range value all
// give nullopt.
template <class T>
std::optional<T> ParseNumber(const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string FloatText(float f) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(f);
}

}  // namespace

SecurityPrefsStore::Settings SecurityPrefsStore::DefaultSettings() {
    return {std::string(kDefaultKeyPassPhrase), std::string(kDefaultValuePassPhrase), kDefaultSalt};
}

// Entries written under other settings stop being readable: a new key phrase or salt changes the
// preference names, and a new value phrase changes the cipher key.
void SecurityPrefsStore::Configure(const Settings& settings) {
    std::lock_guard lock(g_mutex);
    g_settings = settings;
    ++g_generation;
}

const SecurityPrefsStore::Material& SecurityPrefsStore::material() {
    std::lock_guard lock(g_mutex);
    static std::shared_ptr<Material> current;
    static int currentGeneration = -1;
    // Each derivation runs 1000 rounds, so the result is kept until Configure moves the generation
    // on.
    if (!current || currentGeneration != g_generation) {
        auto m = std::make_shared<Material>();
        const auto salt = std::span<const std::uint8_t>(g_settings.salt);
        auto keyBytes = C::Pbkdf2HmacSha1(g_settings.keyPassPhrase, salt, 1000, blockSize / 8);
        m->saltForKey = C::Base64Encode(keyBytes);
        // One derived stream supplies both parts: the first keySize / 8 bytes are the key and the
        // rest the IV. Changing the order or the lengths would make stored values unreadable.
        auto stream = C::Pbkdf2HmacSha1(g_settings.valuePassPhrase, salt, 1000, keySize / 8 + blockSize / 8);
        m->keys.assign(stream.begin(), stream.begin() + keySize / 8);
        m->iv.assign(stream.begin() + keySize / 8, stream.end());
        // Published only when complete; if a step above throws, the generation stays behind and
        // the next call derives again.
        current = m;
        currentGeneration = g_generation;
    }
    return *current;
}

std::string SecurityPrefsStore::MakeHash(std::string_view text) { return C::Md5Hex(text); }

std::vector<std::uint8_t> SecurityPrefsStore::Encrypt(const std::vector<std::uint8_t>& bytes) {
    const Material& m = material();
    return C::Aes256CbcEncrypt(bytes, m.keys, m.iv).value_or(std::vector<std::uint8_t>{});
}

std::optional<std::vector<std::uint8_t>> SecurityPrefsStore::Decrypt(const std::vector<std::uint8_t>& bytes) {
    const Material& m = material();
    return C::Aes256CbcDecrypt(bytes, m.keys, m.iv);
}

std::string SecurityPrefsStore::Encrypt(std::string_view text) {
    auto bytes = C::AsBytes(text);
    return C::Base64Encode(Encrypt(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
}

// Gives nullopt both for text that is not Base64 and for bytes that do not decrypt.
std::optional<std::string> SecurityPrefsStore::Decrypt(std::string_view base64) {
    auto cipher = C::Base64Decode(base64);
    if (!cipher) return std::nullopt;
    auto plain = Decrypt(*cipher);
    if (!plain) return std::nullopt;
    return C::ToText(*plain);
}

std::string SecurityPrefsStore::PreferenceName(const std::string& key) { return MakeHash(key + material().saltForKey); }

// The hash is 32 hex digits, so the value "7" is encrypted as 33 characters.
void SecurityPrefsStore::SetSecurityValue(const std::string& key, const std::string& value) {
    engine::Prefs::SetString(PreferenceName(key), Encrypt(value + MakeHash(value)));
}

std::string SecurityPrefsStore::GetSecurityValue(const std::string& key) {
    const std::string stored = engine::Prefs::GetString(PreferenceName(key), "");
    if (stored.empty()) return {};
    auto plain = Decrypt(stored);
    // The length test must come first, because the subtraction below is unsigned and would wrap on
    // shorter text.
    if (!plain || plain->size() < static_cast<std::size_t>(_hashLen)) return {};
    std::string value = plain->substr(0, plain->size() - _hashLen);
    if (MakeHash(value) != plain->substr(plain->size() - _hashLen)) return {};
    return value;
}

void SecurityPrefsStore::SetInt(const std::string& key, int value) { SetSecurityValue(key, std::to_string(value)); }
void SecurityPrefsStore::SetLong(const std::string& key, long long value) { SetSecurityValue(key, std::to_string(value)); }
void SecurityPrefsStore::SetFloat(const std::string& key, float value) { SetSecurityValue(key, FloatText(value)); }
void SecurityPrefsStore::SetString(const std::string& key, const std::string& value) { SetSecurityValue(key, value); }

// The default also stands in for an entry that fails its hash check or does not parse as an int.
int SecurityPrefsStore::GetInt(const std::string& key, int defaultValue) {
    return ParseNumber<int>(GetSecurityValue(key)).value_or(defaultValue);
}
long long SecurityPrefsStore::GetLong(const std::string& key, long long defaultValue) {
    return ParseNumber<long long>(GetSecurityValue(key)).value_or(defaultValue);
}
float SecurityPrefsStore::GetFloat(const std::string& key, float defaultValue) {
    return ParseNumber<float>(GetSecurityValue(key)).value_or(defaultValue);
}
// A stored empty string cannot be told from a missing entry here, so it yields defaultValue.
std::string SecurityPrefsStore::GetString(const std::string& key, const std::string& defaultValue) {
    std::string v = GetSecurityValue(key);
    return v.empty() ? defaultValue : v;
}

// Decrypts and verifies the entry, whereas HasStoredEntry only looks for the name; an entry that
// fails verification is seen by the latter alone.
bool SecurityPrefsStore::HasKey(const std::string& key) { return !GetSecurityValue(key).empty(); }
bool SecurityPrefsStore::HasStoredEntry(const std::string& key) { return engine::Prefs::HasKey(PreferenceName(key)); }
void SecurityPrefsStore::DeleteKey(const std::string& key) { engine::Prefs::DeleteKey(PreferenceName(key)); }
void SecurityPrefsStore::DeleteAll() { engine::Prefs::DeleteAll(); }
void SecurityPrefsStore::Save() { engine::Prefs::Save(); }
