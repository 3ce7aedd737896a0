#pragma once
// The encrypting layer over the preference store. An entry is stored under the name
// MD5hex(key + saltForKey) with the value Base64(AES-256-CBC-PKCS7(value + MD5hex(value))).
// An entry that is missing, too short, undecodable, undecryptable or fails its digest reads as
// empty text, so typed reads give their default and HasKey is false.
//
// The key material comes from two pass phrases and an 8-byte salt (PBKDF2-HMAC-SHA1, 1000
// rounds). They are settings: the defaults below must never change, since every stored entry
// depends on them; a build may pass others through Configure before first use. Never logged.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SecurityPrefsStore {
public:
    struct Settings {
        std::string keyPassPhrase;    // yields the salt mixed into every key name
        std::string valuePassPhrase;  // yields the cipher key and IV
        std::array<std::uint8_t, 8> salt{};
    };
    static constexpr std::string_view kDefaultKeyPassPhrase = "5c0d8e2a94f1b7364ea9c25d7031fb8e";
    static constexpr std::string_view kDefaultValuePassPhrase = "b29e47d1c8a3f6052e7db914c6f08a3d";
    static constexpr std::array<std::uint8_t, 8> kDefaultSalt = {0x54, 0x61, 0x72, 0x6e, 0x9c, 0x3e, 0x17, 0xd2};
    static Settings DefaultSettings();

    static constexpr int keySize = 256;    // bits
    static constexpr int blockSize = 128;  // bits
    static constexpr int _hashLen = 32;    // characters of the digest appended to each value

    // Replaces the key material (derived again at next use).
    static void Configure(const Settings& settings);

    static std::string MakeHash(std::string_view text);
    static std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& bytes);
    static std::optional<std::vector<std::uint8_t>> Decrypt(const std::vector<std::uint8_t>& bytes);
    static std::string Encrypt(std::string_view text);
    static std::optional<std::string> Decrypt(std::string_view base64);

    static void SetSecurityValue(const std::string& key, const std::string& value);
    static std::string GetSecurityValue(const std::string& key);
    // The preference name an entry lives under.
    static std::string PreferenceName(const std::string& key);

    static void SetInt(const std::string& key, int value);
    static void SetLong(const std::string& key, long long value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static int GetInt(const std::string& key, int defaultValue = 0);
    static long long GetLong(const std::string& key, long long defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    // Whether anything is stored under the key's preference name, readable or not (HasKey is
    // false for an entry that does not decode).
    static bool HasStoredEntry(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();  // the whole preference store, plain entries too
    static void Save();

private:
    struct Material {
        std::string saltForKey;
        std::vector<std::uint8_t> keys, iv;
    };
    static const Material& material();
};
