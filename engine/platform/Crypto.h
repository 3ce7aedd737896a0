#pragma once
// Standard primitives on mbed TLS (the desktop and the browser build alike): MD5, Base64, AES-256-CBC with PKCS#7, PBKDF2-HMAC-SHA1.
// Nothing here throws on bad input; failures come back as an empty optional.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::Crypto {

using Bytes = std::vector<std::uint8_t>;

inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string ToText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// 16-byte digest, and its lowercase hexadecimal text (32 characters).
Bytes Md5(std::span<const std::uint8_t> data);
std::string Md5Hex(std::span<const std::uint8_t> data);
inline std::string Md5Hex(std::string_view text) { return Md5Hex(AsBytes(text)); }
std::string ToHex(std::span<const std::uint8_t> data);

// Standard alphabet with '=' padding. Decoding is strict: the length must be a multiple of 4,
// only alphabet characters, padding only at the end; anything else gives nullopt.
std::string Base64Encode(std::span<const std::uint8_t> data);
std::optional<Bytes> Base64Decode(std::string_view text);

// key must be 32 bytes and iv 16; a wrong size gives nullopt. Decrypt also fails on a bad
// length or bad padding (a wrong key usually shows up as bad padding).
std::optional<Bytes> Aes256CbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                                      std::span<const std::uint8_t> iv);
std::optional<Bytes> Aes256CbcDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key,
                                      std::span<const std::uint8_t> iv);

// The first `length` bytes of the PBKDF2 stream; taking 48 gives the same bytes as taking 32 and
// then 16 more.
Bytes Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                     std::size_t length);

}  // namespace engine::Crypto
