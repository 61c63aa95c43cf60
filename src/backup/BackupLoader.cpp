/*
 * Runs one restore into two unnamed files instead of the hosts file, then reparses the hosts text
 * with the normal reader only to count names. The result carries the files and the counts. A stop
 * at any of the checked points returns no result at all, which the caller takes as a cancellation.
 */
#include "backup/BackupLoader.h"

#include "core/HostsFileReader.h"
#include "core/HostsItemList.h"

namespace lodestar {

namespace {

TArchiveSink SinkOf(TUnnamedFile& AFile) {
    return [&AFile](std::string_view APiece) { return AFile.Write(APiece); };
}

}  // namespace

TBackupPreview LoadBackupPreview(const TBackupInfo& AInfo, std::shared_ptr<TBackupInfo> AOriginal,
                                 const TBackupContext& AContext, std::stop_token AStop) {
    TBackupPreview preview;
    auto result = std::make_unique<TBackupLoaderResult>();
    result->OriginalBackupInfo = std::move(AOriginal);
    auto hosts = std::make_unique<TUnnamedFile>();
    auto updater = std::make_unique<TUnnamedFile>();
    // Only the hosts file is required; an unusable updater file only means no updater sink is
    // passed.
    if (!hosts->Valid()) {
        result->Reason = TBackupReadResult::brrWriteFailed;
        preview.Result = std::move(result);
        return preview;
    }
    const TArchiveSink hostsSink = SinkOf(*hosts);
    const TArchiveSink updaterSink = SinkOf(*updater);
    result->Reason = RestoreBackup(AInfo, AContext, hostsSink, updater->Valid() ? &updaterSink : nullptr, AStop);
    // This is checked before the reason, so a stopped restore yields no result even when
    // RestoreBackup reported success.
    if (AStop.stop_requested()) return preview;
    if (result->Reason != TBackupReadResult::brrSuccess) {
        if (result->Reason == TBackupReadResult::brrUnsupported) result->ErrorCode = blecInvalidBackup;
        preview.Result = std::move(result);
        return preview;
    }
    // An empty updater file is dropped, so UpdaterInfo is null when the backup stored none.
    if (updater->Size() == 0) updater.reset();
    // An empty hosts text skips parsing and keeps ErrorCode at blecLoadFailed.
    if (hosts->Size() > 0) {
        // Every line is parsed as loading the file would parse it and counted, but none is kept:
        // the preview shows the text, and a million lines need not sit in memory for a count.
        THostsItemList list;
        THostsFileDefaultReader reader(&list);
        reader.OnBeforeParseNewItem([&](const std::string&, bool&, bool& AContinue) {
            AContinue = !AStop.stop_requested();
        });
        reader.OnBeforeAddNewItem([&](THostsLine* ALine, THostsLinePlacement&, bool& AAccept, THostsLine*&) {
            const int names = ALine->CountHostnames();
            result->HostnamesCount += names;
            // A line with two names adds 2 to both totals if it is an entry not commented out; a
            // commented line with two names adds 2 to the first total only.
            if (ALine->IsEntry() && !ALine->IsComment()) result->HostnamesEnabledCount += names;
            AAccept = false;
        });
        if (reader.LoadFromFile(hosts->Path())) {
            result->ErrorCode = blecSuccess;
        } else if (AStop.stop_requested()) {
            return preview;
        } else {
            // A text that does not parse to its end reports zero counts and keeps blecLoadFailed,
            // yet its files are still handed back.
            result->HostnamesCount = result->HostnamesEnabledCount = 0;
        }
    }
    result->Hosts = std::move(hosts);
    result->UpdaterInfo = std::move(updater);
    preview.Result = std::move(result);
    return preview;
}

}  // namespace lodestar
