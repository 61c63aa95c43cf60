// "update.cfg": key=value lines with CR LF, enciphered whole with the file cipher. The shared file
// holds the sources; the user's twin, written in user mode, holds only the dates.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>

#include "lib/base/AtomicFile.h"
#include "lib/base/FileContent.h"
#include "lib/base/TextUtils.h"
#include "lib/crypto/FileCipher.h"
#include "lib/time/VellFormatSettings.h"
#include "settings/KeyValueText.h"
#include "updater/UpdateCatalogue.h"
#include "updater/UpdateManager.h"

namespace lodestar {
namespace {

// The value written to "version"; the two constants below are compared with the version read back
// to decide which migrations an older file still needs.
constexpr int kConfigVersion = 50000003;
constexpr int kCacheStampVersion = 40000075;    // files before it had no "cflm"
constexpr int kLaterMigrationVersion = 40700104;  // files before it may hold old addresses of 4 and 6

const char* BoolText(bool AValue) {
    return AValue ? "-1" : "0";
}

// The form of "nextautoupdate": day-month-year with dashes, in UTC.
TVellFormatSettings NextUpdateFormat() {
    TVellFormatSettings settings;
    settings.ShortDateFormat = "dd/mm/yyyy";
    settings.DateSeparator = '-';
    settings.LongTimeFormat = "hh:nn:ss";
    settings.TimeSeparator = ':';
    return settings;
}

// Pads the index to two digits and appends the suffix: index 3 with "url" gives "source03url", and
// index 12 gives "source12url".
std::string SourceKey(int AIndex, std::string_view ASuffix) {
    std::string number = std::to_string(AIndex);
    if (number.size() < 2) number.insert(0, "0");
    return "source" + number + std::string(ASuffix);
}

// Control characters would start a line of their own; they never reach the file.
std::string Clean(std::string_view AText) {
    std::string text(AText);
    // Each character is tested on its own, and a control character becomes one space, so a name
    // holding a line break still writes as a single key=value line.
    std::replace_if(text.begin(), text.end(), [](char c) { return HasControlCharacters(std::string_view(&c, 1)); }, ' ');
    return text;
}

// The deciphered lines of a file the program wrote, looked up by key ignoring case (first wins).
class TConfigValues {
  public:
    // ANonEmpty separates a missing or empty file (false) from one that has bytes but yields no
    // result (true). A result needs the deciphered first line to have "id", compared ignoring
    // case, before its first '='. Text deciphered with another passphrase fails that test.
    static std::optional<TConfigValues> Read(const std::string& AFile, const std::string& APassphrase, bool& ANonEmpty) {
        ANonEmpty = false;
        const auto bytes = ReadFileContent(AFile);
        if (!bytes || bytes->empty()) return std::nullopt;
        ANonEmpty = true;
        const std::vector<std::string> lines = SplitTextLines(TFileCipher(APassphrase).Decipher(*bytes));
        if (lines.empty()) return std::nullopt;
        const std::size_t equals = lines.front().find('=');
        if (equals == std::string::npos || equals == 0 ||
            !EqualsIgnoringAsciiCase(std::string_view(lines.front()).substr(0, equals), "id"))
            return std::nullopt;
        TConfigValues values;
        // Keys are lowered before storing, and emplace leaves an existing key alone, so a repeated
        // key keeps its first value. The value is everything after the first '=', so it may itself
        // hold '='. Lines without '=' are skipped.
        for (const std::string& line : lines) {
            const std::size_t split = line.find('=');
            if (split != std::string::npos) values.FValues.emplace(AsciiLower(line.substr(0, split)), line.substr(split + 1));
        }
        return values;
    }

    std::string Get(std::string_view AKey) const {
        const auto found = FValues.find(AsciiLower(AKey));
        return found == FValues.end() ? std::string() : found->second;
    }
    bool Has(std::string_view AKey) const { return FValues.contains(AsciiLower(AKey)); }
    // A missing key reads as an empty string, and when ReadInteger yields no value the default is
    // returned.
    int Integer(std::string_view AKey, int ADefault) const { return ReadInteger(Get(AKey)).value_or(ADefault); }
    std::size_t Count() const { return FValues.size(); }
    bool Bool(std::string_view AKey, bool ADefault) const { return ReadStrictBool(Get(AKey)).value_or(ADefault); }

  private:
    std::map<std::string, std::string> FValues;
};

// Returns false when the stored text does not parse in the NextUpdateFormat form as UTC, and
// leaves the caller to decide what to do with the target.
bool ReadNextUpdate(const TConfigValues& AValues, IVellDateTime& ATarget) {
    return ATarget.FromString(AValues.Get("nextautoupdate"), NextUpdateFormat(), TVellTimeZone::tzUtc);
}

}  // namespace

// Reads and writes the manager's configuration; a friend, so the file's rules stay in one place.
class TUpdateConfigFile {
  public:
    // In user mode every setting the shared file owns is left out, the source list included, so a
    // user's file carries only the dates. lastcheckstatus goes out only with a defined lastcheck,
    // which matches Apply: it reads the status only when lastcheck parses.
    static std::string Text(const TUpdateManager& AManager) {
        std::vector<std::string> lines;
        const auto add = [&](std::string_view AKey, std::string_view AValue) {
            lines.push_back(std::string(AKey) + "=" + Clean(AValue));
        };
        add("id", AManager.FServices.MachineId);
        add("version", std::to_string(kConfigVersion));
        if (!AManager.FLastCheck->Undefined()) {
            add("lastcheck", AManager.FLastCheck->AsInternetTime());
            add("lastcheckstatus", BoolText(AManager.FLastCheckSuccess == lcsSuccess));
        }
        if (!AManager.FLastInstalled->Undefined()) add("lastinstall", AManager.FLastInstalled->AsInternetTime());
        const bool userMode = AManager.UserMode();
        if (!userMode) add("autoupdate", BoolText(AManager.FAutoUpdateEnabled));
        add("nextautoupdate", AManager.FNextAutoUpdate->ToString(NextUpdateFormat(), TVellTimeZone::tzUtc));
        if (!userMode) {
            add("defaultaction", std::to_string(AManager.FDefaultAction));
            add("flushdnsafterupdate", BoolText(AManager.FFlushDNSAfterUpdateSuccess));
            // Each source's keys are numbered by its position, source00 upward, so the file keeps
            // the list's order, and Apply walks the same indices.
            add("sourcecount", std::to_string(AManager.Count()));
            for (int i = 0; i < AManager.Count(); ++i) {
                const TUpdateSource& source = *AManager.GetSources(i);
                add(SourceKey(i, "id"), source.ID().ToString());
                add(SourceKey(i, "name"), source.Name());
                add(SourceKey(i, "url"), source.URL());
                add(SourceKey(i, "lmod"), source.LastModified().Text);
                add(SourceKey(i, "lupd"), source.LastUpdate().Text);
                add(SourceKey(i, "cflm"), source.CacheLastModified().Text);
                add(SourceKey(i, "useu"), BoolText(source.UseUpdate()));
                add(SourceKey(i, "inst"), BoolText(source.Installed()));
                add(SourceKey(i, "hide"), BoolText(source.Hide()));
                add(SourceKey(i, "file"), std::filesystem::path(source.FileName()).filename().string());
                add(SourceKey(i, "hash"), source.Hash());
                add(SourceKey(i, "chfn"), source.HostsFileCompressedName());
                add(SourceKey(i, "imcm"), TriStateText(source.ImportComments()));
                add(SourceKey(i, "imph"), TriStateText(source.ImportPossibleHijacks()));
                // Empty tags are left out, and Apply reads them back as empty strings.
                if (!source.CheckETag().empty()) add(SourceKey(i, "etag"), source.CheckETag());
                if (!source.CacheETag().empty()) add(SourceKey(i, "cetag"), source.CacheETag());
            }
        }
        // A closing line in brackets holding the local time of writing, with no key of its own.
        lines.push_back("[" + Clean(CreateVellDateTimeNow()->ToString(LocaleFormatSettings(), TVellTimeZone::tzLocal)) +
                        "]");
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        return text;
    }

    // Missing settings take the defaults given here: default action 1, automatic update off, DNS
    // flush on, no sources. A missing version reads as 0, which is older than both migration
    // versions.
    static void Apply(TUpdateManager& AManager, const TConfigValues& AValues) {
        const int version = AValues.Integer("version", 0);
        AManager.SetDefaultAction(AValues.Integer("defaultaction", 1));
        if (AManager.FLastCheck->SetInternetTime(AValues.Get("lastcheck")))
            AManager.FLastCheckSuccess = AValues.Bool("lastcheckstatus", false) ? lcsSuccess : lcsFailed;
        AManager.FLastInstalled->SetInternetTime(AValues.Get("lastinstall"));
        AManager.FAutoUpdateEnabled = AValues.Bool("autoupdate", false);
        // An absent or unparsable date leaves the next automatic update undefined rather than
        // keeping the previous value.
        if (!ReadNextUpdate(AValues, *AManager.FNextAutoUpdate)) AManager.FNextAutoUpdate->SetUndefined();
        AManager.FFlushDNSAfterUpdateSuccess = AValues.Bool("flushdnsafterupdate", true);

        // A source takes at least one line: a larger count (a damaged file) would only spin.
        const int count = static_cast<int>(
            std::min<std::int64_t>(AValues.Integer("sourcecount", 0), static_cast<std::int64_t>(AValues.Count())));
        for (int i = 0; i < count; ++i) ApplySource(AManager, AValues, i, version);
    }

  private:
    // A stored field overwrites the record only when it is present and readable, except the two
    // tags, which are always set.
    static void ApplySource(TUpdateManager& AManager, const TConfigValues& AValues, int AIndex, int AVersion) {
        const auto value = [&](std::string_view ASuffix) { return AValues.Get(SourceKey(AIndex, ASuffix)); };
        const auto id = TGuid::Parse(value("id"));
        const std::string name = value("name");
        // The name identifies only a record without an identifier: two sources may share a name.
        TUpdateSource* source = id ? AManager.FindUpdate(*id) : AManager.GetSources(AManager.FindName(name));
        if (!source && !IsBlank(name) && !HasControlCharacters(name)) {
            // The stored identifier is kept for the new record unless it is the null GUID or
            // already taken; otherwise a fresh one is made.
            const TGuid newId = id && !id->IsNull() && !AManager.FindUpdate(*id) ? *id : TGuid::Create();
            // The provisional address the stored one replaces is the new identifier's, so that it
            // never equals an address another record already set.
            source = AManager.Add(newId, name, "http://localhost/" + newId.ToBareString(), "", false, "");
        }
        if (!source) return;
        source->SetName(name);
        const std::string url = value("url");
        // An empty stored address keeps the current one, which for a record just created is the
        // provisional localhost address.
        if (!url.empty() && !KeepsCatalogueAddress(AManager, *source, url, AVersion)) source->SetURL(url);
        if (!value("lupd").empty()) source->SetLastUpdateStr(value("lupd"));
        if (!value("lmod").empty()) source->SetLastModifiedStr(value("lmod"));
        if (!value("cflm").empty()) source->SetCacheLastModifiedStr(value("cflm"));
        else if (AVersion < kCacheStampVersion && !value("lmod").empty()) source->SetCacheLastModifiedStr(value("lmod"));
        // A flag changes only when its text reads as a strict boolean; otherwise the record keeps
        // its current value.
        if (const auto flag = ReadStrictBool(value("useu"))) source->SetUseUpdate(*flag);
        if (const auto flag = ReadStrictBool(value("hide"))) source->SetHide(*flag);
        if (!source->IsLocal() && !value("file").empty()) source->SetCacheFileName(value("file"));
        if (!value("hash").empty()) source->SetHash(value("hash"));
        if (!value("chfn").empty()) source->SetHostsFileCompressedName(value("chfn"));
        TLZTriState state;
        if (ReadTriState(value("imcm"), state)) source->SetImportComments(state);
        if (ReadTriState(value("imph"), state)) source->SetImportPossibleHijacks(state);
        // The downloader stores tags only for origins without a Last-Modified (their stamps are
        // the check's own time), so a stored tag is read back as it stands.
        source->SetCheckETag(value("etag"));
        source->SetCacheETag(value("cetag"));
    }

    // Older files may hold a catalogue entry's former address; the entry then keeps its current one.
    static bool KeepsCatalogueAddress(const TUpdateManager&, const TUpdateSource& ASource, const std::string& AUrl,
                                      int AVersion) {
        // True only when the record is a catalogue entry, the file's version is in that entry's
        // migration range, and the stored address matches one of its FormerUrls ignoring case.
        // Example: below 40000075, entries 0 to 2 migrate; from 40000075 to 40700103, entries 4
        // and 6 migrate.
        const auto& catalogue = OfficialUpdateSources();
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            if (catalogue[i].ID != ASource.ID()) continue;
            const bool migrates = (AVersion < kCacheStampVersion && i <= 2) ||
                                  (AVersion >= kCacheStampVersion && AVersion < kLaterMigrationVersion && (i == 4 || i == 6));
            return migrates && std::any_of(catalogue[i].FormerUrls.begin(), catalogue[i].FormerUrls.end(),
                                           [&](const std::string& AFormer) { return EqualsIgnoringAsciiCase(AFormer, AUrl); });
        }
        return false;
    }
};

bool TUpdateManager::SaveConfig() {
    // The text is enciphered as a whole before the atomic write, and the result of that write is
    // returned.
    const std::string& target = UserMode() ? FUserUpdateFile : FUpdateFile;
    std::error_code error;
    return WriteFileAtomically(target, TFileCipher(FServices.Passphrase).Encipher(TUpdateConfigFile::Text(*this)), error);
}

bool TUpdateManager::Reload() {
    const bool userMode = UserMode();
    bool nonEmpty = false;
    // The shared file is applied in full whatever the mode; a missing or empty one changes
    // nothing.
    if (const auto values = TConfigValues::Read(FUpdateFile, FServices.Passphrase, nonEmpty)) {
        TUpdateConfigFile::Apply(*this, *values);
    } else if (nonEmpty && !userMode) {
        // A file we cannot read (another passphrase, damage) is kept aside, never overwritten.
        std::rename(FUpdateFile.c_str(), (FUpdateFile + ".bad").c_str());
    }
    // Read resets nonEmpty, so here it describes the user's file only. Only the next automatic
    // update is taken from that file, and only when it is later than the one already held.
    if (const auto values = TConfigValues::Read(FUserUpdateFile, FServices.Passphrase, nonEmpty)) {
        auto next = CreateVellDateTime();
        if (ReadNextUpdate(*values, *next) && next->CompareDateTime(*FNextAutoUpdate) > 0) FNextAutoUpdate->Assign(*next);
    } else if (nonEmpty && userMode) {
        // Each mode sets aside only the file it writes itself.
        std::rename(FUserUpdateFile.c_str(), (FUserUpdateFile + ".bad").c_str());
    }
    // The configuration is written back at once to the current mode's file, and that write's
    // result is returned.
    return SaveConfig();
}

}  // namespace lodestar
