#pragma once
// The user's exclusion list: the ordered rules naming host names that must never end up in the
// hosts file, with its two file formats (the current XML one and the legacy line format).

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exclusion/ExclusionItem.h"

namespace lodestar {

using IExclusionItemPtr = std::shared_ptr<IExclusionItem>;

// One thread at a time may use a list.
class IExclusionList {
  public:
    virtual ~IExclusionList() = default;

    // Null outside 0..Count-1.
    virtual IExclusionItemPtr GetItems(int AIndex) const = 0;
    // Appends a rule parsed from S without looking for duplicates; null when S is empty or not a rule.
    virtual IExclusionItemPtr AddExclusion(std::string_view S, TExclusionItemFormat AFormat) = 0;
    // Appends AItem unless a rule of the same format and form (ignoring ASCII case) exists.
    virtual bool AddExclusionItem(const IExclusionItemPtr& AItem) = 0;
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    virtual bool Delete(int AIndex) = 0;
    // The first rule of format AFormat whose AsString equals ARule ignoring ASCII case; null if none.
    virtual IExclusionItemPtr FindRule(std::string_view ARule, TExclusionItemFormat AFormat) const = 0;
    // The rules in list order, valid until the list changes.
    virtual std::span<const IExclusionItemPtr> GetEnumerator() const = 0;
    // The XML format in a plain file; false when the file cannot be read or does not load.
    virtual bool LoadFromFile(const std::filesystem::path& AFile) = 0;
    // The legacy line format; each of these first clears the list.
    virtual bool LoadFromLegacyFile(const std::filesystem::path& AFile, bool AUseRegExp) = 0;
    virtual bool LoadFromLegacyList(const std::vector<std::string>& AList, bool AUseRegExp) = 0;
    virtual bool LoadFromLegacyStream(std::istream& AStream, bool AUseRegExp) = 0;
    // The XML format; appends to the rules already in the list.
    virtual bool LoadFromStream(std::istream& AStream) = 0;
    // Whether rule number AExpressionIndex names the host name AText.
    virtual bool Match(int AExpressionIndex, std::string_view AText) const = 0;
    // Removes that very item (identity, not text).
    virtual bool Remove(const IExclusionItemPtr& AItem) = 0;
    virtual bool SaveToFile(const std::filesystem::path& AFile) const = 0;
    virtual bool SaveToStream(std::ostream& AStream) const = 0;
};

using IExclusionListPtr = std::shared_ptr<IExclusionList>;

class TExclusionList final : public IExclusionList {
  public:
    IExclusionItemPtr GetItems(int AIndex) const override;
    IExclusionItemPtr AddExclusion(std::string_view S, TExclusionItemFormat AFormat) override;
    bool AddExclusionItem(const IExclusionItemPtr& AItem) override;
    void Clear() override { FList.clear(); }
    int Count() const override { return static_cast<int>(FList.size()); }
    bool Delete(int AIndex) override;
    IExclusionItemPtr FindRule(std::string_view ARule, TExclusionItemFormat AFormat) const override;
    std::span<const IExclusionItemPtr> GetEnumerator() const override { return FList; }
    bool LoadFromFile(const std::filesystem::path& AFile) override;
    bool LoadFromLegacyFile(const std::filesystem::path& AFile, bool AUseRegExp) override;
    bool LoadFromLegacyList(const std::vector<std::string>& AList, bool AUseRegExp) override;
    bool LoadFromLegacyStream(std::istream& AStream, bool AUseRegExp) override;
    bool LoadFromStream(std::istream& AStream) override;
    bool Match(int AExpressionIndex, std::string_view AText) const override;
    bool Remove(const IExclusionItemPtr& AItem) override;
    bool SaveToFile(const std::filesystem::path& AFile) const override;
    bool SaveToStream(std::ostream& AStream) const override;

  private:
    // Each regular-expression rule keeps its own compiled expression, so no compiled-expression
    // cache has to follow the indices as rules come and go.
    std::vector<IExclusionItemPtr> FList;
};

}  // namespace lodestar
