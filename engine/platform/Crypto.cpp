/*
 * Wraps mbed TLS digests, AES and key derivation behind byte vectors, and adds the padding and the
 * Base64 decoder by hand. Both AES entry points go through RunCipher, which differs by direction
 * only in key schedule, mode and padding. No state is kept between calls. Failure is an empty
 * optional from the ciphers and the decoder, but an empty vector or string from the digest, the
 * encoder and the key derivation.
 */
#include "engine/platform/Crypto.h"

#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/pkcs5.h>

#include <array>
#include <memory>

namespace engine::Crypto {
namespace {

std::optional<Bytes> RunCipher(bool encrypt, std::span<const std::uint8_t> in, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv) {
    if (key.size() != 32 || iv.size() != 16) return std::nullopt;
    // Padded output is at least one whole block, so other lengths cannot be decrypted. This also
    // guarantees that out.back() below has a byte to read.
    if (!encrypt && (in.empty() || in.size() % 16 != 0)) return std::nullopt;
    // PKCS#7 by hand around the raw CBC mode: a whole pad block when the input fills its last block.
    Bytes buf(in.begin(), in.end());
    if (encrypt) {
        // The pad runs from 1 to 16 and each pad byte holds the count: 20 input bytes gain 12
        // bytes of value 12, and 32 gain 16 of value 16.
        std::size_t pad = 16 - buf.size() % 16;
        buf.insert(buf.end(), pad, static_cast<std::uint8_t>(pad));
    }
    mbedtls_aes_context ctx;
    mbedtls_aes_init(&ctx);
    int rc = encrypt ? mbedtls_aes_setkey_enc(&ctx, key.data(), 256) : mbedtls_aes_setkey_dec(&ctx, key.data(), 256);
    // The CBC call overwrites its IV with the last cipher block, so it works on a copy and the
    // caller's stays unchanged.
    std::array<unsigned char, 16> chain{};
    std::copy(iv.begin(), iv.end(), chain.begin());
    Bytes out(buf.size());
    if (rc == 0)
        rc = mbedtls_aes_crypt_cbc(&ctx, encrypt ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT, buf.size(), chain.data(),
                                   buf.data(), out.data());
    // Runs before the result is checked, so the context is released on failure too.
    mbedtls_aes_free(&ctx);
    if (rc != 0) return std::nullopt;
    if (!encrypt) {
        std::uint8_t pad = out.back();
        // The upper bound also keeps out.size() - pad from wrapping below zero, as out holds at
        // least 16 bytes.
        if (pad == 0 || pad > 16) return std::nullopt;
        for (std::size_t i = out.size() - pad; i < out.size(); ++i)
            if (out[i] != pad) return std::nullopt;
        out.resize(out.size() - pad);
    }
    return out;
}

// The 6-bit value of a Base64 character, or -1 for anything else, '=' included.
int DecodeValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

Bytes Md5(std::span<const std::uint8_t> data) {
    Bytes md(16);
    if (mbedtls_md5_ret(data.data(), data.size(), md.data()) != 0) return {};
    return md;
}

std::string ToHex(std::span<const std::uint8_t> data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

// A failed digest is empty, so the text is then empty rather than 32 characters.
std::string Md5Hex(std::span<const std::uint8_t> data) { return ToHex(Md5(data)); }

std::string Base64Encode(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    // Four characters per started group of three bytes, plus the terminating NUL the library
    // writes. Five bytes need 4 * 2 + 1 = 9; n comes back as 8 and the resize drops the NUL.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    std::size_t n = 0;
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(out.data()), out.size(), &n, data.data(), data.size()) != 0)
        return {};
    out.resize(n);
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    // At most two trailing '=' count as padding. A third is checked like any other character, so
    // "A===" is refused at index 1.
    if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    for (std::size_t i = 0; i < text.size() - pad; ++i)
        if (DecodeValue(text[i]) < 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int chars = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=') break;
            // Packs four 6-bit values from the top of 24 bits. "TWE=" gives 19, 22 and 4, so v is
            // 0x4D6100, and with chars at 3 the bytes 0x4D and 0x61 come out. The check above has
            // ruled out -1 here.
            v |= static_cast<std::uint32_t>(DecodeValue(c)) << (18 - 6 * j);
            ++chars;
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (chars > 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (chars > 3) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

std::optional<Bytes> Aes256CbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                                      std::span<const std::uint8_t> iv) {
    return RunCipher(true, plain, key, iv);
}

std::optional<Bytes> Aes256CbcDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key,
                                      std::span<const std::uint8_t> iv) {
    return RunCipher(false, cipher, key, iv);
}

Bytes Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                     std::size_t length) {
    Bytes out(length);
    mbedtls_md_context_t ctx;
    mbedtls_md_init(&ctx);
    // The last argument asks for HMAC buffers, which the PBKDF2 call needs.
    int rc = mbedtls_md_setup(&ctx, mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), 1);
    if (rc == 0)
        rc = mbedtls_pkcs5_pbkdf2_hmac(&ctx, reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                                       salt.data(), salt.size(), static_cast<unsigned int>(iterations),
                                       static_cast<std::uint32_t>(length), out.data());
    mbedtls_md_free(&ctx);
    if (rc != 0) return {};
    return out;
}

}  // namespace engine::Crypto
