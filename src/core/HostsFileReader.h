#pragma once
// The hosts readers: each text line becomes a THostsLine appended to (or placed in) a target
// list, with events through which the caller vetoes, places or stops. The import reader keeps
// the first entry and the localhost entries at the top and filters what an import takes.

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/HostsItemList.h"
#include "lib/text/TextEncoding.h"
#include "lib/text/TextFileReader.h"

namespace lodestar {

// Where BeforeAddNewItem puts a line relative to its target line.
enum class THostsLinePlacement : std::uint8_t {
    hlpDrop,          // the line is not added
    hlpInsertBefore,  // before the target, or first in the list without one
    hlpInsertAfter,   // after the target, or last in the list without one
};

// `skip` (false on entry) drops this line; clearing `continueLoading` stops the whole load.
using THostsFileReaderBeforeParseNewItemEvent =
    std::function<void(const std::string& line, bool& skip, bool& continueLoading)>;
// Clearing `accept` drops this line and the load goes on.
using THostsFileReaderBeforeAddNewItemEvent =
    std::function<void(THostsLine* item, THostsLinePlacement& placement, bool& accept, THostsLine*& target)>;
// Clearing `continueLoading` stops the load after this line.
using THostsFileReaderAfterAddNewItemEvent = std::function<void(THostsLine* item, bool& continueLoading)>;

class IHostsFileReader {
  public:
    virtual ~IHostsFileReader() = default;

    // The encoding to write the text back in; none until a text of known encoding was read.
    virtual std::optional<TFileEncoding> GetEncoding() const = 0;
    // The line break to write the text back with: the one the text's first line ended with
    // ("\r\n", "\r" or "\n"), empty when the text had none.
    virtual const std::string& GetLineBreak() const = 0;
    // True only when the whole text was read and no event stopped the load: a list loaded
    // otherwise lacks lines and must not be written back. GetLoadResult tells why.
    virtual bool LoadFromFile(const std::string& AFile) = 0;
    virtual bool LoadFromStream(std::istream& AStream) = 0;
    // A file's bytes held in memory, read as LoadFromFile reads the file (its encoding detected),
    // in place.
    virtual bool LoadFromBytes(std::string_view ABytes) = 0;
    // Lines split at CR, LF and CR LF; false for an empty text.
    virtual bool LoadFromString(std::string_view S) = 0;
    // False for an empty list.
    virtual bool LoadFromStrings(const std::vector<std::string>& AList) = 0;
    // How the last load ended: trrCompleted, trrStoppedByCallback when an event stopped it, or
    // the text reader's reason.
    virtual TVellTextReadResult GetLoadResult() const = 0;
    virtual IHostsFileReader& OnAfterAddNewItem(THostsFileReaderAfterAddNewItemEvent AEvent) = 0;
    virtual IHostsFileReader& OnBeforeAddNewItem(THostsFileReaderBeforeAddNewItemEvent AEvent) = 0;
    virtual IHostsFileReader& OnBeforeParseNewItem(THostsFileReaderBeforeParseNewItemEvent AEvent) = 0;
    // Stamped into each new line's Tag; increased by one after every load.
    virtual IHostsFileReader& SetFileCount(std::int32_t ACount) = 0;
    virtual IHostsFileReader& SetSaveOriginalLine(bool Value) = 0;
    // The list the lines go to (not owned); a load without one fails.
    virtual IHostsFileReader& SetTarget(THostsItemList* AHosts) = 0;
};

class IHostsFileImportReader {
  public:
    virtual ~IHostsFileImportReader() = default;

    virtual IHostsFileImportReader& SetDisablePossibleHijacks(bool Value) = 0;
    virtual IHostsFileImportReader& SetImportMode(bool Value) = 0;
    virtual IHostsFileImportReader& SetImportComments(bool Value) = 0;
    virtual IHostsFileImportReader& SetImportLocalhost(bool Value) = 0;
    virtual IHostsFileImportReader& SetImportPossibleHijacks(bool Value) = 0;
};

class THostsFileDefaultReader : public IHostsFileReader {
  public:
    explicit THostsFileDefaultReader(THostsItemList* AHosts = nullptr) : FHosts(AHosts) {}

    std::optional<TFileEncoding> GetEncoding() const override { return FEncoding; }
    const std::string& GetLineBreak() const override { return FLineBreak; }
    bool LoadFromFile(const std::string& AFile) override;
    bool LoadFromStream(std::istream& AStream) override;
    bool LoadFromString(std::string_view S) override;
    bool LoadFromStrings(const std::vector<std::string>& AList) override;
    bool LoadFromBytes(std::string_view ABytes) override;
    // The same over bytes still arriving (an archive member being extracted): the lines of their
    // plain ASCII start are read while the rest arrives.
    bool LoadFromArrivingBytes(const TArrivingBytes& ABytes);
    TVellTextReadResult GetLoadResult() const override { return FLoadResult; }
    IHostsFileReader& OnAfterAddNewItem(THostsFileReaderAfterAddNewItemEvent AEvent) override;
    IHostsFileReader& OnBeforeAddNewItem(THostsFileReaderBeforeAddNewItemEvent AEvent) override;
    IHostsFileReader& OnBeforeParseNewItem(THostsFileReaderBeforeParseNewItemEvent AEvent) override;
    IHostsFileReader& SetFileCount(std::int32_t ACount) override;
    IHostsFileReader& SetSaveOriginalLine(bool Value) override;
    IHostsFileReader& SetTarget(THostsItemList* AHosts) override;

  protected:
    struct TNewItem {
        std::unique_ptr<THostsLine> Line;
        THostsLinePlacement Placement = THostsLinePlacement::hlpInsertAfter;
        THostsLine* Target = nullptr;
    };

    // The line made from one text and where it goes.
    virtual TNewItem CreateItem(std::string_view text);
    // Called once the line made by the last CreateItem is in the list.
    virtual void ItemInserted(THostsLine* /*line*/) {}

    THostsItemList* FHosts;

  private:
    // Handles one line; false when the load is to stop.
    bool ProcessLine(const std::string& text, std::int32_t lineNumber);
    bool Finish(TVellTextReadResult result);
    // Runs one reading of the text reader over the target.
    template <class TRead>
    bool LoadWithTextReader(TRead&& read);

    bool FSaveOriginalLine = false;
    THostsFileReaderAfterAddNewItemEvent FAfterAddNewItem;
    THostsFileReaderBeforeAddNewItemEvent FBeforeAddNewItem;
    THostsFileReaderBeforeParseNewItemEvent FBeforeParseNewItem;
    std::int32_t FFileCount = 0;
    std::optional<TFileEncoding> FEncoding;
    std::string FLineBreak;
    TVellTextReadResult FLoadResult = TVellTextReadResult::trrCompleted;
};

class THostsFileImportReader final : public THostsFileDefaultReader, public IHostsFileImportReader {
  public:
    using THostsFileDefaultReader::THostsFileDefaultReader;

    IHostsFileImportReader& SetDisablePossibleHijacks(bool Value) override;
    IHostsFileImportReader& SetImportMode(bool Value) override;
    IHostsFileImportReader& SetImportComments(bool Value) override;
    IHostsFileImportReader& SetImportLocalhost(bool Value) override;
    IHostsFileImportReader& SetImportPossibleHijacks(bool Value) override;
    // A new target also forgets the remembered first and localhost entries, which must
    // otherwise stay in the list between loads.
    IHostsFileReader& SetTarget(THostsItemList* AHosts) override;

  protected:
    TNewItem CreateItem(std::string_view text) override;
    void ItemInserted(THostsLine* line) override;

  private:
    // What a line becomes once it is really in the list.
    enum TRole : std::uint8_t { rFirstEntry = 1, rLocalhostIPv4 = 2, rLocalhostIPv6 = 4 };

    // False when import mode drops the entry.
    bool FilterEntry(THostsLine& line) const;
    void PlaceActiveEntry(TNewItem& item);

    THostsLine* FFirstEntry = nullptr;
    THostsLine* FLocalhostIPv4Entry = nullptr;
    THostsLine* FLocalhostIPv6Entry = nullptr;
    bool FImportMode = false;
    bool FImportHijacks = true;
    bool FDisableHijacks = false;
    bool FImportComments = true;
    bool FImportLocalhost = true;
    std::uint8_t FPendingRoles = 0;
};

}  // namespace lodestar
