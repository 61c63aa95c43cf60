#pragma once
// The problems the troubleshooting checks find between the hosts file and name resolution, each
// with a title, a description and whether it has been fixed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lodestar {

enum TTroubleshootType { tstInformation = 0, tstWarning = 1, tstHint = 2, tstError = 3 };
enum TTroubleshootState { tssUnfixed = 0, tssFixed = 1, tssFixFailed = 2 };

// The checks, by identifier.
enum : std::uint32_t {
    kIssueResolutionOrder = 4,   // the name service switch asks DNS before (or instead of) the file
    kIssueHostsPath = 3,         // the hosts folder is not /etc
    kIssueServiceAutoStart = 2,  // the caching service starts by itself
    kIssueNoConnection = 6,      // no way out to the internet
    kIssueHostsMissing = 7,
    kIssueHostsUnreadable = 8,
    kIssueBrokenLines = 9,
    kIssueHostsUnsafe = 10,
    kIssueHostsProtected = 11,
    kIssueHostsDisabled = 12,
};

// The word for a type in text output: "information", "warning", "hint", "error".
const char* TroubleshootTypeWord(TTroubleshootType AType);

class ITroubleshootIssue {
  public:
    virtual ~ITroubleshootIssue() = default;
    virtual std::string GetDescription() const = 0;
    virtual std::uint32_t GetID() const = 0;
    virtual std::string GetTitle() const = 0;
    virtual TTroubleshootType GetType() const = 0;
    virtual void SetDescription(const std::string& AValue) = 0;
    virtual void SetTitle(const std::string& AValue) = 0;
    virtual TTroubleshootState GetState() const = 0;
    virtual void SetState(TTroubleshootState AValue) = 0;
};
using ITroubleshootIssuePtr = std::shared_ptr<ITroubleshootIssue>;

class TTroubleshootIssue final : public ITroubleshootIssue {
  public:
    TTroubleshootIssue(std::uint32_t AID, TTroubleshootType AType) : FID(AID), FType(AType) {}

    std::string GetDescription() const override { return FDescription; }
    std::uint32_t GetID() const override { return FID; }
    std::string GetTitle() const override { return FTitle; }
    TTroubleshootType GetType() const override { return FType; }
    void SetDescription(const std::string& AValue) override { FDescription = AValue; }
    void SetTitle(const std::string& AValue) override { FTitle = AValue; }
    TTroubleshootState GetState() const override { return FState; }
    void SetState(TTroubleshootState AValue) override { FState = AValue; }

  private:
    std::uint32_t FID;
    std::string FTitle;
    std::string FDescription;
    TTroubleshootType FType;
    TTroubleshootState FState = tssUnfixed;
};

class TTroubleshootList {
  public:
    void Add(ITroubleshootIssuePtr AIssue) { FIssues.push_back(std::move(AIssue)); }
    ITroubleshootIssuePtr FindIssueByID(std::uint32_t AID) const;
    const std::vector<ITroubleshootIssuePtr>& Items() const { return FIssues; }
    std::size_t Count() const { return FIssues.size(); }

  private:
    std::vector<ITroubleshootIssuePtr> FIssues;
};

}  // namespace lodestar
