/*
 * Checks how CheckImportFile classes a chosen import file, and the text each result shows, using
 * files written to a temporary folder: plain hosts text, ZIP and 7z archives, a truncated ZIP, a
 * password-protected file, binary and empty content, an empty path and a missing one. A second
 * test calls RunImportSuccessSteps with a recording backup link, a fake DNS flusher and a real
 * hosts file manager. It then checks which follow-up steps each set of options triggers.
 */
#include "import/ImportFileCheck.h"

#include <gtest/gtest.h>

#include "platform/fake/FakeDnsCacheFlusher.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/ArchiveTesting.h"
#include "support/LzefTesting.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

TEST(ImportFileCheck, TheFilePageSaysWhetherAFileCanBeImported) {
    TTempFolder folder;
    const std::string hosts = "0.0.0.0 a.example\n";
    // A 100-byte run of 'x' with one NUL in the middle; the table expects content like this to be
    // classed unsupported.
    std::string binary(100, 'x');
    binary[50] = '\0';
    const std::string whole = MakeTestArchive(TTestArchive::Zip, {{"hosts", hosts}});
    // Keeps everything up to 10 bytes past the start of the first central-directory record, so the
    // member data is whole but the directory is not; the table still expects ifcReady.
    const std::string cut = whole.substr(0, whole.find("PK\x01\x02") + 10);  // a download cut short
    // A ZIP whose only hosts file sits in a folder is unsupported, while HOSTS.txt at top level is
    // ready. The protected file is ready although no password is given to the check.
    const struct {
        const char* Name;
        std::string Bytes;
        TImportFileCheck Expected;
    } cases[] = {
        {"text", hosts, TImportFileCheck::ifcReady},
        {"zip with hosts", MakeTestArchive(TTestArchive::Zip, {{"HOSTS.txt", hosts}}), TImportFileCheck::ifcReady},
        {"7z with hosts", MakeTestArchive(TTestArchive::SevenZip, {{"hosts", hosts}}), TImportFileCheck::ifcReady},
        {"zip cut in its directory", cut, TImportFileCheck::ifcReady},
        {"zip without", MakeTestArchive(TTestArchive::Zip, {{"dir/hosts", hosts}}), TImportFileCheck::ifcUnsupported},
        {"protected", MakeLzef(THashAlgorithm::haSha1, 1, "secret", hosts), TImportFileCheck::ifcReady},
        {"binary", binary, TImportFileCheck::ifcUnsupported},
        {"empty", "", TImportFileCheck::ifcUnsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case goes to its own file named after the case, and the path that Write returns is
        // what gets checked.
        EXPECT_EQ(CheckImportFile(folder.Write(c.Name, c.Bytes)), c.Expected);
    }
    // An empty path gives ifcEmpty, which is distinct from the ifcNotFound of a path that names no
    // file.
    EXPECT_EQ(CheckImportFile(""), TImportFileCheck::ifcEmpty);
    EXPECT_EQ(CheckImportFile(folder.File("missing")), TImportFileCheck::ifcNotFound);
    EXPECT_EQ(ImportFileCheckText(TImportFileCheck::ifcNotFound), "File not found.");
    EXPECT_EQ(ImportFileCheckText(TImportFileCheck::ifcUnsupported), "File format not supported or file not found.");
    EXPECT_EQ(ImportFileCheckText(TImportFileCheck::ifcReady),
              "Click Next to import Hosts from the selected file when ready.");
}

// Records only reset and save calls, in order, as "reset;save;"; export yields nothing and import
// refuses.
class TRecordingLink final : public IBackupUpdaterLink {
  public:
    std::optional<std::string> ExportInstalledSources() override { return std::nullopt; }
    bool ImportSources(const std::string&) override { return false; }
    void ResetInstalledFlags() override { Calls += "reset;"; }
    bool SaveConfiguration() override { return Calls += "save;", true; }
    std::string Calls;
};

TEST(ImportFileCheck, StepsAfterASuccess) {
    // With every option off, the link is reset and then saved, and neither the change delegate nor
    // the flusher is reached. With every option on, the link is left alone, the manager's change
    // delegate runs, and the flusher is called once, the result then holding a value.
    const struct {
        TImportSuccessOptions Options;
        std::string LinkCalls;
        bool Notified;
        bool Flushed;
    } cases[] = {
        {{.Merged = false, .CountOnStart = false, .FlushDns = false}, "reset;save;", false, false},
        {{.Merged = true, .CountOnStart = true, .FlushDns = true}, "", true, true},
    };
    for (const auto& c : cases) {
        TRecordingLink link;
        TFakeDnsCacheFlusher flusher;
        TTempFolder folder;
        THostsFileManager manager(MakeLinuxPlatform(folder.Path().string()));
        bool notified = false;
        // The test object registers itself as the delegate's owner; the lambda only raises the
        // flag.
        manager.RegisterOnHostsFileChangeDelegate({this, "count", [&](IHostsFileManager&) { notified = true; }});
        const auto result = RunImportSuccessSteps(c.Options, &link, &manager, &flusher);
        EXPECT_EQ(link.Calls, c.LinkCalls);
        EXPECT_EQ(notified, c.Notified);
        EXPECT_EQ(result.has_value(), c.Flushed);
        EXPECT_EQ(flusher.Calls().size(), c.Flushed ? 1u : 0u);
    }
}

}  // namespace
}  // namespace lodestar
