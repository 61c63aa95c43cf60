#pragma once
// The scanner finds the broken lines and the possible hijacks (active entries on an ordinary
// public address) of a hosts item list, proposes a repair for each, and applies the repairs
// the user kept. Broken lines stay visible only in a list read in mode hlmFix; in the other
// modes they were already made comments and are not reported.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/EnumSet.h"

namespace lodestar {

class THostsItemList;
class THostsLine;

enum THostsErrorAction : std::uint8_t { heaIgnore, heaComment, heaDelete, heaChange };

enum THostsScannerOption : std::uint8_t { hsoIgnorePossibleHijacks };
using THostsScannerOptions = TEnumSet<THostsScannerOption>;

// One reported line, the repair to apply to it and, for heaChange, the line's new text.
class IHostsErrorReport {
  public:
    virtual ~IHostsErrorReport() = default;
    virtual THostsErrorAction GetFix() const = 0;
    // Null once the scanner's Fix has deleted the line.
    virtual THostsLine* GetItem() const = 0;
    virtual const std::string& GetNewLine() const = 0;
    virtual void SetFix(THostsErrorAction Value) = 0;
    virtual void SetItem(THostsLine* Value) = 0;
    virtual void SetNewLine(std::string_view Value) = 0;
};

class THostsErrorReport final : public IHostsErrorReport {
  public:
    explicit THostsErrorReport(THostsLine* AItem) : FItem(AItem) {}
    THostsErrorAction GetFix() const override { return FFix; }
    THostsLine* GetItem() const override { return FItem; }
    const std::string& GetNewLine() const override { return FNewLine; }
    void SetFix(THostsErrorAction Value) override { FFix = Value; }
    void SetItem(THostsLine* Value) override { FItem = Value; }
    void SetNewLine(std::string_view Value) override { FNewLine = Value; }

  private:
    THostsLine* FItem;
    THostsErrorAction FFix = heaIgnore;
    std::string FNewLine;
};

using THostsErrorReports = std::vector<std::shared_ptr<IHostsErrorReport>>;

class IHostsScanner {
  public:
    virtual ~IHostsScanner() = default;
    virtual void Clear() = 0;
    // Applies each report's repair in order; true when any line changed. Reports of lines it
    // deleted leave the list (and their Item becomes null), so none points at a freed line.
    virtual bool Fix() = 0;
    virtual int GetErrorsCount() const = 0;
    virtual int GetHijacksCount() const = 0;
    // The reports in the order of the lines; their Fix and ChangeTo may be changed before Fix.
    virtual const THostsErrorReports& GetReports() const = 0;
    // Reports every finding afresh; returns the number of reports.
    virtual int Scan() = 0;
};

class THostsScanner final : public IHostsScanner {
  public:
    // The list is not owned and must outlive the scanner; ADefaultAction is the repair of a
    // line whose address is not one, or whose international name cannot be read for certain.
    THostsScanner(THostsItemList* AHosts, THostsErrorAction ADefaultAction, THostsScannerOptions AOptions);

    void Clear() override;
    bool Fix() override;
    int GetErrorsCount() const override { return FErrorsCount; }
    int GetHijacksCount() const override { return FHijacksCount; }
    const THostsErrorReports& GetReports() const override { return FReports; }
    int Scan() override;

  private:
    void ProposeRepair(const THostsLine& line, IHostsErrorReport& report) const;
    // An invalid name of the line that holds characters the list cannot tell (read byte for byte).
    bool HasNameOfUnknownCharacters(const THostsLine& line) const;

    THostsErrorAction FDefaultAction;
    THostsScannerOptions FOptions;
    THostsErrorReports FReports;
    THostsItemList* FHosts;
    std::int32_t FErrorsCount = 0;
    std::int32_t FHijacksCount = 0;
};

}  // namespace lodestar
