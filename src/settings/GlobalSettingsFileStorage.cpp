/*
 * Reads and writes the global settings in two formats. TGlobalSettingsFileStorage handles
 * "prefs.cfg". Its Load decodes the bytes, parses name=value lines through TKeyValueText and
 * passes each known key through the TGlobalSettings setters, so their own checks still apply. Its
 * Save rebuilds the whole file from the getters and replaces it atomically.
 * TGlobalSettingsLegacyFileStorage only reads the enciphered older file; it works on a copy of the
 * settings and copies it back only when every boolean key parsed.
 */
#include "settings/GlobalSettingsFileStorage.h"

#include <stdlib.h>

#include <charconv>
#include <filesystem>

#include "lib/base/AtomicFile.h"
#include "lib/crypto/FileCipher.h"
#include "lib/base/FileContent.h"
#include "lib/base/ProgramVersion.h"
#include "lib/text/TextCodec.h"
#include "lib/base/TextUtils.h"
#include "settings/KeyValueText.h"

namespace lodestar {
namespace {

// Each file's first bytes are compared against these marks.
const std::string_view kUtf8Mark = ByteOrderMark(TFileEncoding::feUtf8);
const std::string_view kUtf16LEMark = ByteOrderMark(TFileEncoding::feUtf16LE);

// "prefs.cfg" keys, in the order written.
constexpr std::string_view kVersionKey = "app.version";
constexpr std::string_view kBackupFolderKey = "hosts.backup.folder";
constexpr std::string_view kFlushDnsKey = "hosts.backup.flush_dnscache";
constexpr std::string_view kEnableOnExitKey = "hosts.enable_on_exit";
constexpr std::string_view kImportCommentsKey = "hosts.import.comments";
constexpr std::string_view kDisableHijacksKey = "hosts.import.disable_possible_hijacks";
constexpr std::string_view kImportHijacksKey = "hosts.import.possible_hijacks";
constexpr std::string_view kReplaceIPKey = "hosts.import.replace_ip.enabled";
constexpr std::string_view kReplaceIPTargetKey = "hosts.import.replace_ip.target";
constexpr std::string_view kOptimizeKey = "hosts.optimizer.enabled";
constexpr std::string_view kHostnamesPerLineKey = "hosts.optimizer.hostnames_per_line";
constexpr std::string_view kMaxListSizeKey = "updater.max_list_size";

// The legacy file carries the options of versions before this one in a different meaning.
constexpr int kLegacyImportCommentsBefore = 30100050;

// UTF-8 with or without its mark, or UTF-16 little-endian with its mark; nothing else.
std::optional<std::string> DecodeSettingsText(std::string_view ABytes) {
    // A UTF-8 file with its mark is taken as it is after the mark, without a shape check; an
    // unmarked one must pass HasUtf8Shape.
    if (ABytes.starts_with(kUtf8Mark)) return std::string(ABytes.substr(kUtf8Mark.size()));
    if (ABytes.starts_with(kUtf16LEMark)) {
        // Text whose first code unit after the UTF-16LE mark is zero is refused instead of
        // decoded.
        if (ABytes.substr(kUtf16LEMark.size()).starts_with(std::string_view("\0\0", 2))) return std::nullopt;
        std::string text;
        AppendDecodedText(text, ABytes.substr(kUtf16LEMark.size()), TTextEncoding::teUTF16LE, {});
        return text;
    }
    if (!HasUtf8Shape(ABytes)) return std::nullopt;
    return std::string(ABytes);
}

// A dotted version ("4.7.105") whose first number is at least 4.
bool IsCurrentVersion(const std::optional<std::string>& AVersion) {
    if (!AVersion) return false;
    std::optional<int> major;
    std::size_t start = 0;
    // Every dotted part must be a non-empty run of digits, but only the first is converted and
    // compared. For example, "4.7.105" passes, "3.9" fails on its major, and "4..1" or "4.x" fail
    // on the empty or non-digit part.
    while (true) {
        const std::size_t dot = AVersion->find('.', start);
        // When no dot is left, dot - start is huge, and substr then takes the rest of the text.
        const std::string_view part = std::string_view(*AVersion).substr(start, dot - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
        // A first part too large for int gives no value, and the version is rejected.
        if (!major) major = ReadInteger(part);
        if (!major) return false;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return *major >= 4;
}

bool IsVariableCharacter(char c, bool AFirst) {
    // Digits may follow a name's first character but never start a name.
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (!AFirst && c >= '0' && c <= '9');
}

// "$NAME" and "${NAME}" replaced by the variable's value; references to unset variables stay.
std::string ExpandEnvironmentVariables(std::string_view AText) {
    std::string result;
    std::size_t pos = 0;
    while (pos < AText.size()) {
        // Copies the text up to the next '$', or to the end when there is none, before handling
        // the reference.
        const std::size_t dollar = AText.find('$', pos);
        result.append(AText.substr(pos, dollar - pos));
        if (dollar == std::string_view::npos) break;
        const bool braced = AText.substr(dollar + 1).starts_with('{');
        const std::size_t nameStart = dollar + (braced ? 2 : 1);
        std::size_t nameEnd = nameStart;
        while (nameEnd < AText.size() && IsVariableCharacter(AText[nameEnd], nameEnd == nameStart)) ++nameEnd;
        // An unbraced reference needs no closing. A braced one without '}' right after the name is
        // never looked up.
        const bool closed = !braced || (nameEnd < AText.size() && AText[nameEnd] == '}');
        const char* value = nameEnd > nameStart && closed
                                ? getenv(std::string(AText.substr(nameStart, nameEnd - nameStart)).c_str())
                                : nullptr;
        // The closing '}' belongs to the reference only when the reference is braced and closed.
        const std::size_t referenceEnd = nameEnd + (braced && closed ? 1 : 0);
        if (value) {
            result += value;
        } else {
            // The reference is copied verbatim, at least its '$'. Example: with HOME unset,
            // "$HOME/x" stays "$HOME/x". "${HOME" stays as written even when HOME is set. For "$5"
            // only "$" is copied here, and "5" is copied on the next round.
            result.append(AText.substr(dollar, std::max(referenceEnd, dollar + 1) - dollar));
        }
        // Advances by at least one character, so a bare '$' cannot stall the loop.
        pos = std::max(referenceEnd, dollar + 1);
    }
    return result;
}

// Sets the option when its key holds "true" or "false"; false when the key holds anything else.
bool ApplyBool(const TKeyValueText& AText, std::string_view AKey, TGlobalSettings& ATarget,
               void (TGlobalSettings::*ASetter)(bool)) {
    const auto value = AText.Value(AKey);
    // A missing key leaves the option unchanged and counts as well formed; only a present value
    // that does not parse gives false. ReadStrictBool also takes integers, so "1" sets true.
    if (!value) return true;
    const auto flag = ReadStrictBool(*value);
    if (flag) (ATarget.*ASetter)(*flag);
    return flag.has_value();
}

const char* BoolText(bool AValue) {
    return AValue ? "true" : "false";
}

}  // namespace

bool TGlobalSettingsFileStorage::Load(TGlobalSettings& Target) {
    // Unreadable or undecodable bytes end the load before any setter runs, so Target keeps every
    // value.
    const auto bytes = ReadFileContent(FFileName);
    if (!bytes) return false;
    const auto text = DecodeSettingsText(*bytes);
    if (!text) return false;
    const TKeyValueText values(*text);

    if (const auto folder = values.Value(kBackupFolderKey)) {
        // Variables in the stored folder are expanded, and a relative result is made absolute
        // against the current directory. An empty result keeps the current folder; a failed
        // absolute() gives an empty path, which SetBackupFolder ignores.
        const std::string expanded = ExpandEnvironmentVariables(*folder);
        std::error_code error;
        if (!expanded.empty()) Target.SetBackupFolder(std::filesystem::absolute(expanded, error).string());
    }
    // The results are ignored here, so a malformed value just leaves its option unchanged, unlike
    // in the legacy load.
    ApplyBool(values, kFlushDnsKey, Target, &TGlobalSettings::SetFlushDNSAfterRestoreBackup);
    ApplyBool(values, kEnableOnExitKey, Target, &TGlobalSettings::SetEnableHostsOnExit);
    ApplyBool(values, kImportCommentsKey, Target, &TGlobalSettings::SetImportComments);
    ApplyBool(values, kDisableHijacksKey, Target, &TGlobalSettings::SetDisableImportedHijacks);
    ApplyBool(values, kImportHijacksKey, Target, &TGlobalSettings::SetImportPossibleHijacks);
    ApplyBool(values, kReplaceIPKey, Target, &TGlobalSettings::SetReplaceIPOnImport);
    if (const auto target = values.Value(kReplaceIPTargetKey)) {
        const std::size_t bar = target->find('|');
        if (bar != std::string::npos) {
            Target.SetReplaceIPOld(target->substr(0, bar));
            Target.SetReplaceIPNew(target->substr(bar + 1));
        }
    }
    ApplyBool(values, kOptimizeKey, Target, &TGlobalSettings::SetOptimize);
    if (const auto perLine = values.Value(kHostnamesPerLineKey)) {
        // A non-integer is skipped; an integer outside 1..9 reaches the setter and becomes 9.
        if (const auto number = ReadInteger(*perLine)) Target.SetOptimizeHostnamesPerLine(*number);
    }
    if (const auto maxSize = values.Value(kMaxListSizeKey)) {
        std::int64_t bytes = 0;
        // Parsed as 64-bit because sizes can exceed int. Trailing text or overflow skips the key,
        // and the setter drops values below 1024.
        const auto [end, error] = std::from_chars(maxSize->data(), maxSize->data() + maxSize->size(), bytes);
        if (error == std::errc() && end == maxSize->data() + maxSize->size()) Target.SetMaxListSize(bytes);
    }
    // Only the version decides the result. The settings are applied even for an old or missing
    // version, and LoadGlobalSettings then reads the legacy file over them.
    return IsCurrentVersion(values.Value(kVersionKey));
}

bool TGlobalSettingsFileStorage::Save(const TGlobalSettings& Source) {
    // Checked first, so nothing is built when the file or its folder may not be written.
    if (!IsWritable()) return false;
    // The file starts with the UTF-8 mark, which DecodeSettingsText strips again when loading.
    std::string text(kUtf8Mark);
    // A value that would break its line would write further keys of its own, and a zero byte
    // would make the whole file unreadable: such a value is refused and nothing is written.
    bool writable = true;
    const auto line = [&text, &writable](std::string_view AKey, std::string_view AValue) {
        // The line is appended even when refused; only the flag records it, and the text is
        // dropped as a whole afterwards.
        if (AValue.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) writable = false;
        text.append(AKey).append("=").append(AValue).append("\r\n");
    };
    line(kVersionKey, kProgramVersion);
    line(kBackupFolderKey, Source.BackupFolder());
    line(kFlushDnsKey, BoolText(Source.FlushDNSAfterRestoreBackup()));
    line(kEnableOnExitKey, BoolText(Source.EnableHostsOnExit()));
    line(kImportCommentsKey, BoolText(Source.ImportComments()));
    line(kDisableHijacksKey, BoolText(Source.DisableImportedHijacks()));
    line(kImportHijacksKey, BoolText(Source.ImportPossibleHijacks()));
    line(kReplaceIPKey, BoolText(Source.ReplaceIPOnImport()));
    // Written as "old|new", the form Load splits at the first bar.
    line(kReplaceIPTargetKey, Source.ReplaceIPOld() + "|" + Source.ReplaceIPNew());
    line(kOptimizeKey, BoolText(Source.Optimize()));
    line(kHostnamesPerLineKey, std::to_string(Source.OptimizeHostnamesPerLine()));
    line(kMaxListSizeKey, std::to_string(Source.MaxListSize()));
    if (!writable) return false;
    std::error_code error;
    return WriteFileAtomically(FFileName, text, error);
}

TGlobalSettingsLegacyFileStorage::TGlobalSettingsLegacyFileStorage(std::string AFileName,
                                                                   std::shared_ptr<IFileAccess> AFileAccess,
                                                                   std::string APassphrase,
                                                                   std::string AMachineId)
    : TFileStorageCustom(std::move(AFileName), std::move(AFileAccess)),
      FPassphrase(std::move(APassphrase)),
      FMachineId(std::move(AMachineId)) {}

bool TGlobalSettingsLegacyFileStorage::Load(TGlobalSettings& Target) {
    // A missing, unreadable or empty file gives false with Target untouched.
    if (!Exists() || !IsReadable()) return false;
    const auto bytes = ReadFileContent(FFileName);
    if (!bytes || bytes->empty()) return false;
    // The cipher has no check of its own: a file that does not decipher under our passphrase,
    // or was written on another machine, fails the first line.
    const TKeyValueText values(TFileCipher(FPassphrase).Decipher(*bytes));
    // An empty machine id matches no file. The first line must be exactly "id=" followed by the
    // id, compared with letter case, unlike the name lookups.
    if (FMachineId.empty() || values.Lines().empty() || values.Lines().front() != "id=" + FMachineId)
        return false;

    // Works on a copy so that a malformed boolean leaves Target as it was.
    TGlobalSettings settings = Target;
    bool wellFormed = true;
    const auto applyBool = [&](std::string_view AKey, void (TGlobalSettings::*ASetter)(bool)) {
        if (!ApplyBool(values, AKey, settings, ASetter)) wellFormed = false;
    };
    const auto version = values.Value("ver");
    // A missing or non-numeric "ver" counts as 0, which is below the threshold, so such a file's
    // "importcomments" is read.
    const int writerVersion = version ? ReadInteger(*version).value_or(0) : 0;
    applyBool("enableonexit", &TGlobalSettings::SetEnableHostsOnExit);
    applyBool("imp_phijacks", &TGlobalSettings::SetImportPossibleHijacks);
    applyBool("dis_phijacks", &TGlobalSettings::SetDisableImportedHijacks);
    applyBool("replaceip", &TGlobalSettings::SetReplaceIPOnImport);
    // A bare "ip0" line presets the replacement pair. The "ip_replace" and "ip_replacewith" values
    // applied next take precedence over it.
    if (values.HasLine("ip0")) {
        settings.SetReplaceIPOld("127.0.0.1");
        settings.SetReplaceIPNew("0.0.0.0");
    }
    if (const auto old = values.Value("ip_replace")) settings.SetReplaceIPOld(*old);
    if (const auto replacement = values.Value("ip_replacewith")) settings.SetReplaceIPNew(*replacement);
    applyBool("optimizehosts", &TGlobalSettings::SetOptimize);
    // Taken as written, with no variable expansion and no absolute path, unlike in the current
    // format.
    if (const auto folder = values.Value("bakfolder")) settings.SetBackupFolder(*folder);
    if (const auto format = values.Value("exclusionformat"))
        settings.SetExclusionRegExpMode(EqualsIgnoringAsciiCase(*format, "pcre"));
    if (writerVersion < kLegacyImportCommentsBefore)
        applyBool("importcomments", &TGlobalSettings::SetImportComments);
    if (!wellFormed) return false;
    Target = settings;
    return true;
}

}  // namespace lodestar
