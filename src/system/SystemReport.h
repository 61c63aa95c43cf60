#pragma once
// A snapshot of the facts that explain why names do or do not resolve as the hosts file says:
// the system, the program, the network, the hosts file, the name-service order and the browsers.
// Shown as name and value, and exported as a small YAML document for bug reports.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lodestar {

enum TSystemReportCategory {
    srcAny = 0,
    srcSystem = 1,
    srcProgram = 2,
    srcNetwork = 3,
    srcHosts = 4,
    srcTcpIp = 5,
    srcWebBrowsers = 6,
};

// The YAML word of a category ("system") and its caption ("System").
const char* SystemReportCategoryWord(TSystemReportCategory ACategory);
const char* SystemReportCategoryCaption(TSystemReportCategory ACategory);

class ISystemReportItem {
  public:
    virtual ~ISystemReportItem() = default;
    virtual TSystemReportCategory GetCategory() const = 0;
    virtual std::uint32_t GetID() const = 0;
    virtual bool GetIncludeInYamlReport() const = 0;
    virtual std::string GetName() const = 0;
    virtual std::string GetValue() const = 0;
    // For an included item: the YAML name, else the display name; empty when not included.
    virtual std::string GetYamlName() const = 0;
    // For an included item: the YAML value, else the display value; empty when not included.
    virtual std::string GetYamlValue() const = 0;
};
using ISystemReportItemPtr = std::shared_ptr<const ISystemReportItem>;

class TSystemReportItem final : public ISystemReportItem {
  public:
    TSystemReportItem(TSystemReportCategory ACategory, std::uint32_t AID, std::string AName, std::string AValue,
                      bool AIncludeInYamlReport, std::string AYamlName, std::string AYamlValue);

    TSystemReportCategory GetCategory() const override { return FCategory; }
    std::uint32_t GetID() const override { return FID; }
    bool GetIncludeInYamlReport() const override { return FIncludeYamlReport; }
    std::string GetName() const override { return FName; }
    std::string GetValue() const override { return FValue; }
    std::string GetYamlName() const override;
    std::string GetYamlValue() const override;

  private:
    TSystemReportCategory FCategory;
    std::uint32_t FID;
    std::string FName;
    std::string FValue;
    bool FIncludeYamlReport;
    std::string FYamlName;
    std::string FYamlValue;
};

class ISystemReport {
  public:
    virtual ~ISystemReport() = default;
    virtual void Clear() = 0;
    virtual std::size_t Count() const = 0;
    virtual const std::vector<ISystemReportItemPtr>& Items() const = 0;  // in insertion order
    virtual void Add(ISystemReportItemPtr AItem) = 0;
    // Clears, then collects every fact anew.
    virtual void TakeSnapshot() = 0;
};
using ISystemReportPtr = std::shared_ptr<ISystemReport>;

class ISystemReportExporter {
  public:
    virtual ~ISystemReportExporter() = default;
    // False, and AReport untouched, when there is no report or it is empty.
    virtual bool ExportReport(std::string& AReport) = 0;
};

// The YAML form: the banner, "---", per category its word and its items, "...". Values (and
// names) are written plain unless that would change the document's structure; then they are
// double-quoted with escapes, so that no outside text can add a key or break the document.
class TSystemReportYamlExporter final : public ISystemReportExporter {
  public:
    explicit TSystemReportYamlExporter(ISystemReportPtr AReport) : FReport(std::move(AReport)) {}
    bool ExportReport(std::string& AReport) override;

  private:
    ISystemReportPtr FReport;
};

// A YAML scalar for AText: the text itself when it reads back unchanged as a plain scalar on one
// line, else a double-quoted form.
std::string YamlScalar(const std::string& AText);

}  // namespace lodestar
