/*
 * Holds the rules as shared items in a vector, in list order, reached by index, by form or by
 * identity. Adding text parses a fresh item without a duplicate check, while adding an item first
 * looks for one of the same format and form. The file calls only open a binary stream and pass it
 * to the stream loaders and saver.
 */
#include "exclusion/ExclusionList.h"

#include <algorithm>
#include <fstream>

#include "lib/base/TextUtils.h"

namespace lodestar {

IExclusionItemPtr TExclusionList::GetItems(int AIndex) const {
    return AIndex >= 0 && AIndex < Count() ? FList[static_cast<std::size_t>(AIndex)] : nullptr;
}

IExclusionItemPtr TExclusionList::AddExclusion(std::string_view S, TExclusionItemFormat AFormat) {
    if (S.empty()) return nullptr;
    auto item = std::make_shared<TExclusionItem>();
    if (!item->SetExclusion(S, AFormat)) return nullptr;
    FList.push_back(item);
    return item;
}

bool TExclusionList::AddExclusionItem(const IExclusionItemPtr& AItem) {
    // Duplicates are judged by the starred form, so "*Ads.example" is refused when "*ads.example"
    // of the same format is already listed.
    if (!AItem || FindRule(AItem->AsString(), AItem->GetItemFormat())) return false;
    FList.push_back(AItem);
    return true;
}

bool TExclusionList::Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count()) return false;
    FList.erase(FList.begin() + AIndex);
    return true;
}

IExclusionItemPtr TExclusionList::FindRule(std::string_view ARule, TExclusionItemFormat AFormat) const {
    const auto found = std::find_if(FList.begin(), FList.end(), [&](const IExclusionItemPtr& item) {
        return item->GetItemFormat() == AFormat && EqualsIgnoringAsciiCase(item->AsString(), ARule);
    });
    return found != FList.end() ? *found : nullptr;
}

bool TExclusionList::Match(int AExpressionIndex, std::string_view AText) const {
    const IExclusionItemPtr item = GetItems(AExpressionIndex);
    return item && item->Matches(AText);
}

bool TExclusionList::Remove(const IExclusionItemPtr& AItem) {
    // Compares the shared pointers, so an equal rule held by another item is not removed.
    const auto found = std::find(FList.begin(), FList.end(), AItem);
    if (!AItem || found == FList.end()) return false;
    FList.erase(found);
    return true;
}

bool TExclusionList::LoadFromFile(const std::filesystem::path& AFile) {
    std::ifstream file(AFile, std::ios::binary);
    return file && LoadFromStream(file);
}

bool TExclusionList::LoadFromLegacyFile(const std::filesystem::path& AFile, bool AUseRegExp) {
    std::ifstream file(AFile, std::ios::binary);
    return file && LoadFromLegacyStream(file, AUseRegExp);
}

bool TExclusionList::SaveToFile(const std::filesystem::path& AFile) const {
    std::ofstream file(AFile, std::ios::binary | std::ios::trunc);
    if (!file || !SaveToStream(file)) return false;
    // Closing flushes the buffer, and checking fail afterwards makes a failed final write count as
    // a failed save.
    file.close();
    return !file.fail();
}

}  // namespace lodestar
