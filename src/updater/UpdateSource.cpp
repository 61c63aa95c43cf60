/*
 * Validates an update source's texts and addresses and compares its three stamps to decide what is
 * due. Every text setter refuses control characters. Addresses are split into remote http(s) and
 * local absolute paths. A remote source owns a "<GUID>.dat" cache file in the owner's folder,
 * named afresh when it becomes remote, while a local source's file is its own path. Download and
 * install decisions compare the origin, cache and install stamps with StampsDiffer's tolerance,
 * together with whether the cache file exists.
 */
#include "updater/UpdateSource.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "lib/base/TextUtils.h"
#include "lib/net/UrlComponents.h"
#include "updater/UpdateManager.h"

namespace lodestar {
namespace {

constexpr std::size_t kMaxPathBytes = 4096;
constexpr std::size_t kMaxComponentBytes = 255;
constexpr std::string_view kCacheExtension = ".dat";

// Measures each component between slashes: for "/a//b" the loop sees lengths 1, 0 and 1, so empty
// components pass, and a trailing slash adds one final empty component.
bool IsValidLocalPath(std::string_view AUrl) {
    if (!AUrl.starts_with('/') || AUrl.size() >= kMaxPathBytes || HasControlCharacters(AUrl)) return false;
    std::size_t start = 1;
    while (start <= AUrl.size()) {
        // std::min turns npos into the end, so the last component is measured as well.
        const std::size_t slash = std::min(AUrl.find('/', start), AUrl.size());
        if (slash - start > kMaxComponentBytes) return false;
        start = slash + 1;
    }
    return true;
}

}  // namespace

// htsEnabled is written as "import", and a value outside the three falls to "default".
const char* TriStateText(TLZTriState AValue) {
    switch (AValue) {
        case htsEnabled: return "import";
        case htsDisabled: return "disabled";
        default: return "default";
    }
}

// AValue is left untouched when no state's text matches.
bool ReadTriState(std::string_view AText, TLZTriState& AValue) {
    for (TLZTriState state : {htsDefault, htsEnabled, htsDisabled}) {
        if (EqualsIgnoringAsciiCase(AText, TriStateText(state))) {
            AValue = state;
            return true;
        }
    }
    return false;
}

bool HasControlCharacters(std::string_view AText) {
    for (char c : AText)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

bool StampsDiffer(const IVellDateTime& A, const IVellDateTime& B) {
    return std::fabs(A.AsDateTime() - B.AsDateTime()) > 0.00001;
}

TUpdateSource::TUpdateSource(const TGuid& AId, std::string_view AName, std::string_view AUrl,
                             TUpdateManager* AOwner)
    : FId(AId), FOwner(AOwner) {
    // For a valid remote address, SetURL also assigns the first cache file name here, since
    // FFileName is still empty.
    if (IsBlank(AName) || HasControlCharacters(AName)) throw std::invalid_argument("Invalid update name parameter.");
    FName = AName;
    SetURL(AUrl);
}

bool TUpdateSource::ValidateURL(std::string_view AUrl, bool& AIsLocal) {
    const auto url = CreateUrlComponents(AUrl);
    const std::string scheme = AsciiLower(url->Scheme());
    // Remote needs both the scheme and a host; an http(s) address without a host falls through and
    // fails below, because its scheme is not empty.
    if ((scheme == "http" || scheme == "https") && !url->HostName().empty()) {
        AIsLocal = false;
        return true;
    }
    if (!scheme.empty() || !IsValidLocalPath(AUrl)) return false;
    AIsLocal = true;
    return true;
}

bool TUpdateSource::DateStringToDateTime(std::string_view AText, IVellDateTime& ADate) {
    // The internet form is tried first, so a server's header text never depends on the user's
    // locale.
    if (ADate.SetInternetTime(AText)) return true;
    if (ADate.FromString(AText, LocaleFormatSettings(), TVellTimeZone::tzLocal)) return true;
    TVellFormatSettings fixed;
    // In the format the '/' stands for the date separator, so this reads dashed year-month-day
    // text with a colon-separated time.
    fixed.ShortDateFormat = "yyyy/mm/dd";
    fixed.DateSeparator = '-';
    fixed.LongTimeFormat = "hh:nn:ss";
    fixed.TimeSeparator = ':';
    return ADate.FromString(AText, fixed, TVellTimeZone::tzLocal);
}

void TUpdateSource::SetName(std::string_view AValue) {
    if (FProtected || IsBlank(AValue) || HasControlCharacters(AValue)) return;
    FName = AValue;
}

bool TUpdateSource::SetURL(std::string_view AValue) {
    bool isLocal = false;
    if (!ValidateURL(AValue, isLocal)) return false;
    // Only a source coming from local, or having no cache name yet, gets a new one; changing one
    // remote address to another keeps the cache file and its stamps.
    const bool becomesRemote = !isLocal && (FIsLocal || FFileName.empty());
    FUrl = AValue;
    FIsLocal = isLocal;
    if (becomesRemote) NewCacheFileName();
    return true;
}

bool TUpdateSource::SetCacheFileName(std::string_view AName) {
    if (!AName.ends_with(kCacheExtension)) return false;
    const auto guid = TGuid::Parse(AName.substr(0, AName.size() - kCacheExtension.size()));
    // 40 is 36 for the bare GUID plus 4 for ".dat", so braced or other spellings that Parse
    // accepts are refused.
    if (!guid || AName.size() != 40) return false;
    // The name is rebuilt from the parsed GUID and put under the owner's folder, or left bare
    // without an owner.
    FFileName = (FOwner ? FOwner->Path() : std::string()) + guid->ToBareString() + std::string(kCacheExtension);
    return true;
}

void TUpdateSource::NewCacheFileName() {
    SetCacheFileName(TGuid::Create().ToBareString() + std::string(kCacheExtension));
}

bool TUpdateSource::SetHash(std::string_view AValue) {
    if (HasControlCharacters(AValue)) return false;
    FHash = AValue;
    return true;
}

bool TUpdateSource::SetHostsFileCompressedName(std::string_view AValue) {
    if (HasControlCharacters(AValue)) return false;
    FHostsFileCompressedName = AValue;
    return true;
}

bool TUpdateSource::SetCheckETag(std::string_view AValue) {
    if (HasControlCharacters(AValue)) return false;
    FCheckETag = AValue;
    return true;
}

bool TUpdateSource::SetCacheETag(std::string_view AValue) {
    if (HasControlCharacters(AValue)) return false;
    FCacheETag = AValue;
    return true;
}

bool TUpdateSource::SetStamp(TSourceStamp& AStamp, std::string_view AText) {
    if (HasControlCharacters(AText)) return false;
    AStamp.Text = AText;
    // The text is stored even when it does not read; only the time is made undefined.
    if (!DateStringToDateTime(AText, *AStamp.Time)) AStamp.Time->SetUndefined();
    return true;
}

bool TUpdateSource::Installed() const {
    // AsLocalDateTime must be positive, so a cleared stamp, as left by SetAsNotInstalled, reads as
    // not installed.
    return FLastUpdate.Time->AsLocalDateTime() > 0;
}

bool TUpdateSource::CacheFileExists() const {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable path from throwing; it then counts as
    // no file.
    return !FileName().empty() && std::filesystem::is_regular_file(FileName(), error);
}

bool TUpdateSource::NewRemoteUpdateExists() const {
    // A download is due when the origin and cache stamps differ, or the cache file is gone.
    return Selected() && (StampsDiffer(*FLastModified.Time, *FCacheLastModified.Time) || !CacheFileExists());
}

bool TUpdateSource::NewCachedUpdateExists() const {
    // An install is due when the cache holds a stamp that was not yet installed and its file is
    // present.
    return Selected() && StampsDiffer(*FCacheLastModified.Time, *FLastUpdate.Time) && CacheFileExists();
}

bool TUpdateSource::NewUpdateExists() const {
    // Unlike NewRemoteUpdateExists, a missing cache file alone does not count here when the origin
    // and cache stamps agree.
    return Selected() && (StampsDiffer(*FLastModified.Time, *FCacheLastModified.Time) ||
                          (StampsDiffer(*FCacheLastModified.Time, *FLastUpdate.Time) && CacheFileExists()));
}

bool TUpdateSource::ClearCache() {
    if (FIsLocal) return false;
    std::error_code error;
    // Stamp and tag are forgotten only when a file was actually removed; the result asks only
    // whether none is left, so a file that never existed still gives true.
    if (std::filesystem::remove(FFileName, error) && !error) {
        FCacheLastModified.Clear();
        FCacheETag.clear();
    }
    return !std::filesystem::exists(FFileName, error);
}

}  // namespace lodestar
