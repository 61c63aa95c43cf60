/*
 * Tests restoring backups into the hosts file. A restore that succeeds leaves the new text as
 * hosts and the previous text as hosts.bak. Any failure leaves the hosts folder exactly as SetUp
 * wrote it. Compressed backups are restored byte for byte, while the older text and enciphered
 * kinds are rewritten line by line. The tests also cover the encipherment check, cancelling with a
 * stop token, and archives that are damaged, oversized or hostile. Each loop restores kOldHosts
 * and removes hosts.bak after a case so the next case starts from the same state.
 */
#include "backup/BackupRestore.h"

#include <gtest/gtest.h>

#include "backup/BackupTesting.h"
#include "backup/CompressedBackup.h"
#include "backup/LegacyBackup.h"
#include "lib/crypto/Hashes.h"
#include "support/ArchiveTesting.h"
#include "support/TestTexts.h"

namespace lodestar {
namespace {

using backuptest::TBackupFolders;

// The hosts text in place before every restore; ExpectRestored expects it back as hosts.bak.
constexpr std::string_view kOldHosts = "127.0.0.1 localhost\n127.0.0.1 old.example\n";

class BackupRestore : public ::testing::Test {
  protected:
    TBackupFolders F;
    void SetUp() override { F.Folder.Write("hosts", kOldHosts); }

    // The ZIP also carries ".updater_info.json" holding "{}", which a restore returns as
    // UpdaterInfo.
    std::string Compressed(std::string_view AName, std::string_view AHosts) {
        return F.Backups.Write(AName, *BuildCompressedBackup(AHosts, 0, 0, {{".updater_info.json", "{}"}}));
    }
    // Calling this again with the same name overwrites that file, which the check test relies on
    // to swap the passphrase.
    std::string Enciphered(std::string_view AHosts, std::string_view APassphrase = backuptest::kLegacyPassphrase,
                           std::string_view AName = "hosts_01-02-2010_10-20-30.lz.enc") {
        return F.Backups.Write(AName, *BuildLegacyEncipheredBackup(AHosts, TFileCipher(APassphrase)));
    }
    // The hosts folder holds the restored file and the previous one as its backup, nothing else.
    void ExpectRestored(const TBackupFileRestore& ARestore, std::string_view AExpected) {
        EXPECT_TRUE(ARestore.Restored()) << BackupReadResultText(ARestore.Read) << " " << ARestore.Error.message();
        EXPECT_EQ(ReadFileBytes(F.Hosts()), AExpected);
        EXPECT_EQ(ReadFileBytes(F.Backup()), kOldHosts);
        EXPECT_EQ(F.Files(), (std::set<std::string>{"hosts", "hosts.bak"}));
    }
    // A failed restore must not even create hosts.bak.
    void ExpectUnchanged(const TBackupFileRestore& ARestore, std::string_view ACase) {
        EXPECT_FALSE(ARestore.Restored()) << ACase;
        EXPECT_EQ(ReadFileBytes(F.Hosts()), kOldHosts) << ACase;
        EXPECT_EQ(F.Files(), std::set<std::string>{"hosts"}) << ACase;
    }
};

TEST_F(BackupRestore, EachKindRestoresItsText) {
    const std::string crlf = "127.0.0.1 localhost\r\n0.0.0.0 ads.example\r\n";
    // An enciphered text whose lines are not ended by CR LF: the check line is the digest of
    // its lines each ended by CR LF all the same.
    const std::string check = HexText(*ComputeHash(THashAlgorithm::haMd5, "0.0.0.0 a b\r\n127.0.0.1 c\r\n"));
    const std::string unevenBreaks =
        F.Backups.Write("hosts_01-02-2010_10-20-31.lz.enc",
                        TFileCipher(backuptest::kLegacyPassphrase).Encipher(check + "\r\n0.0.0.0 a b\n127.0.0.1 c"));
    struct TCase {
        std::string File;
        std::string Expected;
    };
    const TCase cases[] = {
        // A compressed backup byte for byte, line breaks and all.
        {Compressed("a.hbz", crlf), crlf},
        // The older kinds line by line, with the hosts files' own line break.
        {F.Backups.Write("hosts_01-02-2010_10-20-30.lz.bak", crlf), "127.0.0.1 localhost\n0.0.0.0 ads.example\n"},
        {F.Backups.Write("hosts_01-02-2010_10-20-32.lz.bak", "127.0.0.1 a\r# 0.0.0.0 b\r\r0.0.0.0 caf\xE9"),
         "127.0.0.1 a\n# 0.0.0.0 b\n\n0.0.0.0 caf\xE9\n"},
        {Enciphered(crlf), "127.0.0.1 localhost\n0.0.0.0 ads.example\n"},
        {unevenBreaks, "0.0.0.0 a b\n127.0.0.1 c\n"},
        // A mark or UTF-16 becomes UTF-8 without a mark; single-byte text stays byte for byte.
        {Compressed("b.hbz", "\xEF\xBB\xBF" "127.0.0.1 caf\xC3\xA9\n"), "127.0.0.1 caf\xC3\xA9\n"},
        {Compressed("c.hbz", Utf16LEWithMark("127.0.0.1 utf16\n")), "127.0.0.1 utf16\n"},
        {Compressed("d.hbz", "127.0.0.1 caf\xE9\n"), "127.0.0.1 caf\xE9\n"},
        {F.Backups.Write("hosts_01-02-2010_10-20-33.lz.bak", "\xEF\xBB\xBF" "127.0.0.1 caf\xC3\xA9\r\n"),
         "127.0.0.1 caf\xC3\xA9\n"},
        {Enciphered(Utf16LEWithMark("127.0.0.1 utf16\r\n0.0.0.0 a\n"), backuptest::kLegacyPassphrase,
                    "hosts_01-02-2010_10-20-34.lz.enc"),
         "127.0.0.1 utf16\n0.0.0.0 a\n"},
    };
    // Each case restores over the same hosts file, so the old text and an absent hosts.bak are put
    // back before the next case.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const auto restore = RestoreBackupFile(c.File, F.Context, F.Hosts());
        ExpectRestored(restore, c.Expected);
        F.Folder.Write("hosts", kOldHosts);
        std::filesystem::remove(F.Backup());
    }
    // Restored again only to read the updater information stored with the first case.
    const auto restore = RestoreBackupFile(cases[0].File, F.Context, F.Hosts());
    EXPECT_EQ(restore.UpdaterInfo, "{}");
}

TEST_F(BackupRestore, TheStockTextRestoresAsTheSystemWritesIt) {
    const TBackupInfo stock(F.Context);
    std::string text;
    // The sink appends each piece and returns true so the restore goes on; a comma expression
    // keeps it on one line.
    ASSERT_EQ(RestoreBackup(stock, F.Context, [&](std::string_view APiece) { return text.append(APiece), true; }, nullptr),
              TBackupReadResult::brrSuccess);
    EXPECT_EQ(text, StockHostsText(F.Platform));
    EXPECT_NE(text.find("127.0.0.1"), std::string::npos);
    // The stock entry's size is the length of the text it restores.
    EXPECT_EQ(stock.HostsFileSize(), static_cast<std::int64_t>(text.size()));
}

TEST_F(BackupRestore, AnEncipheredBackupMustPassItsCheck) {
    const std::string hosts = "127.0.0.1 localhost\n0.0.0.0 ads.example\n";
    const std::string path = Enciphered(hosts);
    std::string bytes = ReadFileBytes(path);
    // Flips the lowest bit of the middle byte, so the file still deciphers but no longer matches
    // its check line.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
    // Same name as path, so path now holds the changed bytes.
    F.Backups.Write("hosts_01-02-2010_10-20-30.lz.enc", bytes);
    EXPECT_EQ(RestoreBackupFile(path, F.Context, F.Hosts()).Read, TBackupReadResult::brrCheckFailed);
    // A second restore of the same file shows that a failed check changes nothing on disk.
    ExpectUnchanged(RestoreBackupFile(path, F.Context, F.Hosts()), "changed byte");
    // Overwrites path with text enciphered by another passphrase, while the context still holds
    // the legacy one.
    Enciphered(hosts, "another passphrase");
    ExpectUnchanged(RestoreBackupFile(path, F.Context, F.Hosts()), "another passphrase");
}

// The older kinds are read, deciphered and parsed before anything reaches the sink: a cancel
// ends each of those steps.
TEST_F(BackupRestore, ACancelOfAnOlderKindEndsBeforeItsText) {
    std::string hosts;
    // 20,000 lines make a text large enough that each step has work left to cancel.
    for (int line = 0; line < 20'000; ++line) hosts += "0.0.0.0 host" + std::to_string(line) + ".example\n";
    const std::string files[] = {F.Backups.Write("hosts_01-02-2010_10-20-29.lz.bak", hosts), Enciphered(hosts)};
    std::stop_source stop;
    // The stop is requested before any restore starts, so each restore must end as brrCanceled
    // with nothing written.
    stop.request_stop();
    for (const std::string& file : files) {
        const TBackupInfo info(file, F.Context);
        std::size_t written = 0;
        const TArchiveSink sink = [&](std::string_view APiece) { return written += APiece.size(), true; };
        EXPECT_EQ(RestoreBackup(info, F.Context, sink, nullptr, stop.get_token()), TBackupReadResult::brrCanceled)
            << file;
        EXPECT_EQ(written, 0u) << file;
    }
    TTextLines lines;
    lines.Lines.assign(10'000, "0.0.0.0 a");
    // Uncancelled, the output would be 10,000 lines of 10 bytes each, which is 100,000 bytes; the
    // stopped token must end it before 10,000.
    EXPECT_LT(EncodeLines(lines, 0, "\n", false, stop.get_token()).size(), 10'000u);
}

// Writes ANew over every 4-byte little-endian AOld: the declared sizes of a ZIP's member.
std::string PatchedSizes(std::string ABytes, std::uint32_t AOld, std::uint32_t ANew) {
    // Little-endian: 100 becomes the bytes 0x64, 0, 0, 0.
    const auto little = [](std::uint32_t AValue) {
        std::string bytes(4, '\0');
        for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(AValue >> (8 * i));
        return bytes;
    };
    const std::string from = little(AOld), to = little(ANew);
    // The search resumes after the four bytes just written, so replaced bytes are not matched
    // again.
    for (std::size_t at = ABytes.find(from); at != std::string::npos; at = ABytes.find(from, at + 4)) {
        ABytes.replace(at, 4, to);
    }
    return ABytes;
}

// Archives that no restore may take: each gives a clear result and leaves the hosts file and
// its folder as they were. Stored updater information is optional: a bad one keeps no good
// text back.
TEST_F(BackupRestore, HostileArchivesChangeNothing) {
    // Members are capped at 64 KiB, updater information at 1 MiB and archives at 8 members; each
    // hostile case below crosses one of these.
    F.Context.Limits = {.MaxSize = 64 * 1024, .MaxInfoSize = 1 << 20, .MaxMembers = 8};
    // The 2000 repeated bytes make the deflated data long enough to change a byte inside it.
    const std::string good = *BuildCompressedBackup(std::string(2000, 'a') + "\n127.0.0.1 x\n", 0, 0, {});
    std::string flipped = good;
    // Inside the deflated member: after its local header, name and extra fields.
    const std::size_t header = flipped.find("HOSTS") - 30;
    // Reads a 16-bit little-endian field of the ZIP local header.
    const auto field = [&](std::size_t AOffset) {
        return static_cast<std::size_t>(static_cast<unsigned char>(flipped[AOffset])) |
               static_cast<std::size_t>(static_cast<unsigned char>(flipped[AOffset + 1])) << 8;
    };
    // A local header is 30 bytes, and its name length and extra-field length sit at offsets 26 and
    // 28. With the 5-byte name HOSTS and no extra field, data is header + 40, five bytes into the
    // compressed data.
    const std::size_t data = header + 30 + field(header + 26) + field(header + 28) + 5;
    flipped[data] = static_cast<char>(flipped[data] ^ 0x5A);
    std::vector<TTestMember> tooMany;
    // Nine members plus HOSTS make ten, two over the limit of eight.
    for (int i = 0; i < 9; ++i) tooMany.push_back({"m" + std::to_string(i), "x"});
    tooMany.push_back({"HOSTS", "127.0.0.1 x\n"});
    // Declared small, inflating far past the limit: only the bytes produced tell.
    constexpr std::uint32_t kBombSize = 1'000'003;
    // The real member is 1,000,003 bytes, about 15 times the 64 KiB limit, but both declared sizes
    // are rewritten as 100.
    const std::string bomb =
        PatchedSizes(MakeTestArchive(TTestArchive::Zip, {{"HOSTS", std::string(kBombSize, 'a')}}), kBombSize, 100);
    using enum TBackupReadResult;
    struct TCase {
        std::string Name;
        std::string Bytes;
        TBackupReadResult Read;
        bool Restores = false;  // the hosts text is good, whatever else is not
    };
    // Each case gets a single read result. An empty HOSTS member succeeds, and 2 << 20 is 2 MiB of
    // updater information, twice its limit, which is dropped while the hosts text is still
    // restored.
    const TCase cases[] = {
        {"cut in the header", good.substr(0, 20), brrDamaged},
        {"cut in the data", good.substr(0, good.size() / 2), brrDamaged},
        {"cut before the end", good.substr(0, good.size() - 10), brrDamaged},
        {"flipped deflate bytes", flipped, brrDamaged},
        {"member over the limit", MakeTestArchive(TTestArchive::Zip, {{"HOSTS", std::string(100'000, 'a')}}),
         brrOverLimit},
        {"declared small, inflates past the limit", bomb, brrOverLimit},
        {"too many members", MakeTestArchive(TTestArchive::Zip, tooMany), brrDamaged},
        {"parent folder", MakeTestArchive(TTestArchive::Zip, {{"../HOSTS", "127.0.0.1 x\n"}}), brrDamaged},
        {"sub folder", MakeTestArchive(TTestArchive::Zip, {{"dir/HOSTS", "127.0.0.1 x\n"}}), brrDamaged},
        {"symbolic link", MakeTestArchive(TTestArchive::Zip, {{"HOSTS", "/etc/shadow", TTestMember::Symlink}}),
         brrDamaged},
        {"folder", MakeTestArchive(TTestArchive::Zip, {{"HOSTS", "", TTestMember::Folder}}), brrDamaged},
        {"encrypted", MakeTestArchive(TTestArchive::ZipEncrypted, {{"HOSTS", "127.0.0.1 x\n"}}), brrDamaged},
        {"empty", MakeTestArchive(TTestArchive::Zip, {{"HOSTS", ""}}), brrSuccess},
        {"not a zip", "127.0.0.1 x\n", brrDamaged},
        {"updater information over its limit",
         MakeTestArchive(TTestArchive::Zip, {{"HOSTS", "127.0.0.1 x\n"}, {".updater_info.json", std::string(2 << 20, ' ')}}),
         brrSuccess, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case writes the same file name, so the backup folder must hold only that file
        // afterwards.
        const std::string path = F.Backups.Write("hostile.hbz", c.Bytes);
        const auto restore = RestoreBackupFile(path, F.Context, F.Hosts());
        EXPECT_EQ(restore.Read, c.Read) << BackupReadResultText(restore.Read);
        if (c.Restores) {
            ExpectRestored(restore, "127.0.0.1 x\n");
            // Updater information over its limit is left out rather than failing the restore.
            EXPECT_FALSE(restore.UpdaterInfo);
        } else {
            ExpectUnchanged(restore, c.Name);
        }
        // A restore must leave nothing extra behind in the backup folder, whether it succeeds or
        // fails.
        EXPECT_EQ(F.BackupFiles(), std::set<std::string>{"hostile.hbz"}) << c.Name;
        F.Folder.Write("hosts", kOldHosts);
        std::filesystem::remove(F.Backup());
    }
}

}  // namespace
}  // namespace lodestar
