// A file picked for import, and the hosts file it lands in, both from outside: the whole import
// runs (preparation of text, archive, protected or enciphered file, both readings, processing,
// the safe write). It ends with exactly one of success and an error; an error leaves the hosts
// file byte for byte as it was; a success writes UTF-8 without a mark that reads back, names
// localhost, and, when merging, keeps every name of the current file. The private folder is
// always gone.
//
// Input: a byte of options, the current hosts file up to the first FF byte, then the picked file
// (all the rest, FF bytes included, so that archives pass whole).

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "core/HostsFileReader.h"
#include "import/HostsFileImporter.h"
#include "lib/base/TextUtils.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/DataFoldersTesting.h"

namespace {

using namespace lodestar;

struct TFixture {
    TFixture() {
        const auto& root = fuzz::ScratchFolder();
        for (const char* folder : {"hosts", "shared", "user", "tmp", "system/proc/net"})
            std::filesystem::create_directories(root / folder);
        fuzz::ScratchFile("system/proc/net/if_inet6", "00000000000000000000000000000001 01 80 10 80 lo\n");
        ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
        TPlatform platform = MakeLinuxPlatform((root / "hosts").string());
        platform.DnsCacheFlusher = nullptr;
        platform.HostsPolicy = MakeLinuxHostsPolicy((root / "system").string(), "fuzzbox");
        TDataFolders folders = DataFoldersBelow(root);
        Factory = std::make_unique<TLodestarFactory>(std::move(platform), std::move(folders), "00000000");
        Hosts = (root / "hosts/hosts").string();
        Temporary = root / "tmp";
    }

    std::unique_ptr<TLodestarFactory> Factory;
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
    std::string Hosts;
    std::filesystem::path Temporary;
};

// The host names of every entry, active or not, as the plain reader sees the text.
std::set<std::string> Names(const std::string& AFile, bool& ARead) {
    THostsItemList list;
    THostsFileDefaultReader reader(&list);
    ARead = reader.LoadFromFile(AFile);
    std::set<std::string> names;
    for (const THostsLine* line : list) {
        if (!line->IsEntry()) continue;
        for (const THostName* name : line->HostNames()) names.emplace(name->GetHost());
    }
    return names;
}

bool NamesLocalhost(const std::string& AFile) {
    THostsItemList list;
    THostsFileDefaultReader reader(&list);
    return reader.LoadFromFile(AFile) && list.ContainsLocalhost().ContainsIPv4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TFixture fixture;
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    const std::string_view rest = fuzz::AsText(data + 1, size - 1);
    const std::size_t separator = rest.find(fuzz::kPartSeparator);
    const std::string_view current = rest.substr(0, separator);
    const std::string_view picked = separator == std::string_view::npos ? std::string_view() : rest.substr(separator + 1);

    std::error_code ignored;
    std::filesystem::remove(fixture.Hosts + ".bak", ignored);
    std::filesystem::remove(fixture.Hosts, ignored);
    if (!current.empty()) fuzz::ScratchFile("hosts/hosts", current);
    const std::string file = fuzz::ScratchFile("picked", picked);

    TGlobalSettings settings("");
    settings.SetImportComments(options & 8);
    settings.SetImportPossibleHijacks(options & 16);
    settings.SetDisableImportedHijacks(options & 32);
    settings.SetReplaceIPOnImport(options & 64);
    settings.SetMaxListSize(1 << 16);
    fixture.Factory->CreateGlobalSettingsFileStorage()->Save(settings);

    bool currentRead = false;
    const bool merge = options & 1;
    // The manager writes the stock file where there is none: what it finds is the current file.
    const std::set<std::string> before = [&] {
        THostsFileManager manager(fixture.Factory->Platform());
        return Names(fixture.Hosts, currentRead);
    }();
    const std::string hostsBefore = fuzz::ReadScratchFile(fixture.Hosts);

    int successes = 0;
    int errors = 0;
    {
        THostsFileImporter importer(*fixture.Factory, fixture.Dispatcher);
        importer.Merge(merge).DeleteDuplicates(options & 2).Optimize(options & 4);
        importer.SetPassword(options & 128 ? "secret" : "");
        importer.OnSucess = [&](THostsFileImporter&, const THostsFileImportSuccess&) { ++successes; };
        importer.OnError = [&](THostsFileImporter&, const THostsFileImportError&) { ++errors; };
        importer.Import(file);
        fixture.Dispatcher->RunUntil([&] { return !importer.IsImporting(); }, std::chrono::minutes(1));
        fuzz::Require(!importer.IsImporting() && !importer.Cancelled(), "the import ends by itself");
    }
    fuzz::Require(successes + errors == 1, "exactly one of success and an error");
    fuzz::Require(std::filesystem::is_empty(fixture.Temporary), "the private folder is gone");
    const std::string written = fuzz::ReadScratchFile(fixture.Hosts);
    if (errors) {
        fuzz::RequireEqual(written, hostsBefore, "a failed import leaves the hosts file as it was");
        return 0;
    }
    fuzz::Require(!written.starts_with("\xEF\xBB\xBF") && !written.starts_with("\xFF\xFE") &&
                      !written.starts_with("\xFE\xFF"),
                  "no byte order mark");
    bool read = false;
    const std::set<std::string> after = Names(fixture.Hosts, read);
    fuzz::Require(read, "what was written reads back");
    fuzz::Require(NamesLocalhost(fixture.Hosts), "localhost stays resolvable");
    // A file marked UTF-8 that holds other bytes keeps them, but written without its mark (the
    // system file never has one) it reads back as single-byte text: the same bytes, other names.
    const bool misMarked = hostsBefore.starts_with("\xEF\xBB\xBF") && !IsValidUtf8(std::string_view(hostsBefore).substr(3));
    if (merge && currentRead && !misMarked) {
        for (const std::string& name : before) fuzz::Require(after.count(name) == 1, "a merge keeps the current names");
    }
    return 0;
}
