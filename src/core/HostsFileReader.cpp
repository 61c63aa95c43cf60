/*
 * Turns hosts text from a file, stream, in-memory bytes, a string or a list of strings into
 * THostsLine objects in the target list, one line at a time. Every source ends in ProcessLine,
 * which runs the three events around CreateItem, inserts the line and tells ItemInserted, and in
 * Finish, which records the result and moves the file count on. The import reader overrides
 * CreateItem to filter and place entries, and ItemInserted to record its first and localhost
 * entries; those pointers are kept across loads until SetTarget clears them.
 */
#include "core/HostsFileReader.h"

#include <utility>

#include "lib/text/TextCodec.h"
#include "lib/text/TextReaderOptions.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

using enum TVellTextReadResult;

}  // namespace

IHostsFileReader& THostsFileDefaultReader::OnAfterAddNewItem(THostsFileReaderAfterAddNewItemEvent AEvent) {
    FAfterAddNewItem = std::move(AEvent);
    return *this;
}

IHostsFileReader& THostsFileDefaultReader::OnBeforeAddNewItem(THostsFileReaderBeforeAddNewItemEvent AEvent) {
    FBeforeAddNewItem = std::move(AEvent);
    return *this;
}

IHostsFileReader& THostsFileDefaultReader::OnBeforeParseNewItem(
    THostsFileReaderBeforeParseNewItemEvent AEvent) {
    FBeforeParseNewItem = std::move(AEvent);
    return *this;
}

IHostsFileReader& THostsFileDefaultReader::SetFileCount(std::int32_t ACount) {
    FFileCount = ACount;
    return *this;
}

IHostsFileReader& THostsFileDefaultReader::SetSaveOriginalLine(bool Value) {
    FSaveOriginalLine = Value;
    return *this;
}

IHostsFileReader& THostsFileDefaultReader::SetTarget(THostsItemList* AHosts) {
    FHosts = AHosts;
    return *this;
}

// The default places a line after no target, so each line is appended at the end of the list.
THostsFileDefaultReader::TNewItem THostsFileDefaultReader::CreateItem(std::string_view text) {
    return TNewItem{.Line = std::make_unique<THostsLine>(text, FSaveOriginalLine, FHosts),
                    .Placement = THostsLinePlacement::hlpInsertAfter,
                    .Target = nullptr};
}

bool THostsFileDefaultReader::ProcessLine(const std::string& text, std::int32_t lineNumber) {
    // A stop is checked before a skip, so an event that sets both ends the load without this line.
    if (FBeforeParseNewItem) {
        bool skip = false;
        bool continueLoading = true;
        FBeforeParseNewItem(text, skip, continueLoading);
        if (!continueLoading) return false;
        if (skip) return true;
    }
    TNewItem item = CreateItem(text);
    // CreateItem can drop a line itself, as the import filter does; the unique_ptr then frees it
    // and the add events never see it.
    if (!item.Line || item.Placement == THostsLinePlacement::hlpDrop) return true;
    item.Line->SetLineNumber(lineNumber);
    // The tag tells which load a line came from: the count Finish raises after each load.
    item.Line->SetTag(FFileCount);
    if (FBeforeAddNewItem) {
        bool accept = true;
        // The event may change the placement and the target, so the switch below follows its
        // choice, including hlpDrop.
        FBeforeAddNewItem(item.Line.get(), item.Placement, accept, item.Target);
        if (!accept) return true;
    }
    THostsLine* added = nullptr;
    switch (item.Placement) {
        case THostsLinePlacement::hlpInsertBefore:
            added = FHosts->InsertItemBefore(std::move(item.Line), item.Target);
            break;
        case THostsLinePlacement::hlpInsertAfter:
            added = FHosts->InsertItemAfter(std::move(item.Line), item.Target);
            break;
        case THostsLinePlacement::hlpDrop:
            return true;
    }
    // Runs only for a line that really entered the list, so a vetoed line never becomes a
    // placement target.
    ItemInserted(added);
    if (FAfterAddNewItem) {
        bool continueLoading = true;
        FAfterAddNewItem(added, continueLoading);
        // A line added before the stop stays in the list.
        if (!continueLoading) return false;
    }
    return true;
}

bool THostsFileDefaultReader::Finish(TVellTextReadResult result) {
    FLoadResult = result;
    // With a start count of 0, the first load's lines carry tag 0 and the next load's carry 1; a
    // failed load still raises the count.
    ++FFileCount;
    return result == trrCompleted;
}

template <class TRead>
bool THostsFileDefaultReader::LoadWithTextReader(TRead&& read) {
    // A load without a target still goes through Finish, so it raises the count and reports
    // trrCannotOpen.
    if (!FHosts) return Finish(trrCannotOpen);
    std::int32_t lineNumber = 0;
    bool stoppedByEvent = false;
    const auto onReadLine = [&](const std::string& line, bool& continueReading) {
        // Line numbers start at 1 and count every text line, including skipped and dropped ones.
        continueReading = ProcessLine(line, ++lineNumber);
        // Once an event stops reading, the load reports trrStoppedByCallback, whatever the reader
        // itself returns.
        stoppedByEvent = !continueReading;
    };
    const auto onInformation = [this](const std::shared_ptr<IVellTextFileInformation>& information, bool&) {
        // The encoding changes only when the reader reports one, so otherwise the last known
        // encoding stays.
        if (auto encoding = FileEncodingFromInformation(*information, kHostsTextReaderOptions)) {
            FEncoding = encoding;
        }
    };
    const TVellTextReadResult result = read(onReadLine, onInformation);
    return Finish(stoppedByEvent ? trrStoppedByCallback : result);
}

bool THostsFileDefaultReader::LoadFromFile(const std::string& AFile) {
    return LoadWithTextReader([&](const auto& onReadLine, const auto& onInformation) {
        return TVellTextFileReader().ReadFile(AFile, onReadLine, kHostsTextReaderOptions, {}, onInformation,
                                              &FLineBreak);
    });
}

bool THostsFileDefaultReader::LoadFromBytes(std::string_view ABytes) {
    return LoadWithTextReader([&](const auto& onReadLine, const auto& onInformation) {
        return ReadTextBytes(ABytes, onReadLine, kHostsTextReaderOptions, {}, onInformation, &FLineBreak);
    });
}

bool THostsFileDefaultReader::LoadFromArrivingBytes(const TArrivingBytes& ABytes) {
    return LoadWithTextReader([&](const auto& onReadLine, const auto& onInformation) {
        return ReadArrivingTextBytes(ABytes, onReadLine, kHostsTextReaderOptions, onInformation, &FLineBreak);
    });
}

bool THostsFileDefaultReader::LoadFromStream(std::istream& AStream) {
    return LoadWithTextReader([&](const auto& onReadLine, const auto& onInformation) {
        return TVellTextStreamReader().ReadStream(AStream, onReadLine, kHostsTextReaderOptions, {},
                                                  onInformation, &FLineBreak);
    });
}

bool THostsFileDefaultReader::LoadFromString(std::string_view S) {
    // An empty string never reaches Finish, so the file count is not raised and the result reads
    // trrCompleted.
    if (S.empty()) {
        FLoadResult = trrCompleted;
        return false;
    }
    const bool loaded = LoadFromStrings(SplitTextLines(S));
    // Set after LoadFromStrings, which clears the line break. For "a\r\nb" the first break is at 1
    // and starts with "\r\n", so the line break is "\r\n"; a lone "\r" or "\n" gives one
    // character, and text with no break leaves it empty.
    if (const std::size_t lineBreak = S.find_first_of("\r\n"); lineBreak != std::string_view::npos)
        FLineBreak = S.substr(lineBreak, S.substr(lineBreak).starts_with("\r\n") ? 2 : 1);
    return loaded;
}

bool THostsFileDefaultReader::LoadFromStrings(const std::vector<std::string>& AList) {
    // Reset first, so an empty list reports trrCompleted with no line break and leaves the file
    // count as it was.
    FLoadResult = trrCompleted;
    FLineBreak.clear();
    if (AList.empty()) return false;
    if (!FHosts) return Finish(trrCannotOpen);
    std::int32_t lineNumber = 0;
    for (const std::string& line : AList) {
        if (!ProcessLine(line, ++lineNumber)) return Finish(trrStoppedByCallback);
    }
    return Finish(trrCompleted);
}

IHostsFileImportReader& THostsFileImportReader::SetDisablePossibleHijacks(bool Value) {
    FDisableHijacks = Value;
    return *this;
}

IHostsFileImportReader& THostsFileImportReader::SetImportMode(bool Value) {
    FImportMode = Value;
    return *this;
}

IHostsFileImportReader& THostsFileImportReader::SetImportComments(bool Value) {
    FImportComments = Value;
    return *this;
}

IHostsFileImportReader& THostsFileImportReader::SetImportLocalhost(bool Value) {
    FImportLocalhost = Value;
    return *this;
}

IHostsFileImportReader& THostsFileImportReader::SetImportPossibleHijacks(bool Value) {
    FImportHijacks = Value;
    return *this;
}

IHostsFileReader& THostsFileImportReader::SetTarget(THostsItemList* AHosts) {
    // These pointers lead into the old list and would place new lines relative to lines of a list
    // no longer loaded.
    FFirstEntry = FLocalhostIPv4Entry = FLocalhostIPv6Entry = nullptr;
    return THostsFileDefaultReader::SetTarget(AHosts);
}

bool THostsFileImportReader::FilterEntry(THostsLine& line) const {
    // With hijacks not imported the whole entry is dropped; when they are imported, it may be kept
    // but disabled.
    if (line.IsPossibleHijack()) {
        if (!FImportHijacks) return false;
        if (FDisableHijacks) line.Disable();
    }
    // Localhost is removed only from active entries, and the entry survives only if other valid
    // host names remain.
    if (!line.IsComment() && line.HasLocalhost() && !FImportLocalhost) {
        line.DeleteLocalhost();
        return line.HasValidHostnames();
    }
    return true;
}

void THostsFileImportReader::PlaceActiveEntry(TNewItem& item) {
    const THostsLine& line = *item.Line;
    if (!FFirstEntry) {
        FPendingRoles = rFirstEntry;
        if (line.HasLocalhost()) FPendingRoles |= line.IsIPv4() ? rLocalhostIPv4 : rLocalhostIPv6;
        return;
    }
    // Later entries without localhost are appended at the end.
    if (!line.HasLocalhost()) return;
    if (line.IsIPv4() && !FLocalhostIPv4Entry) {
        item.Placement = THostsLinePlacement::hlpInsertBefore;
        item.Target = FFirstEntry;
        FPendingRoles = rFirstEntry | rLocalhostIPv4;
    } else if (line.IsIPv6() && !FLocalhostIPv6Entry) {
        item.Target = FFirstEntry;
        // The IPv4 localhost line is then the first entry, so the IPv6 line goes right after it
        // and the first entry stays the same.
        if (FLocalhostIPv4Entry) {
            FPendingRoles = rLocalhostIPv6;
        } else {
            item.Placement = THostsLinePlacement::hlpInsertBefore;
            FPendingRoles = rFirstEntry | rLocalhostIPv6;
        }
    }
}

THostsFileDefaultReader::TNewItem THostsFileImportReader::CreateItem(std::string_view text) {
    // A text marked UTF-8 is read without a check, so that a hosts file written back keeps every
    // byte. An imported one that holds other bytes would pass them into the system file, which
    // would then read as single-byte text and its own names and comments as other characters.
    std::string wellFormed;
    if (FImportMode && GetEncoding() == TFileEncoding::feUtf8 && !IsValidUtf8(text)) {
        wellFormed = WellFormedUtf8(text);
        text = wellFormed;
    }
    TNewItem item = THostsFileDefaultReader::CreateItem(text);
    // Cleared for each line, so roles meant for a line that was dropped or vetoed, and so never
    // reached ItemInserted, do not pass to the next line.
    FPendingRoles = 0;
    THostsLine& line = *item.Line;
    if (line.IsEntry()) {
        if (FImportMode && !FilterEntry(line)) {
            item.Placement = THostsLinePlacement::hlpDrop;
        } else if (!line.IsComment()) {
            PlaceActiveEntry(item);
        }
    } else if (FImportMode && !(FImportComments && line.IsComment() && !line.HasErrors())) {
        item.Placement = THostsLinePlacement::hlpDrop;
    }
    return item;
}

void THostsFileImportReader::ItemInserted(THostsLine* line) {
    // Remembered only now: a line that an event dropped must not become a placement target.
    if (FPendingRoles & rFirstEntry) FFirstEntry = line;
    if (FPendingRoles & rLocalhostIPv4) FLocalhostIPv4Entry = line;
    if (FPendingRoles & rLocalhostIPv6) FLocalhostIPv6Entry = line;
    FPendingRoles = 0;
}

}  // namespace lodestar
