/*
 * Wraps OpenSSL's digest, cipher and key derivation calls in functions on spans and byte vectors.
 * Both AES directions share RunCipher(), which checks sizes before OpenSSL reads the raw key and
 * iv pointers. The Base64 decoder is written out here so that it can reject malformed text itself.
 * No state is kept between calls.
 */
#include "engine/platform/Crypto.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

namespace engine::Crypto {
namespace {

// Frees the context on every return path, the early failures included.
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::optional<Bytes> RunCipher(bool encrypt, std::span<const std::uint8_t> in, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv) {
    if (key.size() != 32 || iv.size() != 16) return std::nullopt;
    // Padded CBC output is a whole number of blocks and at least one, since even an empty
    // plaintext encrypts to 16 bytes.
    if (!encrypt && (in.empty() || in.size() % 16 != 0)) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 1);
    // Padding adds 1 to 16 bytes, so one spare block is enough. For 20 bytes of plaintext the
    // buffer is 36: Update writes 16, Final writes 16, and the result is cut to 32.
    Bytes out(in.size() + 16);
    int len = 0, total = 0;
    // Empty plaintext goes straight to Final, which emits one full block of padding.
    if (!in.empty()) {
        if (EVP_CipherUpdate(ctx.get(), out.data(), &len, in.data(), static_cast<int>(in.size())) != 1)
            return std::nullopt;
        total = len;
    }
    // When decrypting, this is where the padding is checked, so bytes already written by Update
    // are dropped if it fails.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + total, &len) != 1) return std::nullopt;
    total += len;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

// Gives the 6-bit value of a Base64 character, or -1 for anything else, '=' included.
int DecodeValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// A failure inside OpenSSL gives an empty vector, which Md5Hex() turns into an empty string.
Bytes Md5(std::span<const std::uint8_t> data) {
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), md.data(), &len) != 1)
        return {};
    // The array has room for the largest digest OpenSSL supports; len is what MD5 really filled,
    // 16.
    return Bytes(md.begin(), md.begin() + len);
}

std::string ToHex(std::span<const std::uint8_t> data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (std::uint8_t b : data) {
        // High half first: 0xAF becomes "af".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string Md5Hex(std::span<const std::uint8_t> data) { return ToHex(Md5(data)); }

std::string Base64Encode(std::span<const std::uint8_t> data) {
    if (data.empty()) return {};
    // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte. Five bytes of data need
    // 4 * (7 / 3) + 1 = 9, and the resize below trims that to 8.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') pad = (text.size() >= 2 && text[text.size() - 2] == '=') ? 2 : 1;
    // Only the one or two trailing '=' are exempt. One placed earlier gives -1 and is refused, so
    // the loop below can shift each value without checking it again.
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
            // The four characters land at bits 18, 12, 6 and 0. "TWE=" holds 19, 22 and 4, so v is
            // 0x4D6100; with three characters read, the bytes 0x4D and 0x61 come out.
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

// SHA-1 yields 20 bytes per block and each block costs the full iteration count, so 48 bytes take
// three blocks with the last cut to 8. Failure gives an empty vector, not an optional, so callers
// can compare the size with length.
Bytes Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt, int iterations,
                     std::size_t length) {
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha1(), static_cast<int>(length),
                          out.data()) != 1)
        return {};
    return out;
}

}  // namespace engine::Crypto
