#pragma once
// One update source: an online hosts list or a local file the user may select, with the three
// time stamps that drive the update cycle (what the origin has, what the cache holds, what was
// last merged into the hosts file).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/base/Guid.h"
#include "lib/time/VellDateTime.h"

namespace lodestar {

class TUpdateManager;

// A per-source override of a global setting; stored as "default", "import", "disabled".
enum TLZTriState : std::uint8_t { htsDefault = 0, htsEnabled = 1, htsDisabled = 2 };

const char* TriStateText(TLZTriState AValue);
// Nothing for any other word (letter case ignored).
bool ReadTriState(std::string_view AText, TLZTriState& AValue);

// A time stamp as the origin gave it, and as read; the time is undefined when the text does not read.
struct TSourceStamp {
    std::shared_ptr<IVellDateTime> Time = CreateVellDateTime();
    std::string Text;

    TSourceStamp() = default;
    TSourceStamp(const TSourceStamp& AOther) : Time(CreateVellDateTime(*AOther.Time)), Text(AOther.Text) {}
    TSourceStamp& operator=(const TSourceStamp& AOther) {
        Time->Assign(*AOther.Time);
        Text = AOther.Text;
        return *this;
    }
    void Clear() {
        Time->SetUndefined();
        Text.clear();
    }
};

// True when the text holds a character below 32 or DEL: such texts are never stored, since the
// configuration file keeps one value a line.
bool HasControlCharacters(std::string_view AText);

// Two stamps differ when they lie more than 0.864 seconds apart; undefined counts as the zero date.
bool StampsDiffer(const IVellDateTime& A, const IVellDateTime& B);

class TUpdateSource {
  public:
    // Raises std::invalid_argument("Invalid update name parameter.") for a blank name.
    TUpdateSource(const TGuid& AId, std::string_view AName, std::string_view AUrl, TUpdateManager* AOwner);

    // An http or https address with a host is remote; an absolute path free of control
    // characters (components up to 255 bytes, under 4096 in all) is local; anything else is
    // invalid (false, AIsLocal unchanged).
    static bool ValidateURL(std::string_view AUrl, bool& AIsLocal);
    // Tries the internet form, the user's locale form and "yyyy-mm-dd hh:nn:ss"; the first
    // that reads sets ADate.
    static bool DateStringToDateTime(std::string_view AText, IVellDateTime& ADate);

    const TGuid& ID() const { return FId; }
    const std::string& Name() const { return FName; }
    // Ignored for a protected source, a blank name or one with control characters.
    void SetName(std::string_view AValue);
    const std::string& URL() const { return FUrl; }
    // Validates and stores; an invalid value leaves the address. A local source made remote
    // gets a fresh cache file name.
    bool SetURL(std::string_view AValue);
    bool IsLocal() const { return FIsLocal; }
    // The local path itself for a local source, else the cache file.
    const std::string& FileName() const { return FIsLocal ? FUrl : FFileName; }
    // The cache file for a bare "<GUID>.dat" name in the manager's folder; false for any other name.
    bool SetCacheFileName(std::string_view AName);
    void NewCacheFileName();

    const std::string& Description() const { return FDescription; }
    void SetDescription(std::string AValue) { FDescription = std::move(AValue); }
    const std::string& Website() const { return FWebsite; }
    void SetWebsite(std::string AValue) { FWebsite = std::move(AValue); }
    const std::string& Hash() const { return FHash; }
    bool SetHash(std::string_view AValue);
    const std::string& HostsFileCompressedName() const { return FHostsFileCompressedName; }
    bool SetHostsFileCompressedName(std::string_view AValue);
    bool UseUpdate() const { return FUseUpdate; }
    void SetUseUpdate(bool AValue) { FUseUpdate = AValue; }
    bool Hide() const { return FHide; }
    void SetHide(bool AValue) { FHide = AValue; }
    bool Protect() const { return FProtected; }
    void SetProtect(bool AValue) { FProtected = AValue; }
    int Tag() const { return FTag; }
    void SetTag(int AValue) { FTag = AValue; }
    TLZTriState ImportComments() const { return FImportComments; }
    void SetImportComments(TLZTriState AValue) { FImportComments = AValue; }
    TLZTriState ImportPossibleHijacks() const { return FImportPossibleHijacks; }
    void SetImportPossibleHijacks(TLZTriState AValue) { FImportPossibleHijacks = AValue; }
    std::int64_t ContentLength() const { return FContentLength; }
    void SetContentLength(std::int64_t AValue) { FContentLength = AValue; }
    TUpdateManager* Owner() const { return FOwner; }

    // The three stamps. Setting a text reads it with DateStringToDateTime (undefined when it
    // does not read); texts with control characters are refused (false).
    const TSourceStamp& LastModified() const { return FLastModified; }
    const TSourceStamp& CacheLastModified() const { return FCacheLastModified; }
    const TSourceStamp& LastUpdate() const { return FLastUpdate; }
    bool SetLastModifiedStr(std::string_view AText) { return SetStamp(FLastModified, AText); }
    bool SetCacheLastModifiedStr(std::string_view AText) { return SetStamp(FCacheLastModified, AText); }
    bool SetLastUpdateStr(std::string_view AText) { return SetStamp(FLastUpdate, AText); }
    void SetLastModified(const TSourceStamp& AValue) { FLastModified = AValue; }
    void SetCacheLastModified(const TSourceStamp& AValue) { FCacheLastModified = AValue; }
    void SetLastUpdate(const TSourceStamp& AValue) { FLastUpdate = AValue; }
    // The entity tags of the latest check and of the cached file, for origins without a
    // Last-Modified header.
    const std::string& CheckETag() const { return FCheckETag; }
    const std::string& CacheETag() const { return FCacheETag; }
    bool SetCheckETag(std::string_view AValue);
    bool SetCacheETag(std::string_view AValue);

    bool Selected() const { return FUseUpdate && !FHide; }
    bool Installed() const;
    bool CacheFileExists() const;
    bool NewRemoteUpdateExists() const;
    bool NewCachedUpdateExists() const;
    bool NewUpdateExists() const;

    // False for a local source; otherwise deletes the cache file, forgetting its stamp; true
    // when no cache file is left.
    bool ClearCache();
    void SetAsNotInstalled() { FLastUpdate.Clear(); }

  private:
    static bool SetStamp(TSourceStamp& AStamp, std::string_view AText);

    TGuid FId;
    std::string FName;
    std::string FDescription;
    std::string FWebsite;
    std::string FUrl;
    std::string FFileName;
    std::string FHash;
    bool FUseUpdate = false;
    bool FHide = false;
    bool FProtected = false;
    bool FIsLocal = false;
    TSourceStamp FCacheLastModified;
    TSourceStamp FLastModified;
    TSourceStamp FLastUpdate;
    std::string FCheckETag;
    std::string FCacheETag;
    std::int64_t FContentLength = 0;
    TUpdateManager* FOwner;
    int FTag = 0;
    std::string FHostsFileCompressedName;
    TLZTriState FImportComments = htsDefault;
    TLZTriState FImportPossibleHijacks = htsDefault;
};

}  // namespace lodestar
