/*
 * Checks how THostsFileWriter turns a loaded THostsItemList into bytes and how it saves them over
 * a hosts file. The stream tests pin the exact bytes for each encoding. The file tests cover the
 * backup, the carried mode, owner, extended attributes and protection, symbolic links, and a fault
 * injected at each step. Every test builds a THostsFolder, whose platform routes file steps
 * through TFaultyFileSystem, so a fault can be planted on one path before SaveToFile runs. After
 * each save the folder's file names are checked, to show that no temporary file was left behind.
 */
#include "core/HostsFileWriter.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/HostsFileReader.h"
#include "core/HostsFileTesting.h"
#include "support/HostsListTesting.h"

namespace lodestar {
namespace {

using hoststest::THostsFolder;
using Texts = std::vector<std::string>;
using enum TFileEncoding;
using namespace std::string_literals;

// Setup writes kOldText as hosts and kPreviousBackup as hosts.bak, and loads kNewText into the
// list. A test then tells which text ended up in which file by comparing the bytes against these
// three.
const std::string kOldText = "127.0.0.1 localhost\n0.0.0.0 old.example\n";
const std::string kNewText = "127.0.0.1 localhost\n0.0.0.0 new.example\n";
const std::string kPreviousBackup = "# an earlier backup\n";

void LoadLines(THostsItemList& list, const Texts& lines) {
    THostsFileDefaultReader(&list).LoadFromStrings(lines);
}

// A false result from SaveToStream fails the test but still returns whatever bytes were written,
// so the callers compare raw output exactly.
std::string StreamBytes(const TPlatform& platform, const Texts& lines, TFileEncoding encoding) {
    THostsItemList list;
    LoadLines(list, lines);
    std::ostringstream out;
    EXPECT_TRUE(THostsFileWriter(platform, &list).SaveToStream(out, encoding));
    return out.str();
}

TEST(HostsFileWriter, StringsAndStreamBytesInEachEncoding) {
    THostsFolder folder;
    const TPlatform& platform = folder.Platform;
    const std::string cafe = "# caf\xC3\xA9";
    // An empty list still gets the three-byte mark under feUtf8 but no bytes at all under
    // feUtf8NoMark. Every written line, the last included, ends in one LF.
    EXPECT_EQ(StreamBytes(platform, {}, feUtf8), "\xEF\xBB\xBF");
    EXPECT_EQ(StreamBytes(platform, {}, feUtf8NoMark), "");
    EXPECT_EQ(StreamBytes(platform, {"0.0.0.0   a", "", "#c"}, feUtf8NoMark), "0.0.0.0 a\n\n#c\n");
    // The s suffix keeps the zero bytes of UTF-16 inside the expected std::string; without it the
    // literal would stop at the first zero.
    EXPECT_EQ(StreamBytes(platform, {"#a"}, feUtf16LE), "\xFF\xFE#\0a\0\n\0"s);
    EXPECT_EQ(StreamBytes(platform, {"#a"}, feUtf16BE), "\xFE\xFF\0#\0a\0\n"s);
    // The two-byte UTF-8 é becomes '?' in ASCII and the single byte E9 in Latin-1.
    EXPECT_EQ(StreamBytes(platform, {cafe}, feAscii), "# caf?\n");
    EXPECT_EQ(StreamBytes(platform, {cafe}, feLatin1), "# caf\xE9\n");
    // A character that Latin-1 cannot hold makes the file UTF-8 instead of a '?'.
    EXPECT_EQ(StreamBytes(platform, {cafe + " \xE2\x82\xAC"}, feLatin1), cafe + " \xE2\x82\xAC\n");

    THostsItemList list;
    LoadLines(list, {"0.0.0.0 a", "#b"});
    Texts strings{"kept"};
    THostsFileWriter writer(platform);
    // With no target list, SaveToStrings fails and leaves the vector alone. Once a target is set,
    // the lines are appended after "kept" rather than replacing it.
    EXPECT_FALSE(writer.SaveToStrings(strings));
    EXPECT_TRUE(writer.SetTarget(&list).SaveToStrings(strings));
    EXPECT_EQ(strings, (Texts{"kept", "0.0.0.0 a", "#b"}));
}

class HostsFileSave : public testing::Test {
  protected:
    void SetUp() override {
        folder.Folder.Write("hosts", kOldText);
        folder.Folder.Write("hosts.bak", kPreviousBackup);
        THostsFileDefaultReader(&list).LoadFromString(kNewText);
    }

    // Saving as feUtf8NoMark makes the file bytes equal kNewText exactly. The writer is local, so
    // its last error is captured before it goes out of scope.
    THostsFileWriterResult Save(bool backup = true) {
        THostsFileWriter writer(folder.Platform, &list);
        writer.SetCreateBackup(backup);
        auto result = writer.SaveToFile(folder.Hosts(), feUtf8NoMark);
        lastError = writer.GetLastError();
        return result;
    }

    // The Read result is treated as false on success, so the expectation is that it returns false.
    TFileAttributes Attributes(const std::string& path) {
        TFileAttributes attributes;
        EXPECT_FALSE(folder.Platform.FileAttributes->Read(path, attributes));
        return attributes;
    }

    THostsFolder folder;
    THostsItemList list;
    std::error_code lastError;
};

// The second save shows that the backup always takes the text replaced by that save, here the
// first save's kNewText. The old backup is not kept, and no second backup appears.
TEST_F(HostsFileSave, KeepsThePreviousFileAsBackupOnlyOnce) {
    EXPECT_EQ(Save(), hfwrSuccess);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kNewText);
    EXPECT_EQ(ReadFileBytes(folder.Backup()), kOldText);
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts", "hosts.bak"}));

    list.ClearAll();
    THostsFileDefaultReader(&list).LoadFromString("#third\n");
    EXPECT_EQ(Save(), hfwrSuccess);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), "#third\n");
    EXPECT_EQ(ReadFileBytes(folder.Backup()), kNewText);
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts", "hosts.bak"}));
}

TEST_F(HostsFileSave, WithoutBackupTheBackupIsUntouched) {
    EXPECT_EQ(Save(false), hfwrSuccess);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kNewText);
    EXPECT_EQ(ReadFileBytes(folder.Backup()), kPreviousBackup);
}

// With no earlier hosts file there is nothing to back up, so hosts.bak keeps its earlier text and
// the new file gets mode 0644.
TEST_F(HostsFileSave, NewFileIsReadableByAll) {
    std::filesystem::remove(folder.Hosts());
    EXPECT_EQ(Save(), hfwrSuccess);
    EXPECT_EQ(Attributes(folder.Hosts()).Mode, 0644u);
    EXPECT_EQ(ReadFileBytes(folder.Backup()), kPreviousBackup);
}

TEST_F(HostsFileSave, CarriesModeOwnerExtendedAttributesAndProtection) {
    // Mode 0640 differs from the 0644 a new file gets, so 0640 after the save proves the mode was
    // carried over.
    ASSERT_EQ(chmod(folder.Hosts().c_str(), 0640), 0);
    // Only root can give the file another owner, so the owner check runs only there.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(folder.Hosts().c_str(), 1234, 5678), 0);
    }
    ASSERT_EQ(setxattr(folder.Hosts().c_str(), "user.note", "kept", 4, 0), 0);
    // Marks the hosts file protected in the fake file system, which is checked below as
    // saved.Immutable.
    folder.FileSystem->Protect(folder.Hosts(), true, false);

    EXPECT_EQ(Save(), hfwrSuccess);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kNewText);
    const TFileAttributes saved = Attributes(folder.Hosts());
    EXPECT_EQ(saved.Mode, 0640u);
    if (root) {
        EXPECT_EQ(std::make_pair(saved.Owner, saved.Group), std::make_pair(1234u, 5678u));
    }
    EXPECT_TRUE(saved.Immutable);
    ASSERT_EQ(saved.ExtendedAttributes.size(), 1u);
    EXPECT_EQ(saved.ExtendedAttributes[0].Value, "kept");
    // The backup is the old file without its protection, so that it can be replaced later.
    const TFileAttributes backup = Attributes(folder.Backup());
    EXPECT_EQ(ReadFileBytes(folder.Backup()), kOldText);
    EXPECT_FALSE(backup.IsProtected());
    EXPECT_EQ(backup.Mode, 0640u);
}

// A directory at hosts.bak stops the backup, yet hosts still takes the new text. The result is
// hfwrBackupNotKept with an error, and the directory is left in place.
TEST_F(HostsFileSave, ABackupThatCannotBeKeptIsReported) {
    std::filesystem::remove(folder.Backup());
    std::filesystem::create_directory(folder.Backup());  // a folder in the way
    EXPECT_EQ(Save(), hfwrBackupNotKept);
    EXPECT_TRUE(lastError);
    EXPECT_EQ(ReadFileBytes(folder.Hosts()), kNewText);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Backup()));
    EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts", "hosts.bak"}));
}

// Some systems keep the hosts file elsewhere and link to it: the file it leads to takes the new
// text in its own folder, the link stays, and the backup beside the link is the old text.
TEST_F(HostsFileSave, ThroughASymbolicLinkTheLinkStays) {
    // The link target lives in another temporary folder, so that folder's entry count can show
    // where the writer made its temporary file.
    TTempFolder elsewhere;
    const std::string target = elsewhere.Write("managed", kOldText);
    std::filesystem::remove(folder.Hosts());
    std::filesystem::create_symlink(target, folder.Hosts());

    // Saving twice shows that the second save still goes through the link after the first save has
    // replaced the target, and that the backup follows along.
    for (const std::string& text : {kNewText, std::string("#third\n")}) {
        const std::string before = ReadFileBytes(target);
        list.ClearAll();
        THostsFileDefaultReader(&list).LoadFromString(text);
        EXPECT_EQ(Save(), hfwrSuccess);
        EXPECT_TRUE(std::filesystem::is_symlink(folder.Hosts()));
        EXPECT_EQ(ReadFileBytes(target), text);
        EXPECT_FALSE(std::filesystem::is_symlink(folder.Backup()));
        EXPECT_EQ(ReadFileBytes(folder.Backup()), before);
        EXPECT_EQ(folder.Files(), (std::set<std::string>{"hosts", "hosts.bak"}));
        // Exactly one entry in the target's folder means the temporary file was made beside the
        // target and none was left there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.Path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST_F(HostsFileSave, ALinkThatLeadsToNoFileFailsAndChangesNothing) {
    std::filesystem::create_directory(folder.Folder.File("folder"));
    // The three dead ends are a missing file, a directory, and a link that points at itself. Each
    // must leave the link, the backup and the folder as they were.
    for (const std::string& target : {folder.Folder.File("missing"), folder.Folder.File("folder"), folder.Hosts()}) {
        SCOPED_TRACE(target);
        std::filesystem::remove(folder.Hosts());
        std::filesystem::create_symlink(target, folder.Hosts());
        EXPECT_EQ(Save(), hfwrLinkNotFollowed);
        EXPECT_TRUE(lastError);
        EXPECT_EQ(std::filesystem::read_symlink(folder.Hosts()), target);
        EXPECT_EQ(ReadFileBytes(folder.Backup()), kPreviousBackup);
        EXPECT_EQ(folder.Files(), (std::set<std::string>{"folder", "hosts", "hosts.bak"}));
    }
}

// Path is relative to the hosts folder; an empty Path plants a fault not bound to a path. NewBytes
// says whether hosts should hold kNewText afterwards. Backup is the expected content of hosts.bak.
struct TFaultCase {
    const char* Name;
    TFileFault Fault;
    const char* Path;  // in the hosts folder
    bool Protected;
    THostsFileWriterResult Result;
    bool NewBytes;
    std::string Backup;
};

// Whatever step fails, the hosts file holds exactly its old or its new bytes, and no temporary
// file is left behind.
TEST_F(HostsFileSave, FaultAtEachStep) {
    // Faults up to and including the rename of the temporary file leave hosts with its old bytes
    // and hosts.bak untouched. A failure in keeping the backup still leaves the new bytes in
    // hosts. Folder sync and protection faults after that still report success, with hosts.bak
    // holding kOldText.
    const TFaultCase cases[] = {
        {"folder refuses new files", TFileFault::ffCreate, "hosts.tmp", false, hfwrTempFileCreationFailed,
         false, kPreviousBackup},
        {"disk full", TFileFault::ffShortWrite, "hosts.tmp", false, hfwrTempFileCreationFailed, false,
         kPreviousBackup},
        {"flush fails", TFileFault::ffSync, "hosts.tmp", false, hfwrTempFileCreationFailed, false,
         kPreviousBackup},
        {"attributes not carried", TFileFault::ffApplyAttributes, "hosts.tmp", false,
         hfwrTempFileCreationFailed, false, kPreviousBackup},
        // A protected file gets no second name, so its backup is a copy.
        {"backup copy not created", TFileFault::ffCreate, "hosts.old", true, hfwrRenameOldFileFailed, false,
         kPreviousBackup},
        {"backup copy cut short", TFileFault::ffShortWrite, "hosts.old", true, hfwrRenameOldFileFailed, false,
         kPreviousBackup},
        {"protection not cleared", TFileFault::ffClearProtection, "hosts", true, hfwrRenameTempFileFailed,
         false, kPreviousBackup},
        {"replacing fails", TFileFault::ffRename, "hosts.tmp", false, hfwrRenameTempFileFailed, false,
         kPreviousBackup},
        {"replacing a protected file fails", TFileFault::ffRename, "hosts.tmp", true,
         hfwrRenameTempFileFailed, false, kPreviousBackup},
        {"backup not kept", TFileFault::ffRename, "hosts.old", false, hfwrBackupNotKept, true, kPreviousBackup},
        {"folder not synced", TFileFault::ffSyncFolder, "", false, hfwrSuccess, true, kOldText},
        {"protection not set again", TFileFault::ffApplyAttributes, "hosts", true, hfwrSuccess, true,
         kOldText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THostsFolder faulty;
        faulty.Folder.Write("hosts", kOldText);
        faulty.Folder.Write("hosts.bak", kPreviousBackup);
        if (c.Protected) faulty.FileSystem->Protect(faulty.Hosts(), true, false);
        // *c.Path is the first character, so an empty name injects an empty path.
        faulty.FileSystem->Inject({.Fault = c.Fault, .Path = *c.Path ? faulty.Folder.File(c.Path) : ""});

        THostsFileWriter writer(faulty.Platform, &list);
        EXPECT_EQ(writer.SaveToFile(faulty.Hosts(), feUtf8NoMark), c.Result);
        // Every case expects an error to be recorded, including the two that report hfwrSuccess.
        EXPECT_TRUE(writer.GetLastError()) << "the failed step's error is reported";
        EXPECT_EQ(ReadFileBytes(faulty.Hosts()), c.NewBytes ? kNewText : kOldText);
        EXPECT_EQ(ReadFileBytes(faulty.Backup()), c.Backup);
        EXPECT_EQ(faulty.Files(), (std::set<std::string>{"hosts", "hosts.bak"}));
        TFileAttributes attributes;
        ASSERT_FALSE(faulty.Platform.FileAttributes->Read(faulty.Hosts(), attributes));
        // In every case, hosts keeps the protection state it had before the save.
        EXPECT_EQ(attributes.Immutable, c.Protected);
    }
}

// A fault on making a second name for hosts forces the backup to be made by copying. The save
// still succeeds with no file left behind.
TEST_F(HostsFileSave, BackupIsACopyWhereNoSecondNameCanBeMade) {
    THostsFolder faulty;
    faulty.Folder.Write("hosts", kOldText);
    faulty.FileSystem->Inject({.Fault = TFileFault::ffLink, .Path = faulty.Hosts()});
    THostsFileWriter writer(faulty.Platform, &list);
    EXPECT_EQ(writer.SaveToFile(faulty.Hosts(), feUtf8NoMark), hfwrSuccess);
    EXPECT_EQ(ReadFileBytes(faulty.Hosts()), kNewText);
    EXPECT_EQ(ReadFileBytes(faulty.Backup()), kOldText);
    EXPECT_EQ(faulty.Files(), (std::set<std::string>{"hosts", "hosts.bak"}));
}

// With nothing holding the file, no process is listed. While the ifstream keeps it open, the first
// process listed is this test process.
TEST_F(HostsFileSave, ListsTheProcessesHoldingTheFile) {
    TFileInUseProcessListArray processes;
    EXPECT_FALSE(GetFileInUseProcessList(folder.Platform, folder.Hosts(), processes));
    std::ifstream held(folder.Hosts());
    ASSERT_TRUE(GetFileInUseProcessList(folder.Platform, folder.Hosts(), processes));
    EXPECT_EQ(processes[0].ID, static_cast<std::uint32_t>(getpid()));
}

std::vector<std::filesystem::path> HostsLists() {
    std::vector<std::filesystem::path> lists;
    // Only files ending in .hosts count. The ASSERT_GE in the round-trip test fails if fewer than
    // five are found.
    for (const auto& entry : std::filesystem::directory_iterator(LODESTAR_TESTDATA_DIR "/hostslists")) {
        if (entry.path().extension() == ".hosts") lists.push_back(entry.path());
    }
    return lists;
}

// Text lines as a file holds them, LF-separated.
Texts SplitAtLineFeeds(const std::string& text) {
    // getline drops each LF and makes no empty last line for a trailing LF, so "a\n" and "a" split
    // alike. That is why the round-trip test also checks ends_with.
    Texts lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(HostsFileRoundTrip, RealListsReadBackTheSameAndUnchangedListsByteForByte) {
    const auto lists = HostsLists();
    ASSERT_GE(lists.size(), 5u);
    int byteForByte = 0;
    for (const auto& path : lists) {
        SCOPED_TRACE(path.filename().string());
        THostsFolder folder;
        const std::string original = ReadFileBytes(path.string());
        folder.Folder.Write("hosts", original);

        THostsItemList list;
        THostsFileDefaultReader reader(&list);
        ASSERT_TRUE(reader.LoadFromFile(folder.Hosts()));
        // The encoding the reader detected is passed back to the writer, so the written file must
        // be detected the same way on the second read.
        ASSERT_TRUE(reader.GetEncoding());
        THostsFileWriter writer(folder.Platform, &list);
        ASSERT_EQ(writer.SaveToFile(folder.Hosts(), *reader.GetEncoding()), hfwrSuccess);
        const std::string written = ReadFileBytes(folder.Hosts());
        EXPECT_EQ(ReadFileBytes(folder.Backup()), original);

        THostsItemList again;
        THostsFileDefaultReader rereader(&again);
        ASSERT_TRUE(rereader.LoadFromFile(folder.Hosts()));
        EXPECT_EQ(rereader.GetEncoding(), reader.GetEncoding());
        EXPECT_EQ(Lines(again), Lines(list));
        // A list whose every line is already in the written form comes back unchanged.
        if (SplitAtLineFeeds(original) == Lines(list) && original.ends_with('\n')) {
            // The written bytes are compared with the original only when every line is already in
            // the written form and the original ends in LF.
            EXPECT_EQ(written, original);
            ++byteForByte;
        }
    }
    // At least one list must qualify, or the byte-for-byte check would never have run.
    EXPECT_GE(byteForByte, 1);
}

// A list in fix mode writes a broken line as it stands, so a first line may begin with bytes that
// spell a byte order mark: U+FEFF, or the characters thorn and y with diaeresis of a file kept
// byte for byte (FE FF). The written file must not read back as one whose mark they are (as
// UTF-16, or with a first line that lost its U+FEFF).
TEST(HostsFileWriter, FirstLineNeverReadsAsAMark) {
    THostsFolder folder;
    const struct {
        std::string first;
        TFileEncoding encoding;
    } cases[] = {
        {"\xEF\xBB\xBF# begins with U+FEFF", feUtf8NoMark},
        {"\xEF\xBB\xBF# begins with U+FEFF", feUtf8},
        {"\xEF\xBB\xBF# begins with U+FEFF", feUtf16LE},
        // What follows the two bytes is, by length, well-formed UTF-16 too.
        {"\xC3\xBE\xC3\xBF# thorn", feLatin1},
        {"\xC3\xBF\xC3\xBE# thorn", feLatin1},
    };
    for (const auto& c : cases) {
        // hlmFix keeps the broken first line as it stands, and the ASSERT confirms its leading
        // bytes survived the load.
        THostsItemList list(hlmFix);
        LoadLines(list, {c.first, "0.0.0.0 a.example"});
        ASSERT_EQ(Lines(list).front(), c.first);
        std::ostringstream out;
        ASSERT_TRUE(THostsFileWriter(folder.Platform, &list).SaveToStream(out, c.encoding));
        THostsItemList again(hlmFix);
        std::istringstream in(out.str());
        ASSERT_TRUE(THostsFileDefaultReader(&again).LoadFromStream(in)) << c.first;
        // The lines read back must match, the leading bytes included; a first line taken as a mark
        // would lose them or change the encoding.
        EXPECT_EQ(Lines(again), Lines(list)) << c.first;
    }
}

// A Latin-1 file is written back byte for byte only while it reads back as the same characters:
// once its last byte that is not UTF-8 is gone (a NEL between two names becomes a space), the
// bytes of "Ã¿" pair up as the UTF-8 of "ÿ" and would name another host.
TEST(HostsFileWriter, LatinOneReadsBackAsTheSameCharacters) {
    THostsFolder folder;
    // The name is written in UTF-8 here: C3 83 C2 BF.
    const std::string mojibake = "0.0.0.0 lol\xC3\x83\xC2\xBF.example";  // "lolÃ¿.example"
    const struct {
        Texts lines;
        std::string bytes;
    } cases[] = {
        {{mojibake}, mojibake + "\n"},
        // A lone E9 keeps the file Latin-1, the other characters with it.
        {{"# caf\xC3\xA9", mojibake}, "# caf\xE9\n0.0.0.0 lol\xC3\xBF.example\n"},
    };
    // In the first case every line is valid UTF-8, so the Latin-1 request writes it unchanged. In
    // the second, the é that needs E9 keeps the file Latin-1, so Ã and ¿ become the single bytes
    // C3 and BF.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        THostsItemList list;
        LoadLines(list, c.lines);
        std::ostringstream out;
        ASSERT_TRUE(THostsFileWriter(folder.Platform, &list).SaveToStream(out, feLatin1));
        EXPECT_EQ(out.str(), c.bytes);
        THostsItemList again;
        std::istringstream in(out.str());
        ASSERT_TRUE(THostsFileDefaultReader(&again).LoadFromStream(in));
        EXPECT_EQ(Lines(again), Lines(list));
    }
}

}  // namespace
}  // namespace lodestar
