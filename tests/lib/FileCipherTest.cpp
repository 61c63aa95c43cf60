/*
 * Checks TFileCipher against output rebuilt step by step with OpenSSL's EVP calls, so each
 * expected ciphertext comes from a separate computation rather than from the cipher itself. A
 * cipher is built from a passphrase or from a raw 24- or 32-byte key, and its output is exactly as
 * long as its input. Decryption is checked both all at once and through TFileDecipherer, which is
 * fed the ciphertext in pieces, with a flag on the final one. TCipherPassphrases gives a default
 * passphrase for each file kind, and a config file may override them one by one.
 */
#include "lib/crypto/FileCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

#include <filesystem>
#include <fstream>
#include <random>

#include "lib/crypto/CipherPassphrases.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

// Reads two hex digits at a time; the loop needs i + 1 < size, so an odd trailing digit is
// dropped, and std::stoi throws on a pair that is not hex.
std::string FromHex(std::string_view AHex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < AHex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(AHex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The sizes sit on both sides of the 16-byte block (15, 16, 17, 31, 32), and the large ones are a
// whole number of blocks and one that is not, so every tail length the cipher handles is reached.
TEST(FileCipher, RoundTripKeepsBytesAndLength) {
    const TFileCipher cipher("round trip");
    // A fixed seed makes the random plaintexts the same on every run.
    std::mt19937 random(7);
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 40'000u, 40'007u}) {
        std::string plain(size, '\0');
        for (char& c : plain) c = static_cast<char>(random());
        const std::string enciphered = cipher.Encipher(plain);
        EXPECT_EQ(enciphered.size(), plain.size()) << size;
        // An empty text enciphers to an empty one, so only non-empty texts are expected to change.
        if (size > 0) {
            EXPECT_NE(enciphered, plain) << size;
        }
        EXPECT_EQ(cipher.Decipher(enciphered), plain) << size;
    }
}

// Computed with the OpenSSL command line: key = SHA-1("Lodestar test passphrase") + 00000000,
// iv = `openssl enc -aes-192-ecb -nopad` of sixteen zero bytes, whole blocks with
// `openssl enc -aes-192-cbc -K key -iv iv -nopad`, the tail XORed with the ECB encryption of
// the last ciphertext block (or of the iv for a text shorter than a block).
TEST(FileCipher, MatchesIndependentlyComputedCiphertext) {
    const TFileCipher cipher("Lodestar test passphrase");
    const std::string plain = "0123456789abcdefFEDCBA9876543210tail!";
    // The 37-byte plaintext is two whole blocks and a 5-byte tail; the expected text is 32 bytes
    // from the first hex line and 5 from the second.
    const std::string expected = FromHex(
        "1c3cc9347e2774e555a566a66ec4a21e0fc53d40037150dace1d88f28646b20e"
        "8f1fbf42cc");
    EXPECT_EQ(cipher.Encipher(plain), expected);
    EXPECT_EQ(cipher.Decipher(expected), plain);
    // Five bytes make no whole block, so this output comes from the XOR path alone and is also 5
    // bytes long.
    EXPECT_EQ(cipher.Encipher("short"), FromHex("9f51386622"));
}

// The cipher works in slices of a megabyte; across them it must be one CBC chain, as OpenSSL
// computes it in a single pass with the same key and initial vector.
TEST(FileCipher, LongTextIsOneChain) {
    const std::string passphrase = "long text";
    // SHA-1 fills the first 20 bytes; the brace initialiser leaves the last 4 zero, which gives
    // the 24-byte AES-192 key.
    std::array<unsigned char, 24> key{};
    SHA1(reinterpret_cast<const unsigned char*>(passphrase.data()), passphrase.size(), key.data());
    std::array<unsigned char, 32> iv{};
    // Three megabytes plus 48 bytes is a whole number of blocks, so no tail is XORed and OpenSSL's
    // single CBC pass is the whole expected text.
    std::string plain(3 * (1 << 20) + 48, 'x');
    // The pattern repeats every 251 bytes, which is not a multiple of 16, so neighbouring blocks
    // differ.
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 % 251);
    // There is room for one extra block for whatever EncryptUpdate and EncryptFinal might write;
    // it is cut off at the resize below.
    std::string expected(plain.size() + 16, '\0');
    int length = 0;
    int last = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ASSERT_EQ(EVP_EncryptInit_ex(context, EVP_aes_192_ecb(), nullptr, key.data(), nullptr), 1);
    EVP_CIPHER_CTX_set_padding(context, 0);
    const std::array<unsigned char, 16> zero{};
    // The IV is the ECB encryption of one zero block under the same key.
    ASSERT_EQ(EVP_EncryptUpdate(context, iv.data(), &length, zero.data(), 16), 1);
    // The same context is started again as CBC with that IV, and padding is switched off again for
    // the new cipher.
    ASSERT_EQ(EVP_EncryptInit_ex(context, EVP_aes_192_cbc(), nullptr, key.data(), iv.data()), 1);
    EVP_CIPHER_CTX_set_padding(context, 0);
    ASSERT_EQ(EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(expected.data()), &length,
                                reinterpret_cast<const unsigned char*>(plain.data()),
                                static_cast<int>(plain.size())),
              1);
    ASSERT_EQ(EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(expected.data()) + length, &last),
              1);
    EVP_CIPHER_CTX_free(context);
    expected.resize(plain.size());

    const TFileCipher cipher(passphrase);
    const std::string enciphered = cipher.Encipher(plain);
    // EXPECT_TRUE on == keeps a failure from printing two strings of several megabytes.
    EXPECT_TRUE(enciphered == expected);
    EXPECT_TRUE(cipher.Decipher(enciphered) == plain);
}

TEST(FileCipher, OtherPassphraseDoesNotDecipher) {
    const std::string enciphered = TFileCipher("one").Encipher("some private text of the program");
    // Only checks that the wrong passphrase does not give back the plaintext, not what it does
    // give.
    EXPECT_NE(TFileCipher("two").Decipher(enciphered), "some private text of the program");
}

// A raw 32-byte key runs AES-256 with the same chaining: checked against OpenSSL's own CBC for
// the whole blocks and the XOR rule for the tail. A 24-byte key is the passphrase form's key.
TEST(FileCipher, RawKeysSelectAes192OrAes256) {
    std::array<std::uint8_t, 32> key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 13 + 1);
    const std::string plain = "0123456789abcdefFEDCBA9876543210tail!";

    std::array<unsigned char, 16> iv{};
    std::array<unsigned char, 48> expected{};
    int length = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const std::array<unsigned char, 16> zero{};
    ASSERT_EQ(EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key.data(), nullptr), 1);
    EVP_CIPHER_CTX_set_padding(context, 0);
    ASSERT_EQ(EVP_EncryptUpdate(context, iv.data(), &length, zero.data(), 16), 1);
    ASSERT_EQ(EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data()), 1);
    EVP_CIPHER_CTX_set_padding(context, 0);
    // CBC runs over the first 32 bytes only, the two whole blocks.
    ASSERT_EQ(EVP_EncryptUpdate(context, expected.data(), &length,
                                reinterpret_cast<const unsigned char*>(plain.data()), 32), 1);
    std::array<unsigned char, 16> keyStream{};
    // The keystream for the tail is the ECB encryption of the last ciphertext block,
    // expected.data() + 16.
    ASSERT_EQ(EVP_EncryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key.data(), nullptr), 1);
    EVP_CIPHER_CTX_set_padding(context, 0);
    ASSERT_EQ(EVP_EncryptUpdate(context, keyStream.data(), &length, expected.data() + 16, 16), 1);
    EVP_CIPHER_CTX_free(context);
    std::string expectedText(reinterpret_cast<const char*>(expected.data()), 32);
    // The 5 tail bytes are XORed with the first 5 keystream bytes.
    for (std::size_t i = 32; i < plain.size(); ++i) {
        expectedText += static_cast<char>(plain[i] ^ static_cast<char>(keyStream[i - 32]));
    }

    const TFileCipher cipher = TFileCipher::FromKey(key);
    EXPECT_EQ(cipher.Encipher(plain), expectedText);
    EXPECT_EQ(cipher.Decipher(expectedText), plain);

    std::array<std::uint8_t, 24> sha1Key{};
    const std::string passphrase = "raw key";
    SHA1(reinterpret_cast<const unsigned char*>(passphrase.data()), passphrase.size(), sha1Key.data());
    // A 24-byte key made of SHA-1 and four zero bytes must encipher exactly as the passphrase form
    // does.
    EXPECT_EQ(TFileCipher::FromKey(sha1Key).Encipher(plain), TFileCipher(passphrase).Encipher(plain));
    // A 20-byte key is neither 24 nor 32 bytes long, so FromKey throws.
    EXPECT_THROW(TFileCipher::FromKey(std::span(key).first(20)), std::invalid_argument);
}

TEST(FileCipher, DeciphererInPiecesIsTheWholeChain) {
    std::array<std::uint8_t, 32> key{};
    key[5] = 9;
    std::string plain(200'000 + 7, '\0');
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 31 % 253);
    for (const TFileCipher& cipher : {TFileCipher("pieces"), TFileCipher::FromKey(key)}) {
        const std::string enciphered = cipher.Encipher(plain);
        // With 200007 bytes, 16-byte pieces leave a last piece of 7 bytes, and 65536-byte pieces
        // leave one of 3399 (200007 - 3 * 65536); the whole length is a single final piece.
        for (const std::size_t piece : {std::size_t{16}, std::size_t{65'536}, plain.size()}) {
            for (const bool inPlace : {false, true}) {
                TFileDecipherer decipherer(cipher);
                // In place, the input view points into out itself, so each piece is deciphered
                // over its own bytes.
                std::string out = inPlace ? enciphered : std::string(enciphered.size(), '\0');
                const std::string_view input = inPlace ? std::string_view(out) : std::string_view(enciphered);
                for (std::size_t offset = 0; offset < enciphered.size(); offset += piece) {
                    // The piece that reaches or passes the end is flagged as last, so its short
                    // tail is handled by the XOR rule.
                    const bool last = offset + piece >= enciphered.size();
                    ASSERT_TRUE(decipherer.Decipher(input.substr(offset, piece), last,
                                                    reinterpret_cast<std::uint8_t*>(out.data()) + offset));
                }
                EXPECT_TRUE(out == plain) << piece << (inPlace ? " in place" : "");
                std::uint8_t spare[16];
                // Once the last piece has been taken, the decipherer refuses any further input.
                EXPECT_FALSE(decipherer.Decipher("0123456789abcdef", true, spare));
            }
        }
        TFileDecipherer decipherer(cipher);
        std::uint8_t out[17];
        // A non-final piece of 17 bytes is not a whole number of blocks and is refused.
        EXPECT_FALSE(decipherer.Decipher(std::string_view(enciphered).substr(0, 17), false, out));
    }
}

// FTemp is declared before FFolder, so it is built first and FFolder can read its path.
class CipherPassphrasesTest : public ::testing::Test {
  protected:
    TTempFolder FTemp;
    std::filesystem::path FFolder = FTemp.Path();
};

TEST_F(CipherPassphrasesTest, MissingFileGivesDistinctDefaults) {
    // A missing file yields the same passphrases as a default-built TCipherPassphrases.
    const TCipherPassphrases defaults = TCipherPassphrases::Load(FFolder / "missing.conf");
    const TCipherFileKind kinds[] = {TCipherFileKind::cfkExclusionList, TCipherFileKind::cfkUpdateConfig,
                                     TCipherFileKind::cfkLegacySettings, TCipherFileKind::cfkLegacyBackup,
                                     TCipherFileKind::cfkEncryptedHosts};
    for (const TCipherFileKind a : kinds) {
        EXPECT_FALSE(defaults.Get(a).empty());
        EXPECT_EQ(defaults.Get(a), TCipherPassphrases().Get(a));
        for (const TCipherFileKind b : kinds) {
            if (a != b) {
                // Every pair of different kinds must have different passphrases.
                EXPECT_NE(defaults.Get(a), defaults.Get(b));
            }
        }
    }
}

TEST_F(CipherPassphrasesTest, MachineFileOverridesOnlyWhatItNames) {
    // Shows the parsing rules: names match regardless of case, spaces around a value are trimmed,
    // lines starting with # or ; are comments, and unknown names or lines without = are ignored.
    std::ofstream(FFolder / "cipher.conf") << "# site passphrases\n"
                                              "exclusionlistpassphrase = site exclusions \n"
                                              "UpdateConfigPassphrase=\n"
                                              "; LegacyBackupPassphrase=commented out\n"
                                              "UnknownPassphrase=ignored\n"
                                              "no equals sign here\n";
    const TCipherPassphrases loaded = TCipherPassphrases::Load(FFolder / "cipher.conf");
    const TCipherPassphrases defaults;
    EXPECT_EQ(loaded.Get(TCipherFileKind::cfkExclusionList), "site exclusions");
    // An empty value keeps the default instead of setting an empty passphrase.
    EXPECT_EQ(loaded.Get(TCipherFileKind::cfkUpdateConfig), defaults.Get(TCipherFileKind::cfkUpdateConfig));
    EXPECT_EQ(loaded.Get(TCipherFileKind::cfkLegacyBackup), defaults.Get(TCipherFileKind::cfkLegacyBackup));
}

}  // namespace
}  // namespace lodestar
