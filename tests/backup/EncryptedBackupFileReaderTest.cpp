/*
 * Tests `TEncryptedBackupFileReader` on encrypted backups: one fixture made with the OpenSSL
 * command line, and files built by `MakeLzef` for each supported hash. `OpenFile` parses and
 * checks the header and leaves the reader closed and cleared on any bad field. `CheckPassword` and
 * `DecryptData` then work from the opened header. `DecryptData` streams plain text to a sink and
 * reports its type, or `ftError` on a wrong password, a size limit or a stop request. A separate
 * process checks that Tiger-digested files are refused when the crypto library runs without Tiger.
 */
#include "backup/EncryptedBackupFileReader.h"

#include <gtest/gtest.h>

#include "lib/archive/HostsMember.h"
#include "lib/crypto/FileCipher.h"
#include "lib/crypto/Hashes.h"
#include "support/ArchiveTesting.h"
#include "support/LzefTesting.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

const std::string kFixtures = std::string(LODESTAR_FIXTURES_DIR) + "/backup/";

// Gathers every decrypted piece into one string, allowing up to 1 MiB. The sink returns true each
// time so decryption goes on, and the file type is passed back through `AType`.
std::string Decrypt(const TEncryptedBackupFileReader& AReader, std::string_view APassword, TFileType& AType) {
    std::string plain;
    AType = AReader.DecryptData([&](std::string_view APiece) { return plain.append(APiece), true; }, APassword,
                                1 << 20);
    return plain;
}

TEST(EncryptedBackupFileReader, ReadsAFileMadeWithTheOpenSslCommandLine) {
    TEncryptedBackupFileReader reader;
    ASSERT_TRUE(reader.OpenFile(kFixtures + "lzef-sha1.ehf"));
    // Hash code 1 with a 20-byte digest, the SHA-1 size.
    EXPECT_EQ(reader.Hash(), 1);
    EXPECT_EQ(reader.DigestSize(), 20u);
    EXPECT_EQ(reader.BackupType(), 2);
    EXPECT_EQ(reader.Cipher(), 7);
    // The empty password and one differing only in case are both refused.
    EXPECT_FALSE(reader.CheckPassword(""));
    EXPECT_FALSE(reader.CheckPassword("Secret"));
    EXPECT_TRUE(reader.CheckPassword("secret"));
    TFileType type;
    // A wrong password yields no text at all, and `ftError`.
    EXPECT_EQ(Decrypt(reader, "wrong", type), "");
    EXPECT_EQ(type, TFileType::ftError);
    EXPECT_EQ(Decrypt(reader, "secret", type), ReadFileBytes(kFixtures + "hosts.txt"));
    EXPECT_EQ(type, TFileType::ftText);
}

TEST(EncryptedBackupFileReader, EveryHashAndBothTigerOrdersUnlock) {
    TTempFolder folder;
    const std::string hosts = "127.0.0.1 localhost\n0.0.0.0 ads.example\n";
    const std::string zip = MakeTestArchive(TTestArchive::Zip, {{"HOSTS", hosts}});
    // `Algorithm` is what the file is digested with; `Hash` is the header code the reader must
    // accept for it.
    struct TCase {
        THashAlgorithm Algorithm;
        std::uint16_t Hash;
        std::string Content;
        TFileType Type;
    };
    const TCase cases[] = {
        {THashAlgorithm::haSha1, 1, hosts, TFileType::ftText},
        {THashAlgorithm::haSha256, 4, hosts, TFileType::ftText},
        {THashAlgorithm::haTiger, 32, hosts, TFileType::ftText},
        {THashAlgorithm::haTiger1, 32, zip, TFileType::ftZip},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Hash);
        // The password is non-ASCII, so its UTF-8 bytes are what gets hashed.
        const std::string password = "p\xC3\xA4ssword";  // counted as UTF-8 bytes
        TEncryptedBackupFileReader reader;
        ASSERT_TRUE(reader.OpenFile(folder.Write("f.ehf", MakeLzef(c.Algorithm, c.Hash, password, c.Content))));
        EXPECT_FALSE(reader.CheckPassword("password"));
        EXPECT_TRUE(reader.CheckPassword(password));
        TFileType type;
        EXPECT_EQ(Decrypt(reader, password, type), c.Content);
        EXPECT_EQ(type, c.Type);
    }
}

TEST(EncryptedBackupFileReader, RefusesAnInvalidHeader) {
    const std::string valid = MakeLzef(THashAlgorithm::haSha1, 1, "secret", std::string(100, 'h'));
    // Returns a copy of `valid` with one change applied, so each case breaks exactly one thing.
    const auto changed = [&](auto AChange) {
        std::string bytes = valid;
        AChange(bytes);
        return bytes;
    };
    struct TCase {
        std::string_view Name;
        std::string Bytes;
    };
    // As the case names show, the data offset is at byte 28, the data size at 32, the hash code at
    // 44 and the digest offset at 46. Each patch pushes a value out of range, makes a sum wrap, or
    // makes regions overlap.
    const TCase cases[] = {
        {"digest offset 57", changed([](std::string& b) { PutLittle<std::uint32_t>(b, 46, 57); })},
        {"only the header", valid.substr(0, 58)},
        {"negative size", changed([](std::string& b) { PutLittle<std::int64_t>(b, 32, -1); })},
        {"size beyond the file in its high bits",
         changed([](std::string& b) { PutLittle<std::int64_t>(b, 32, (std::int64_t{1} << 32) + 100); })},
        {"offset plus size wraps",
         changed([](std::string& b) { PutLittle<std::int64_t>(b, 32, INT64_MAX); })},
        {"digest offset plus size wraps",
         changed([](std::string& b) { PutLittle<std::uint32_t>(b, 46, 0xFFFFFFF0u); })},
        {"digest runs into the data", changed([](std::string& b) { PutLittle<std::uint32_t>(b, 46, 59); })},
        {"data offset at the end", changed([](std::string& b) { PutLittle<std::uint32_t>(b, 28, 178); })},
        {"hash 2", changed([](std::string& b) { PutLittle<std::uint16_t>(b, 44, 2); })},
        {"magic", changed([](std::string& b) { b[7] = 1; })},
    };
    TTempFolder folder;
    TEncryptedBackupFileReader reader;
    // A good file is opened first, so each failed open must also clear what was read before: the
    // reader is closed and its hash is 0.
    ASSERT_TRUE(reader.OpenFile(folder.Write("valid.ehf", valid)));
    for (const TCase& c : cases) {
        EXPECT_FALSE(reader.OpenFile(folder.Write("f.ehf", c.Bytes))) << c.Name;
        EXPECT_FALSE(reader.IsFileOpen()) << c.Name;
        EXPECT_EQ(reader.Hash(), 0) << c.Name;
    }
    // A folder path is not a file and does not open.
    EXPECT_FALSE(reader.OpenFile(folder.Path().string()));
}

TEST(EncryptedBackupFileReader, DecryptingStopsAtTheLimitAndOnCancel) {
    TTempFolder folder;
    TEncryptedBackupFileReader reader;
    ASSERT_TRUE(reader.OpenFile(folder.Write("f.ehf", MakeLzef(THashAlgorithm::haSha256, 4, "secret", std::string(100'000, 'h')))));
    std::size_t written = 0;
    const TArchiveSink sink = [&](std::string_view APiece) { return written += APiece.size(), true; };
    // A limit one byte below the plain size fails the whole decryption.
    EXPECT_EQ(reader.DecryptData(sink, "secret", 99'999), TFileType::ftError);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(reader.DecryptData(sink, "secret", 100'000, stop.get_token()), TFileType::ftError);
    // Neither failed call delivered any bytes to the sink.
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(reader.DecryptData(sink, "secret", 100'000), TFileType::ftText);
    // A limit exactly equal to the plain size succeeds and delivers all 100,000 bytes.
    EXPECT_EQ(written, 100'000u);
}

// Where the crypto library runs in FIPS mode Tiger is missing: a file digested with it is not
// supported here, rather than one whose every password is wrong. A process of its own, since the
// mode is chosen when the library starts.
TEST(EncryptedBackupFileReader, WithoutTigerItsFilesDoNotOpen) {
    // Made without hashing, so that the library starts first in that process.
    std::string bytes(kEncryptedBackupHeaderSize, '\0');
    bytes.replace(0, kLzefMagic.size(), kLzefMagic);
    PutLittle<std::uint32_t>(bytes, 28, static_cast<std::uint32_t>(kEncryptedBackupHeaderSize + 24));
    PutLittle<std::int64_t>(bytes, 32, 16);
    PutLittle<std::uint16_t>(bytes, 40, 2);
    PutLittle<std::uint16_t>(bytes, 44, 32);
    PutLittle<std::uint32_t>(bytes, 46, static_cast<std::uint32_t>(kEncryptedBackupHeaderSize));
    TTempFolder folder;
    const std::string file = folder.Write("f.ehf", bytes + std::string(24 + 16, 'x'));
    // The threadsafe style runs the child as a fresh process, so the environment variable is set
    // before the crypto library starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only if Tiger is unavailable and the file also fails to open.
    EXPECT_EXIT(
        {
            setenv("LIBGCRYPT_FORCE_FIPS_MODE", "1", 1);
            TEncryptedBackupFileReader reader;
            std::exit(!HashAvailable(THashAlgorithm::haTiger) && !reader.OpenFile(file) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lodestar
