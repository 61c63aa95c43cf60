#pragma once
// One exclusion rule: a wildcard pattern with stars at its ends, or a regular expression,
// naming host names that must never end up in the hosts file.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lodestar {

class TExclusionRegex;

enum TExclusionItemFormat : std::uint8_t { eifWildcard = 0, eifPcre = 1 };

enum TExclusionType : std::uint8_t {
    etWildcardNone = 0,      // "text": the host name itself
    etWildcardBegin = 1,     // "*text": host names ending with the text
    etWildcardEnd = 2,       // "text*": host names beginning with the text
    etWildcardBeginEnd = 3,  // "*text*": host names containing the text
    etPcre = 4,              // a regular expression found anywhere in the host name
};

class IExclusionItem {
  public:
    virtual ~IExclusionItem() = default;

    // The display and storage form: the text with its stars put back.
    virtual std::string AsString() const = 0;
    // The text without stars.
    virtual const std::string& GetExclusion() const = 0;
    virtual TExclusionItemFormat GetItemFormat() const = 0;
    virtual TExclusionType GetItemType() const = 0;
    // Parses AValue as a rule of the given format; false (and the item unchanged) when it is
    // not a valid rule.
    virtual bool SetExclusion(std::string_view AValue, TExclusionItemFormat AFormat) = 0;
    // Whether the rule names AHost. Letter case is ignored in every kind of rule.
    virtual bool Matches(std::string_view AHost) const = 0;
};

class TExclusionItem final : public IExclusionItem {
  public:
    // An empty text of kind etWildcardNone: not a rule until SetExclusion succeeds.
    TExclusionItem() = default;

    std::string AsString() const override;
    const std::string& GetExclusion() const override { return FExclusion; }
    TExclusionItemFormat GetItemFormat() const override { return FType == etPcre ? eifPcre : eifWildcard; }
    TExclusionType GetItemType() const override { return FType; }
    bool SetExclusion(std::string_view AValue, TExclusionItemFormat AFormat) override;
    bool Matches(std::string_view AHost) const override;

  private:
    std::string FExclusion;
    TExclusionType FType = etWildcardNone;
    std::shared_ptr<const TExclusionRegex> FRegex;  // compiled once, for etPcre
};

}  // namespace lodestar
