#include "core/HostsFileWriter.h"

#include <utility>

#include "core/SafeFileCopy.h"
#include "lib/text/TextCodec.h"
#include "lib/text/TextFileAnalysis.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

// Large enough that writing costs few calls, small enough to stay in the processor's cache.
constexpr std::size_t kPieceBytes = 1024 * 1024;
// A piece ends with the line that takes it past kPieceBytes.
constexpr std::size_t kPieceSlack = 4096;

bool IsUtf8(TFileEncoding encoding) {
    return encoding == TFileEncoding::feUtf8 || encoding == TFileEncoding::feUtf8NoMark;
}

// Whether `text` written as Latin-1 reads back as itself: every character fits one byte, and
// the bytes are not well-formed UTF-8 unless all are ASCII (the reader takes UTF-8 first).
bool KeepsLatin1(std::string_view text) {
    TEncodingChecker utf8(TTextEncoding::teUTF8);
    bool ascii = true;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t character = DecodeUtf8(text, pos);
        if (character > 0xFF) return false;
        ascii = ascii && character < 0x80;
        utf8.Feed(static_cast<unsigned char>(character));
    }
    return ascii || !utf8.Finish();
}

// The text of a list's lines in pieces, for a file in `encoding`: a UTF-8 file's pieces are its
// bytes, another encoding's are the text still to be encoded.
class TTextPieces {
  public:
    TTextPieces(const THostsItemList& hosts, std::string_view lineBreak, TFileEncoding encoding)
        : FLine(hosts.begin()), FEnd(hosts.end()), FLineBreak(lineBreak), FEncoding(encoding) {}

    std::string_view operator()() {
        if (FFirst) FPiece.reserve(kPieceBytes + kPieceSlack);
        FPiece.clear();
        if (FFirst && IsUtf8(FEncoding)) FPiece.append(ByteOrderMark(FEncoding));
        for (; FLine != FEnd && FPiece.size() < kPieceBytes; ++FLine) {
            (*FLine)->AppendTo(FPiece);
            FPiece.append(FLineBreak);
        }
        // A first line that spells a mark would read back as marked; the first piece holds it whole.
        if (FFirst && FEncoding == TFileEncoding::feUtf8NoMark) MarkUtf8TextThatSpellsAMark(FPiece);
        FFirst = false;
        return FPiece;
    }

  private:
    IntrusiveList<THostsLine>::Iterator FLine;
    IntrusiveList<THostsLine>::Iterator FEnd;
    std::string_view FLineBreak;
    TFileEncoding FEncoding;
    bool FFirst = true;
    std::string FPiece;
};

// The steps of one safe save of `bytes` over `file`, each undone when a later one fails. The
// backup lies beside `named`, the name the caller gave (a link to `file`, or `file` itself).
class TSafeSave {
  public:
    TSafeSave(const TPlatform& platform, std::string file, const std::string& named)
        : FPlatform(platform),
          FFile(std::move(file)),
          FTemporary(FFile + std::string(kTempFileSuffix)),
          FOld(named + std::string(kOldFileSuffix)),
          FBackup(named + std::string(kBackupFileSuffix)) {}

    THostsFileWriterResult Run(const TFilePieces& pieces, bool createBackup, std::error_code& error) {
        IFileOps& ops = *FPlatform.FileOps;
        IFileAttributes& attributes = *FPlatform.FileAttributes;
        error = ReadOldAttributes();
        if (error) return hfwrTempFileCreationFailed;
        RemoveFile(FPlatform, FOld);  // the leftover of an interrupted save
        error = ops.WritePiecesToNewFile(FTemporary, pieces, FHadFile ? FOldAttributes.Mode : kHostsFileMode);
        if (!error && FHadFile) error = attributes.Apply(FTemporary, WithoutProtection(FOldAttributes));
        if (error) return Fail(hfwrTempFileCreationFailed);
        // The old file itself never leaves its name: the backup is a second name for it, or a copy.
        const bool keepOld = createBackup && FHadFile;
        if (keepOld && (error = KeepOldContent())) return Fail(hfwrRenameOldFileFailed);
        const bool wasProtected = FHadFile && FOldAttributes.IsProtected();
        if (wasProtected && (error = attributes.ClearProtection(FFile)))
            return Fail(hfwrRenameTempFileFailed);
        if ((error = ops.Rename(FTemporary, FFile))) {
            if (wasProtected) attributes.Apply(FFile, FOldAttributes);
            return Fail(hfwrRenameTempFileFailed);
        }
        // From here on the new file is in place; what fails is reported but not undone.
        const auto keep = [&error](std::error_code stepError) {
            if (!error) error = stepError;
        };
        const std::error_code backupError = keepOld ? KeepOldAsBackup() : std::error_code();
        keep(backupError);
        keep(ops.SyncFolder(FolderOf(FFile)));
        if (keepOld && FolderOf(FBackup) != FolderOf(FFile)) keep(ops.SyncFolder(FolderOf(FBackup)));
        if (wasProtected) keep(attributes.Apply(FFile, FOldAttributes));
        return backupError ? hfwrBackupNotKept : hfwrSuccess;
    }

  private:
    std::error_code ReadOldAttributes() {
        auto error = FPlatform.FileAttributes->Read(FFile, FOldAttributes);
        FHadFile = !error;
        return error == std::errc::no_such_file_or_directory ? std::error_code() : error;
    }

    THostsFileWriterResult Fail(THostsFileWriterResult result) {
        RemoveFile(FPlatform, FTemporary);
        RemoveFile(FPlatform, FOld);
        return result;
    }

    // A hard link costs nothing however large the file; a copy serves where the file system or
    // the file's protective flags refuse one.
    std::error_code KeepOldContent() {
        if (!FPlatform.FileOps->Link(FFile, FOld)) return {};
        return WriteFileCopy(FPlatform, FFile, FOld);
    }

    // A backup that cannot be kept does not undo the save.
    std::error_code KeepOldAsBackup() {
        FPlatform.FileAttributes->ClearProtection(FBackup);  // fails for a missing file, which is fine
        auto error = FPlatform.FileOps->Rename(FOld, FBackup);
        if (error) RemoveFile(FPlatform, FOld);
        return error;
    }

    const TPlatform& FPlatform;
    const std::string FFile;
    const std::string FTemporary;
    const std::string FOld;
    const std::string FBackup;
    TFileAttributes FOldAttributes;
    bool FHadFile = false;
};

}  // namespace

THostsFileWriterResult SaveHostsFilePieces(const TPlatform& APlatform, const std::string& AFile,
                                           const TFilePieces& APieces, bool ACreateBackup, std::error_code& AError) {
    AError.clear();
    std::string target;
    if ((AError = ResolveSaveTarget(AFile, target))) return hfwrLinkNotFollowed;
    return TSafeSave(APlatform, std::move(target), AFile).Run(APieces, ACreateBackup, AError);
}

THostsFileWriter::THostsFileWriter(TPlatform APlatform, const THostsItemList* AHosts)
    : FPlatform(std::move(APlatform)), FHosts(AHosts) {}

IHostsFileWriter& THostsFileWriter::SetCreateBackup(bool Value) {
    FCreateBackup = Value;
    return *this;
}

IHostsFileWriter& THostsFileWriter::SetTarget(const THostsItemList* AHosts) {
    FHosts = AHosts;
    return *this;
}

bool THostsFileWriter::SaveToStrings(std::vector<std::string>& AList) {
    if (!FHosts) return false;
    for (const THostsLine* line : *FHosts) AList.push_back(line->ToString());
    return true;
}

std::string_view THostsFileWriter::LineBreak() const {
    return FHosts->GetLineBreak().empty() ? FPlatform.HostsLocation->LineBreak() : FHosts->GetLineBreak();
}

std::string THostsFileWriter::FileBytes(TFileEncoding encoding) const {
    std::string text = JoinPieces(TTextPieces(*FHosts, LineBreak(), encoding));
    if (IsUtf8(encoding)) return text;
    // Text read byte for byte goes back byte for byte; a character added since that one byte
    // cannot hold makes the file UTF-8 rather than a '?'. So do characters whose bytes all pair
    // up as UTF-8 once the one byte that did not is gone ("Ã¿" is the UTF-8 of "ÿ"): the file
    // would read back with other characters, other host names.
    if (encoding == TFileEncoding::feLatin1 && !KeepsLatin1(text)) {
        MarkUtf8TextThatSpellsAMark(text);
        return text;
    }
    std::string bytes(ByteOrderMark(encoding));
    AppendEncodedText(bytes, text, encoding);
    // Single bytes that spell a mark (thorn and y with diaeresis) would read back as UTF-16: the
    // text goes as UTF-8 with its mark, which keeps every character.
    if (!ByteOrderMark(encoding).empty() || !FindByteOrderMark(bytes)) return bytes;
    text.insert(0, ByteOrderMark(TFileEncoding::feUtf8));
    return text;
}

bool THostsFileWriter::SaveToStream(std::ostream& AStream, TFileEncoding AEncoding) {
    if (!FHosts) return false;
    const std::string bytes = FileBytes(AEncoding);
    AStream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(AStream);
}

THostsFileWriterResult THostsFileWriter::SaveToFile(const std::string& AFile, TFileEncoding AEncoding) {
    FLastError.clear();
    if (!FHosts) return hfwrTempFileCreationFailed;
    // Another encoding must see the whole text before it knows its bytes; hosts files in one are small.
    if (!IsUtf8(AEncoding))
        return SaveHostsFileBytes(FPlatform, AFile, FileBytes(AEncoding), FCreateBackup, FLastError);
    return SaveHostsFilePieces(FPlatform, AFile, TTextPieces(*FHosts, LineBreak(), AEncoding), FCreateBackup,
                               FLastError);
}

THostsFileWriterResult SaveHostsFileBytes(const TPlatform& APlatform, const std::string& AFile,
                                          std::string_view ABytes, bool ACreateBackup, std::error_code& AError) {
    return SaveHostsFilePieces(APlatform, AFile, [&ABytes] { return std::exchange(ABytes, {}); }, ACreateBackup,
                               AError);
}

bool GetFileInUseProcessList(const TPlatform& APlatform, const std::string& AFileName,
                             TFileInUseProcessListArray& AProcessList) {
    AProcessList = APlatform.FileInUseProcesses->GetFileInUseProcessList(AFileName);
    return !AProcessList.empty();
}

}  // namespace lodestar
