#pragma once
// Writes a hosts list back to text: into strings, into a stream, or safely into a file. A file
// is never written in place: the new text goes to a temporary file beside it, which then
// replaces the file in one rename, so that a reader (the resolver among them) sees either the
// old or the new file and never a missing or torn one.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/HostsItemList.h"
#include "lib/text/TextEncoding.h"
#include "platform/Platform.h"

namespace lodestar {

// Callers show the number in their messages.
enum THostsFileWriterResult : std::uint8_t {
    hfwrSuccess,
    hfwrTempFileCreationFailed,  // the temporary file could not be written; nothing changed
    hfwrRenameOldFileFailed,     // the old file could not be kept for the backup; nothing changed
    hfwrRenameTempFileFailed,    // the file could not be replaced; it keeps its old bytes
    hfwrBackupNotKept,           // the file was replaced, but its previous text could not be kept
    hfwrLinkNotFollowed,         // a symbolic link that leads to no regular file; nothing changed
};

// The file holds the new text: what follows a save (flushing, recording) follows these too.
inline bool HostsFileReplaced(THostsFileWriterResult AResult) {
    return AResult == hfwrSuccess || AResult == hfwrBackupNotKept;
}

class IHostsFileWriter {
  public:
    virtual ~IHostsFileWriter() = default;

    // The old file's mode, owner, group, extended attributes and protective flags are carried
    // over to the new one. With a backup, the old file is kept as AFile + ".bak", without its
    // protective flags. Where AFile is a symbolic link, the file it leads to is replaced in its
    // own folder and the link stays; the backup beside AFile is then a copy of the old text,
    // never a link.
    virtual THostsFileWriterResult SaveToFile(const std::string& AFile, TFileEncoding AEncoding) = 0;
    // The byte order mark of the encoding, then every line followed by the list's line break
    // (the platform's where the list has none). False without a target.
    virtual bool SaveToStream(std::ostream& AStream, TFileEncoding AEncoding) = 0;
    // Appends the text of every line; false without a target.
    virtual bool SaveToStrings(std::vector<std::string>& AList) = 0;
    virtual IHostsFileWriter& SetCreateBackup(bool Value) = 0;
    virtual IHostsFileWriter& SetTarget(const THostsItemList* AHosts) = 0;
    // The system error of the step at which the last SaveToFile failed; after a success, that
    // of a later step that could not undo the save (syncing the folder, protecting the file
    // again), or none.
    virtual std::error_code GetLastError() const = 0;
};

class THostsFileWriter final : public IHostsFileWriter {
  public:
    explicit THostsFileWriter(TPlatform APlatform, const THostsItemList* AHosts = nullptr);

    THostsFileWriterResult SaveToFile(const std::string& AFile, TFileEncoding AEncoding) override;
    bool SaveToStream(std::ostream& AStream, TFileEncoding AEncoding) override;
    bool SaveToStrings(std::vector<std::string>& AList) override;
    IHostsFileWriter& SetCreateBackup(bool Value) override;
    IHostsFileWriter& SetTarget(const THostsItemList* AHosts) override;
    std::error_code GetLastError() const override { return FLastError; }

  private:
    // The whole file's bytes, built once.
    std::string FileBytes(TFileEncoding encoding) const;
    std::string_view LineBreak() const;

    TPlatform FPlatform;
    const THostsItemList* FHosts;
    bool FCreateBackup = true;
    std::error_code FLastError;
};

// The safe save of SaveToFile for bytes built elsewhere (the merge engine's whole text, a restored
// backup as it was): the same temporary file, rename, backup and carried-over attributes.
// `AError` is what GetLastError would give.
THostsFileWriterResult SaveHostsFileBytes(const TPlatform& APlatform, const std::string& AFile,
                                          std::string_view ABytes, bool ACreateBackup, std::error_code& AError);
// The same for bytes made piece by piece, so that a large text need not be held a second time.
THostsFileWriterResult SaveHostsFilePieces(const TPlatform& APlatform, const std::string& AFile,
                                           const TFilePieces& APieces, bool ACreateBackup, std::error_code& AError);

// The processes that hold the file open, for the message about a save that failed; false when
// none does (or none can be seen).
bool GetFileInUseProcessList(const TPlatform& APlatform, const std::string& AFileName,
                             TFileInUseProcessListArray& AProcessList);

}  // namespace lodestar
