/*
 * Checks the MD5, Base64, AES-256-CBC and PBKDF2 functions against published results, and the
 * reversible ones against their own inverse. Binary vectors are written as hexadecimal text and
 * turned into bytes by FromHex. Malformed input has to come back as an empty result that the
 * caller can test, not as an exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Crypto.h"

namespace C = engine::Crypto;

namespace {
// Two digits make one byte, so "603d" gives 0x60, 0x3d. A single digit left at the end is dropped,
// and stoi throws when a pair does not start with a hex digit.
C::Bytes FromHex(const std::string& hex) {
    C::Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
}  // namespace

TEST(Crypto, Md5KnownDigests) {
    // RFC 1321 test suite.
    EXPECT_EQ(C::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(C::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(C::Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Crypto, Base64RoundTripAndKnownTexts) {
    // RFC 4648 section 10.
    const char* plain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    // The texts cover each remainder of the length by three: "f" needs two padding signs, "fo" one
    // and "foo" none.
    const char* coded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(C::Base64Encode(C::AsBytes(plain[i])), coded[i]);
        auto back = C::Base64Decode(coded[i]);
        ASSERT_TRUE(back) << coded[i];
        EXPECT_EQ(C::ToText(*back), plain[i]);
    }
}

TEST(Crypto, Base64RejectsMalformedText) {
    // The cases are lengths that are no multiple of four, foreign characters including white
    // space, padding in the wrong place, and a second group after padding has ended the text.
    for (const char* bad : {"Zm9", "Zm9v!", "Zm 9v", "Z===", "=Zm9", "Zg=a", "Zm9v\n", "Zg==Zg=="}) {
        EXPECT_FALSE(C::Base64Decode(bad)) << bad;
    }
}

TEST(Crypto, AesCbcMatchesPublishedVectorAndPads) {
    // NIST SP 800-38A F.2.5, first block; PKCS#7 then adds one full block of padding.
    auto key = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    auto iv = FromHex("000102030405060708090a0b0c0d0e0f");
    auto plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    auto cipher = C::Aes256CbcEncrypt(plain, key, iv);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), 32u);
    // Only the first block is compared, because the published vector has no padding block.
    EXPECT_EQ(C::ToHex(std::span(cipher->data(), 16)), "f58c4c04d6e5f1ba779eabfb5f7bfbd6");
    auto back = C::Aes256CbcDecrypt(*cipher, key, iv);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
}

TEST(Crypto, AesDecryptFailuresAreReportedNotThrown) {
    // The 11 bytes of text are padded to a single 16-byte block, the smallest ciphertext there is.
    C::Bytes key(32, 7), iv(16, 9), other(32, 8);
    auto cipher = *C::Aes256CbcEncrypt(C::AsBytes("hello world"), key, iv);
    // Ciphertext has to be a non-empty multiple of 16 bytes, the key 32 bytes and the IV 16; each
    // of these calls breaks one of those rules.
    EXPECT_FALSE(C::Aes256CbcDecrypt(C::Bytes{}, key, iv));
    EXPECT_FALSE(C::Aes256CbcDecrypt(C::Bytes(15, 1), key, iv));
    EXPECT_FALSE(C::Aes256CbcDecrypt(cipher, C::Bytes(31, 1), iv));
    EXPECT_FALSE(C::Aes256CbcEncrypt(C::AsBytes("x"), key, C::Bytes(8, 0)));
    // A wrong key almost always breaks the padding; count on it for this fixed pair.
    EXPECT_FALSE(C::Aes256CbcDecrypt(cipher, other, iv));
    // Empty text still gets a full block of padding, so it encrypts to 16 bytes and decrypts back
    // to none.
    auto empty = C::Aes256CbcEncrypt(C::Bytes{}, key, iv);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 16u);
    EXPECT_EQ(C::Aes256CbcDecrypt(*empty, key, iv)->size(), 0u);
}

TEST(Crypto, Pbkdf2MatchesRfc6070AndStreamsConsistently) {
    const std::string salt = "salt";
    EXPECT_EQ(C::ToHex(C::Pbkdf2HmacSha1("password", C::AsBytes(salt), 1, 20)),
              "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    EXPECT_EQ(C::ToHex(C::Pbkdf2HmacSha1("password", C::AsBytes(salt), 4096, 20)),
              "4b007901b765489abead49d926f721d065a429c1");
    // SHA-1 yields 20 bytes at a time, so 48 bytes come from blocks of 20 + 20 + 8 and 32 from 20
    // + 12. The shorter output must be the start of the longer one, wherever the last block is
    // cut.
    auto whole = C::Pbkdf2HmacSha1("pass", C::AsBytes(salt), 1000, 48);
    auto first = C::Pbkdf2HmacSha1("pass", C::AsBytes(salt), 1000, 32);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), whole.begin()));
}
