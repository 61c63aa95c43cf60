/*
 * Reads a sources document into the manager in two steps. ReadRecords parses the JSON and filters
 * it into records; Import then splits them into sources already listed and new ones and applies
 * the options that are set. The optional callback sees the new records first and may cancel, which
 * adds none and leaves existing sources alone too. Existing sources may get their name, address
 * and install stamp refreshed.
 */
#include "updater/UpdateSourceImporter.h"

#include <set>
#include <sstream>

#include "lib/base/TextUtils.h"
#include "lib/json/Json.h"
#include "lib/json/JsonParser.h"
#include "lib/json/JsonScanner.h"
#include "updater/UpdateManager.h"

namespace lodestar {
namespace {

// Any value that is not a string yields an empty string, which the checks below treat as absent or
// invalid.
std::string StringMember(const IVellJsonValuePtr& AObject, std::string_view AName) {
    const auto value = AObject->GetValues(AName);
    return value->IsString() ? value->AsString() : std::string();
}

// The document's usable records: an identifier, a name and a valid address each, every
// identifier once; nothing without a "sources" array.
std::optional<std::vector<TImportExportSourceInfo>> ReadRecords(std::string_view AText) {
    IVellJsonValuePtr document;
    try {
        // As a stream, so that the byte order mark the export writes (or UTF-16) is understood.
        std::istringstream stream{std::string(AText)};
        document = TVellJson::Parse(stream);
    } catch (const EJsonScanner&) {
        return std::nullopt;
    } catch (const EScannerError&) {
        return std::nullopt;
    }
    if (!document || !document->IsObject()) return std::nullopt;
    const auto sources = document->GetValues("sources");
    if (!sources->IsArray()) return std::nullopt;
    std::vector<TImportExportSourceInfo> records;
    std::set<std::string> seen;
    for (int i = 0; i < sources->Count(); ++i) {
        const auto element = sources->GetByIndex(i);
        if (!element->IsObject()) continue;
        TImportExportSourceInfo record;
        const auto id = TGuid::Parse(StringMember(element, "id"));
        // The identifier is marked seen before the name and address are checked, so a later record
        // with the same identifier is skipped even when the first one was rejected.
        if (!id || id->IsNull() || !seen.insert(id->ToString()).second) continue;
        record.Id = *id;
        record.Name = StringMember(element, "name");
        record.Url = StringMember(element, "url");
        if (IsBlank(record.Name) || HasControlCharacters(record.Name) ||
            !TUpdateSource::ValidateURL(record.Url, record.IsLocal))
            continue;
        record.CompressedFileName = StringMember(element, "compressed_name");
        // An unusable compressed name is dropped, but the record is kept.
        if (HasControlCharacters(record.CompressedFileName)) record.CompressedFileName.clear();
        const std::string date = StringMember(element, "date");
        // The text is kept only when it reads, so an unreadable date imports as not installed.
        if (!HasControlCharacters(date) && TUpdateSource::DateStringToDateTime(date, *record.LastUpdate.Time))
            record.LastUpdate.Text = date;
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace

bool TUpdateSourceImporter::Import(std::istream& AStream) {
    std::ostringstream text;
    text << AStream.rdbuf();
    // Reading to the end sets eof, which still counts as success; any other stream failure returns
    // false without importing.
    return AStream.good() || AStream.eof() ? Import(text.str()) : false;
}

bool TUpdateSourceImporter::Import(std::string_view AText) {
    if (!FManager) return false;
    const auto records = ReadRecords(AText);
    if (!records) return false;
    const bool touchExisting =
        FOptions.Contains(usioUpdateExistingSourcesInfo) || FOptions.Contains(usioImportSourceDate);
    std::vector<TImportExportSourceInfo> existing;
    std::vector<TImportExportSourceInfo> fresh;
    for (const auto& record : *records)
        (touchExisting && FManager->FindUpdate(record.Id) ? existing : fresh).push_back(record);
    // Without the option to update them, records of sources we have are not new either.
    std::erase_if(fresh, [&](const TImportExportSourceInfo& record) { return FManager->FindUpdate(record.Id); });

    bool cancel = false;
    if (FOptions.Contains(usioImportNewSources) && !fresh.empty()) {
        if (FNewSourcesCallback) FNewSourcesCallback(*this, *FManager, cancel, fresh);
        for (const auto& record : fresh) {
            // A cancel set by the callback stops before the first Add, so no new source is added.
            if (cancel) break;
            TUpdateSource* source = FManager->Add(record.Id, record.Name, record.Url, "", false, record.CompressedFileName);
            // A null from Add skips the record, and its date and selection options are not
            // applied.
            if (!source) continue;
            if (FOptions.Contains(usioImportSourceDate)) source->SetLastUpdate(record.LastUpdate);
            if (FOptions.Contains(usioSelectNewSources)) source->SetUseUpdate(true);
        }
    }
    if (!cancel && touchExisting) {
        // The reset runs even when existing is empty, as long as an option touching existing
        // sources is set.
        FManager->ResetInstalledFlags();
        for (const auto& record : existing) {
            TUpdateSource* source = FManager->FindUpdate(record.Id);
            if (FOptions.Contains(usioUpdateExistingSourcesInfo)) {
                // SetName and SetURL keep their own rules, so a protected source keeps its name.
                if (record.Name != source->Name()) source->SetName(record.Name);
                if (record.Url != source->URL()) source->SetURL(record.Url);
            }
            // An undefined imported date replaces the stamp too, which marks the source as not
            // installed.
            if (FOptions.Contains(usioImportSourceDate)) source->SetLastUpdate(record.LastUpdate);
        }
    }
    return true;
}

}  // namespace lodestar
