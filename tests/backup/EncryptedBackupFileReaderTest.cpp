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

std::string Decrypt(const TEncryptedBackupFileReader& AReader, std::string_view APassword, TFileType& AType) {
    std::string plain;
    AType = AReader.DecryptData([&](std::string_view APiece) { return plain.append(APiece), true; }, APassword,
                                1 << 20);
    return plain;
}

TEST(EncryptedBackupFileReader, ReadsAFileMadeWithTheOpenSslCommandLine) {
    TEncryptedBackupFileReader reader;
    ASSERT_TRUE(reader.OpenFile(kFixtures + "lzef-sha1.ehf"));
    EXPECT_EQ(reader.Hash(), 1);
    EXPECT_EQ(reader.DigestSize(), 20u);
    EXPECT_EQ(reader.BackupType(), 2);
    EXPECT_EQ(reader.Cipher(), 7);
    EXPECT_FALSE(reader.CheckPassword(""));
    EXPECT_FALSE(reader.CheckPassword("Secret"));
    EXPECT_TRUE(reader.CheckPassword("secret"));
    TFileType type;
    EXPECT_EQ(Decrypt(reader, "wrong", type), "");
    EXPECT_EQ(type, TFileType::ftError);
    EXPECT_EQ(Decrypt(reader, "secret", type), ReadFileBytes(kFixtures + "hosts.txt"));
    EXPECT_EQ(type, TFileType::ftText);
}

TEST(EncryptedBackupFileReader, EveryHashAndBothTigerOrdersUnlock) {
    TTempFolder folder;
    const std::string hosts = "127.0.0.1 localhost\n0.0.0.0 ads.example\n";
    const std::string zip = MakeTestArchive(TTestArchive::Zip, {{"HOSTS", hosts}});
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
    const auto changed = [&](auto AChange) {
        std::string bytes = valid;
        AChange(bytes);
        return bytes;
    };
    struct TCase {
        std::string_view Name;
        std::string Bytes;
    };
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
    ASSERT_TRUE(reader.OpenFile(folder.Write("valid.ehf", valid)));
    for (const TCase& c : cases) {
        EXPECT_FALSE(reader.OpenFile(folder.Write("f.ehf", c.Bytes))) << c.Name;
        EXPECT_FALSE(reader.IsFileOpen()) << c.Name;
        EXPECT_EQ(reader.Hash(), 0) << c.Name;
    }
    EXPECT_FALSE(reader.OpenFile(folder.Path().string()));
}

}  // namespace
}  // namespace lodestar
