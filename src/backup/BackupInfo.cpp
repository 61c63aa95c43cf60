/*
 * Classifies backups and writes their hosts text into sinks. The constructor tries the compressed
 * format by content first and falls back to the file name. RestoreBackup switches on the resulting
 * type. The stock text is encoded on the spot, a compressed backup is extracted from a zip through
 * TArchiveReader, and text or enciphered backups are read whole and then written in pieces.
 * Archive results map onto backup read results only in FromArchive.
 */
#include "backup/BackupInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "backup/BackupFile.h"
#include "backup/BackupNames.h"
#include "backup/BackupText.h"
#include "backup/CompressedBackup.h"
#include "backup/LegacyBackup.h"
#include "lib/archive/HostsMember.h"

namespace lodestar {

namespace {

TBackupReadResult FromArchive(TArchiveResult AResult) {
    switch (AResult) {
        case TArchiveResult::arSuccess: return TBackupReadResult::brrSuccess;
        case TArchiveResult::arCannotOpen: return TBackupReadResult::brrCannotRead;
        case TArchiveResult::arOverLimit: return TBackupReadResult::brrOverLimit;
        case TArchiveResult::arCanceled: return TBackupReadResult::brrCanceled;
        case TArchiveResult::arSinkFailed: return TBackupReadResult::brrWriteFailed;
        // Damaged and unsupported archives both report brrDamaged; the return after the switch
        // covers values outside the enum.
        case TArchiveResult::arDamaged:
        case TArchiveResult::arUnsupported: return TBackupReadResult::brrDamaged;
    }
    return TBackupReadResult::brrDamaged;
}

TBackupReadResult Write(const TArchiveSink& ASink, std::string_view ABytes) {
    return ASink(ABytes) ? TBackupReadResult::brrSuccess : TBackupReadResult::brrWriteFailed;
}

TBackupReadResult WritePieces(const TArchiveSink& ASink, const TFilePieces& APieces, std::stop_token AStop) {
    // An empty piece ends the loop, so the end of the text and a stop look the same here; checking
    // AStop afterwards tells cancellation apart from a completed write.
    for (std::string_view piece = APieces(); !piece.empty(); piece = APieces()) {
        if (!ASink(piece)) return TBackupReadResult::brrWriteFailed;
    }
    return AStop.stop_requested() ? TBackupReadResult::brrCanceled : TBackupReadResult::brrSuccess;
}

TBackupReadResult RestoreCompressed(const std::string& AFile, const TArchiveLimits& ALimits, const TArchiveSink& AHosts,
                                    const TArchiveSink* AUpdaterInfo, std::stop_token AStop) {
    TArchiveReader reader;
    // The archive is opened through OpenBackupFile, so extraction obeys the same link, type and
    // owner rules as the listing.
    if (const auto opened = reader.Open(OpenBackupFile(AFile), TArchiveFormat::afZip, ALimits, AStop); opened != TArchiveResult::arSuccess) {
        return FromArchive(opened);
    }
    const auto hosts = FindMember(reader.Members(), kBackupHostsMember);
    // A zip without the hosts member is readable but not a backup, so it is brrUnsupported rather
    // than damaged.
    if (!hosts) return TBackupReadResult::brrUnsupported;
    if (const auto extracted = reader.Extract(*hosts, ALimits.MaxSize, AHosts, AStop);
        extracted != TArchiveResult::arSuccess) {
        return FromArchive(extracted);
    }
    const auto updater = FindMember(reader.Members(), kBackupUpdaterInfoMember);
    // With no updater sink or no updater member, the restore ends as success with the hosts text
    // already written.
    if (!AUpdaterInfo || !updater) return TBackupReadResult::brrSuccess;
    // The updater information is optional: one that is too large, damaged or enciphered is left
    // out (the restore then resets the installed flags) rather than keeping a good text back.
    // It is taken whole before anything reaches the sink, so that nothing of it is half written.
    std::string info;
    const auto extracted = reader.ExtractToString(*updater, ALimits.MaxInfoSize, info, AStop);
    if (extracted == TArchiveResult::arCanceled) return TBackupReadResult::brrCanceled;
    if (extracted != TArchiveResult::arSuccess) return TBackupReadResult::brrSuccess;
    return Write(*AUpdaterInfo, info);
}

}  // namespace

std::string StockHostsText(const TPlatform& APlatform) {
    TTextLines text;
    text.Lines = APlatform.HostsTexts->StockLines();
    text.Encoding = TFileEncoding::feAscii;
    return EncodeLines(text, 0, APlatform.HostsLocation->LineBreak(), false);
}

TBackupInfo::TBackupInfo(const TBackupContext& AContext)
    : FBackupType(bakOriginal), FSize(static_cast<std::int64_t>(StockHostsText(AContext.Platform).size())) {}

TBackupInfo::TBackupInfo(const std::string& AFile, const TBackupContext& AContext) : FFileName(AFile) {
    // Content is tried before the name, so a renamed compressed backup still classifies, and its
    // stored type, date and size win.
    if (TCompressedBackupInfo info; RetrieveInfoFromCompressedBackup(AFile, info, AContext.Limits)) {
        FBackupType = info.BackupType;
        FDate = info.Date;
        FSize = info.HostsFileSize;
        FContainsUpdateInfo = info.ContainsUpdaterInfo;
        return;
    }
    const auto name = ParseBackupName(FileName());
    // An unparsable or unsupported name leaves the entry unsupported, with no date and size -1.
    if (!name || name->Type == bakUnsupported) return;
    FBackupType = name->Type;
    FDate = name->Date;
    // The size is read from the file opened under the backup rules; a refused or unreadable file
    // keeps -1.
    if (const int fd = OpenBackupFile(AFile); fd >= 0) {
        struct stat status {};
        if (fstat(fd, &status) == 0) FSize = status.st_size;
        close(fd);
    }
}

std::string TBackupInfo::FileName() const {
    return std::filesystem::path(FFileName).filename().string();
}

TBackupReadResult RestoreBackup(const TBackupInfo& AInfo, const TBackupContext& AContext, const TArchiveSink& AHosts,
                                const TArchiveSink* AUpdaterInfo, std::stop_token AStop) {
    const std::string_view lineBreak = AContext.Platform.HostsLocation->LineBreak();
    switch (AInfo.BackupType()) {
        case bakOriginal:
            // The stock entry needs no file and ignores AStop.
            return Write(AHosts, StockHostsText(AContext.Platform));
        case bakCompressed:
            return RestoreCompressed(AInfo.FilePath(), AContext.Limits, AHosts, AUpdaterInfo, AStop);
        case bakTextFile:
        case bakEncrypted: {
            TLegacyText text;
            // The legacy text is read whole first, so any failure, cancellation included, returns
            // before a byte reaches the sink.
            if (const auto read = ReadLegacyBackup(AInfo, AContext, AStop, text); read != TBackupReadResult::brrSuccess)
                return read;
            return WritePieces(AHosts, LegacyHostsPieces(text, lineBreak, AStop), AStop);
        }
        case bakUnsupported:
            break;
    }
    // bakUnsupported and any value outside the enum end up here.
    return TBackupReadResult::brrUnsupported;
}

}  // namespace lodestar
