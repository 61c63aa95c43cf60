/*
 * Checks TArchiveReader against ZIP, stored ZIP and 7z archives built in the test. An open from a
 * path or from memory fills Members(), and extraction then works by index into that list, under
 * member-count and byte caps, a stop token and a sink that may refuse data. Further tests cover
 * damaged and truncated input, encrypted members, non-regular paths and headers that understate
 * sizes. They then check that WriteZip round-trips through the reader and refuses bad names, and
 * pin the choice FindHostsMember makes.
 */
#include "lib/archive/ArchiveReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <stop_token>

#include "lib/archive/HostsMember.h"
#include "lib/archive/ZipWriter.h"
#include "support/ArchiveTesting.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

// Stored and deflated ZIPs are one format to the reader.
constexpr TArchiveFormat FormatOf(TTestArchive AKind) {
    return AKind == TTestArchive::SevenZip ? TArchiveFormat::af7Zip : TArchiveFormat::afZip;
}

std::string Repeated(std::string_view APiece, std::size_t ATimes) {
    std::string text;
    for (std::size_t i = 0; i < ATimes; ++i) text += APiece;
    return text;
}

class ArchiveKinds : public testing::TestWithParam<TTestArchive> {};

TEST_P(ArchiveKinds, ListsMembersAsStoredAndExtractsRegularOnes) {
    // One of each kind the reader must tell apart: a folder, a symlink, files at top level and
    // nested, an empty file, and one with a fixed time.
    const std::vector<TTestMember> members = {
        {"readme.txt", "read me\n"},
        {"lists", "", TTestMember::Folder},
        {"lists/HOSTS", "127.0.0.1 nested\n"},
        {"link", "/etc/passwd", TTestMember::Symlink},
        {"Hosts", "0.0.0.0 ads.example\n", TTestMember::File, 1'600'000'000},
        {"empty", ""},
    };
    const std::string bytes = MakeTestArchive(GetParam(), members);
    TTempFolder folder;
    TArchiveReader reader;
    ASSERT_EQ(reader.Open(folder.Write("a.bin", bytes), FormatOf(GetParam()), {}), TArchiveResult::arSuccess);

    // libarchive's 7z writer stores members with data first: look each up by name.
    ASSERT_EQ(reader.Members().size(), members.size());
    for (const TTestMember& expected : members) {
        SCOPED_TRACE(expected.Name);
        const auto found = std::find_if(reader.Members().begin(), reader.Members().end(), [&](const auto& AMember) {
            // Folders may be listed with a trailing slash.
            return AMember.Name == expected.Name || AMember.Name == expected.Name + "/";
        });
        ASSERT_NE(found, reader.Members().end());
        const auto index = static_cast<std::size_t>(found - reader.Members().begin());
        EXPECT_EQ(found->Regular, expected.Kind == TTestMember::File);
        EXPECT_FALSE(found->Encrypted);
        std::string data;
        if (found->Regular) {
            EXPECT_EQ(found->Size, static_cast<std::int64_t>(expected.Data.size()));
            EXPECT_EQ(found->ModificationTime, expected.Time);
            EXPECT_EQ(reader.ExtractToString(index, 1 << 20, data), TArchiveResult::arSuccess);
            EXPECT_EQ(data, expected.Data);
        } else {
            // Folders and symlinks are refused as arUnsupported even with a 1 MiB cap.
            EXPECT_EQ(reader.ExtractToString(index, 1 << 20, data), TArchiveResult::arUnsupported);
        }
    }
    // Of the top-level names, only "Hosts" fits the default rule; "lists/HOSTS" is nested and is
    // passed over.
    const auto hosts = FindHostsMember(reader.Members());
    ASSERT_TRUE(hosts);
    EXPECT_EQ(reader.Members()[*hosts].Name, "Hosts");
}

TEST_P(ArchiveKinds, LimitsCountMembersAndProducedBytes) {
    // 28 bytes times 40,000 is 1,120,000 bytes.
    const std::string big = Repeated("0.0.0.0 tracker.example.com\n", 40'000);  // about 1.1 MB
    const std::string bytes = MakeTestArchive(GetParam(), {{"big", big}, {"hosts", "127.0.0.1 a\n"}});
    TArchiveReader reader;

    // Two members against a cap of one: the open fails and leaves no member list behind.
    ASSERT_EQ(reader.OpenMemory(bytes, FormatOf(GetParam()), {.MaxMembers = 1}), TArchiveResult::arOverLimit);
    EXPECT_TRUE(reader.Members().empty());

    // The same reader is reopened; each open replaces what the previous one listed.
    ASSERT_EQ(reader.OpenMemory(bytes, FormatOf(GetParam()), {}), TArchiveResult::arSuccess);
    std::string data;
    // The cap is inclusive: one byte short fails with data left empty, while the exact size
    // passes.
    EXPECT_EQ(reader.ExtractToString(0, big.size() - 1, data), TArchiveResult::arOverLimit);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(reader.ExtractToString(0, big.size(), data), TArchiveResult::arSuccess);
    // EXPECT_TRUE keeps a failure from printing both 1.1 MB strings.
    EXPECT_TRUE(data == big);

    // Everything a pass inflates counts, skipped members included: a solid 7z block must be
    // decompressed to reach the small member behind the big one. A ZIP is read through its
    // central directory and inflates only the member it extracts.
    const TArchiveLimits small{.MaxSize = 1 << 20};
    const TArchiveResult listed = reader.OpenMemory(bytes, FormatOf(GetParam()), small);
    if (GetParam() == TTestArchive::SevenZip) {
        EXPECT_EQ(listed, TArchiveResult::arOverLimit);
    } else {
        ASSERT_EQ(listed, TArchiveResult::arSuccess);
        EXPECT_EQ(reader.ExtractToString(1, 100, data), TArchiveResult::arSuccess);
        EXPECT_EQ(data, "127.0.0.1 a\n");
    }
}

TEST_P(ArchiveKinds, DamagedOrForeignBytesNeverExtract) {
    // 26 bytes times 2,000 is 52,000 bytes, enough for each cut below to land in a different part
    // of the archive.
    const std::string text = Repeated("0.0.0.0 some-host.example\n", 2'000);
    const std::string bytes = MakeTestArchive(GetParam(), {{"HOSTS", text}, {"after", "tail"}});
    // Cut at several places: inside the signature, the data, the directory, the last byte.
    for (const std::size_t size : {std::size_t{0}, std::size_t{3}, std::size_t{40}, bytes.size() / 2,
                                   bytes.size() - 30, bytes.size() - 1}) {
        SCOPED_TRACE(size);
        TArchiveReader reader;
        const std::string cut = bytes.substr(0, size);
        // A cut that still opens must fail when its first member is extracted; a cut that does not
        // open has nothing more to check.
        if (reader.OpenMemory(cut, FormatOf(GetParam()), {}) != TArchiveResult::arSuccess) continue;
        std::string data;
        EXPECT_NE(reader.ExtractToString(0, 1 << 20, data), TArchiveResult::arSuccess);
    }
    // Inflated bytes that change are caught by the checksum.
    std::string flipped = bytes;
    flipped[flipped.size() / 3] = static_cast<char>(flipped[flipped.size() / 3] ^ 0x55);
    TArchiveReader reader;
    std::string data;
    if (reader.OpenMemory(flipped, FormatOf(GetParam()), {}) == TArchiveResult::arSuccess) {
        EXPECT_NE(reader.ExtractToString(0, 1 << 20, data), TArchiveResult::arSuccess);
    }
    // Plain text offered as an archive is arDamaged, not arUnsupported.
    EXPECT_EQ(reader.OpenMemory(text, FormatOf(GetParam()), {}), TArchiveResult::arDamaged);
}

TEST_P(ArchiveKinds, StopsWhenCanceled) {
    const std::string bytes = MakeTestArchive(GetParam(), {{"hosts", "127.0.0.1 a\n"}});
    std::stop_source stop;
    TArchiveReader reader;
    ASSERT_EQ(reader.OpenMemory(bytes, FormatOf(GetParam()), {}), TArchiveResult::arSuccess);
    // The stop is requested after a normal open: extraction then returns arCanceled, and so does a
    // fresh open given the stopped token.
    stop.request_stop();
    std::string data;
    EXPECT_EQ(reader.ExtractToString(0, 100, data, stop.get_token()), TArchiveResult::arCanceled);
    EXPECT_EQ(reader.OpenMemory(bytes, FormatOf(GetParam()), {}, stop.get_token()), TArchiveResult::arCanceled);
}

INSTANTIATE_TEST_SUITE_P(Archives, ArchiveKinds,
                         testing::Values(TTestArchive::Zip, TTestArchive::ZipStored, TTestArchive::SevenZip));

TEST(ArchiveReader, EncryptedMembersAreListedButNotExtracted) {
    // Encrypted members are listed with the flag set, and extracting one gives arUnsupported.
    const std::string bytes = MakeTestArchive(TTestArchive::ZipEncrypted, {{"HOSTS", "127.0.0.1 secret\n"}});
    TArchiveReader reader;
    ASSERT_EQ(reader.OpenMemory(bytes, TArchiveFormat::afZip, {}), TArchiveResult::arSuccess);
    ASSERT_EQ(reader.Members().size(), 1u);
    EXPECT_TRUE(reader.Members()[0].Encrypted);
    std::string data;
    EXPECT_EQ(reader.ExtractToString(0, 100, data), TArchiveResult::arUnsupported);
}

TEST(ArchiveReader, OpensOnlyRegularFiles) {
    TTempFolder folder;
    const std::string fifo = folder.File("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TArchiveReader reader;
    // A FIFO, a folder and a missing path all give arCannotOpen.
    for (const std::string& path : {fifo, folder.Path().string(), folder.File("missing")}) {
        EXPECT_EQ(reader.Open(path, TArchiveFormat::afZip, {}), TArchiveResult::arCannotOpen) << path;
    }
}

TEST(ArchiveReader, SinkRefusalStopsTheExtraction) {
    const std::string bytes = MakeTestArchive(TTestArchive::Zip, {{"hosts", "127.0.0.1 a\n"}});
    TArchiveReader reader;
    ASSERT_EQ(reader.OpenMemory(bytes, TArchiveFormat::afZip, {}), TArchiveResult::arSuccess);
    // A sink that returns false ends the extraction with arSinkFailed.
    EXPECT_EQ(reader.Extract(0, 100, [](std::string_view) { return false; }), TArchiveResult::arSinkFailed);
}

TEST(ArchiveReader, AMemberThatUnderstatesItsSizeIsHeldToTheLimit) {
    // Both headers claim 100 bytes for 4 MiB of zeros: what inflates is counted, not what is claimed.
    std::string bytes = MakeTestArchive(TTestArchive::Zip, {{"hosts", std::string(4 << 20, '0')}});
    const std::size_t directory = bytes.rfind("PK\x01\x02");
    ASSERT_NE(directory, std::string::npos);
    // Offset 22 of the leading local header and offset 24 of the central-directory record hold the
    // uncompressed size; both are overwritten with 100 in little-endian order.
    for (const std::size_t at : {std::size_t{22}, directory + 24}) bytes.replace(at, 4, std::string("\x64\0\0\0", 4));
    TArchiveReader reader;
    ASSERT_EQ(reader.OpenMemory(bytes, TArchiveFormat::afZip, {.MaxSize = 1 << 20}), TArchiveResult::arSuccess);
    // The listed size is the value the header claims.
    ASSERT_EQ(reader.Members().at(0).Size, 100);
    std::size_t handed = 0;
    EXPECT_EQ(reader.Extract(0, 1 << 20, [&](std::string_view APiece) {
        handed += APiece.size();
        return true;
    }), TArchiveResult::arOverLimit);
    // The sink never receives more than the 1 MiB limit before arOverLimit.
    EXPECT_LE(handed, std::size_t{1} << 20);
}

TEST(ZipWriter, WritesMembersInOrderWithSizesAndTimes) {
    const std::string hosts = Repeated("127.0.0.1 localhost\r\n", 1'000);
    const TZipMember members[] = {{".hosts_info.json", "{}", 1'700'000'000}, {"HOSTS", hosts, 1'700'000'001},
                                  {".updater_info.json", "", 1'700'000'002}};
    // Three members with distinct times, one of them empty. 1,000 lines of 21 bytes make 21,000
    // bytes of HOSTS, so the deflated ZIP must come in under 2,100 bytes.
    const auto zip = WriteZip(members);
    ASSERT_TRUE(zip);
    EXPECT_LT(zip->size(), hosts.size() / 10);  // deflated
    TArchiveReader reader;
    ASSERT_EQ(reader.OpenMemory(*zip, TArchiveFormat::afZip, {}), TArchiveResult::arSuccess);
    ASSERT_EQ(reader.Members().size(), 3u);
    // Members come back in the order written, with size and time preserved.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.Members()[i].Name, members[i].Name);
        EXPECT_EQ(reader.Members()[i].Size, static_cast<std::int64_t>(members[i].Data.size()));
        EXPECT_EQ(reader.Members()[i].ModificationTime, members[i].ModificationTime);
        std::string data;
        EXPECT_EQ(reader.ExtractToString(i, 1 << 20, data), TArchiveResult::arSuccess);
        EXPECT_TRUE(data == members[i].Data) << i;
    }
    // An empty name, a path with a slash, ".." and a backslash are each refused and yield no ZIP.
    for (const std::string_view bad : {"", "dir/HOSTS", "..", "a\\b"}) {
        const TZipMember one[] = {{bad, "x"}};
        EXPECT_FALSE(WriteZip(one)) << bad;
    }
}

TEST(HostsMember, ChoosesByTheMemberRule) {
    // Builds a member with only a name and the regular flag set.
    const auto member = [](std::string AName, bool ARegular = true) {
        TArchiveMember result;
        result.Name = std::move(AName);
        result.Regular = ARegular;
        return result;
    };
    struct TCase {
        std::vector<TArchiveMember> Members;
        std::string_view Name;
        std::optional<std::size_t> Expected;
    };
    // An empty Name means the default rule. From the table, "hosts" is taken over "hosts.txt",
    // names match without regard to case, and a non-regular member is skipped. Nested paths, ".."
    // prefixes and a trailing space never match. With Name "lists.txt", "lists.TXT" at index 1
    // wins and "hosts" is ignored.
    const TCase cases[] = {
        {{member("hosts.txt"), member("hosts")}, {}, 1},
        {{member("readme.txt"), member("HOSTS.TXT")}, {}, 1},
        {{member("hosts.txt"), member("a/hosts.txt"), member("Hosts.Txt"), member("x")}, {}, 2},
        {{member("HOSTS"), member("hosts")}, {}, 0},
        {{member("hosts", false), member("hosts.txt")}, {}, 1},
        {{member("dir/hosts"), member("../hosts"), member("hosts "), member("hosts.txt", false)}, {}, std::nullopt},
        {{member("hosts"), member("lists.TXT"), member("LISTS.txt")}, "lists.txt", 1},
        {{member("hosts")}, "other", std::nullopt},
        {{}, {}, std::nullopt},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(FindHostsMember(c.Members, c.Name), c.Expected) << c.Members.size() << " " << c.Name;
    }
}

}  // namespace
}  // namespace lodestar
