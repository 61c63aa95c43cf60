/*
 * Real file operations and attributes run behind injected faults and in-memory immutable or
 * append-only flags. A protected path refuses changes with operation_not_permitted before any
 * fault is looked up; otherwise the first matching injected fault fails the call, else the real
 * operation runs. Read reports the simulated flags instead of the disk's.
 */
#include "platform/fake/FaultyFileSystem.h"

#include <utility>

namespace lodestar {
namespace {

std::error_code NotPermitted() {
    return std::make_error_code(std::errc::operation_not_permitted);
}

}  // namespace

TFaultyFileSystem::TFaultyFileSystem(std::shared_ptr<IFileOps> ops,
                                     std::shared_ptr<IFileAttributes> attributes)
    : FOps(std::move(ops)), FAttributes(std::move(attributes)) {}

void TFaultyFileSystem::Inject(TInjectedFault fault) {
    FFaults.push_back(std::move(fault));
}

// Clearing both flags drops the path's entry, so Read reports it unprotected.
void TFaultyFileSystem::Protect(const std::string& path, bool immutable, bool appendOnly) {
    if (immutable || appendOnly) {
        FProtected[path] = TProtection{.Immutable = immutable, .AppendOnly = appendOnly};
    } else {
        FProtected.erase(path);
    }
}

// Faults are tried in injection order; an empty Path matches every path, a negative Times never
// runs out, zero is spent. Times 2 fails the first two matching calls and lets the third through.
std::error_code TFaultyFileSystem::TakeFault(TFileFault fault, const std::string& path) {
    for (auto& injected : FFaults) {
        if (injected.Fault != fault || injected.Times == 0) continue;
        if (!injected.Path.empty() && injected.Path != path) continue;
        if (injected.Times > 0) --injected.Times;
        return injected.Error;
    }
    return {};
}

std::error_code TFaultyFileSystem::WritePiecesToNewFile(const std::string& path, const TFilePieces& pieces,
                                                        unsigned mode) {
    if (IsProtected(path)) return NotPermitted();
    // Whole, so that a short write can keep half of the bytes.
    const std::string bytes = JoinPieces(pieces);
    if (auto error = TakeFault(TFileFault::ffCreate, path)) return error;
    // A short write leaves half the bytes on disk (7 of 15) and returns the injected error,
    // ignoring the write's own result.
    if (auto error = TakeFault(TFileFault::ffShortWrite, path)) {
        FOps->WriteNewFile(path, bytes.substr(0, bytes.size() / 2), mode);
        return error;
    }
    auto error = FOps->WriteNewFile(path, bytes, mode);
    if (error) return error;
    // The sync fault is taken only after a whole successful write, so the file holds all bytes yet
    // the call fails.
    return TakeFault(TFileFault::ffSync, path);
}

std::error_code TFaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    // A protected source or target refuses; the fault is looked up by the source path.
    if (IsProtected(from) || IsProtected(to)) return NotPermitted();
    if (auto error = TakeFault(TFileFault::ffRename, from)) return error;
    return FOps->Rename(from, to);
}

std::error_code TFaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    if (IsProtected(from)) return NotPermitted();
    if (auto error = TakeFault(TFileFault::ffRenameNoReplace, from)) return error;
    return FOps->RenameNoReplace(from, to);
}

std::error_code TFaultyFileSystem::Link(const std::string& existing, const std::string& path) {
    // The kernel refuses a second name for an immutable or append-only file.
    if (IsProtected(existing)) return NotPermitted();
    if (auto error = TakeFault(TFileFault::ffLink, existing)) return error;
    return FOps->Link(existing, path);
}

std::error_code TFaultyFileSystem::Remove(const std::string& path) {
    if (IsProtected(path)) return NotPermitted();
    if (auto error = TakeFault(TFileFault::ffRemove, path)) return error;
    return FOps->Remove(path);
}

std::error_code TFaultyFileSystem::SyncFolder(const std::string& folder) {
    if (auto error = TakeFault(TFileFault::ffSyncFolder, folder)) return error;
    return FOps->SyncFolder(folder);
}

std::error_code TFaultyFileSystem::Read(const std::string& path, TFileAttributes& attributes) const {
    // A failing real read is passed on; an unlisted path reads as unprotected whatever the disk
    // says.
    if (auto error = FAttributes->Read(path, attributes)) return error;
    auto protection = FProtected.find(path);
    auto simulated = protection == FProtected.end() ? TProtection{} : protection->second;
    attributes.Immutable = simulated.Immutable;
    attributes.AppendOnly = simulated.AppendOnly;
    return {};
}

std::error_code TFaultyFileSystem::ClearProtection(const std::string& path) {
    // A failed clear keeps the simulated flags; a successful one never touches the disk.
    if (auto error = TakeFault(TFileFault::ffClearProtection, path)) return error;
    FProtected.erase(path);
    return {};
}

std::error_code TFaultyFileSystem::Apply(const std::string& path, const TFileAttributes& attributes) {
    // Protection flags live only in memory, so the real apply gets them cleared; the simulated
    // flags are set even when it fails, and the injected fault is taken only after it succeeds.
    TFileAttributes unprotected = attributes;
    unprotected.Immutable = unprotected.AppendOnly = false;
    auto error = FAttributes->Apply(path, unprotected);
    Protect(path, attributes.Immutable, attributes.AppendOnly);
    if (error) return error;
    return TakeFault(TFileFault::ffApplyAttributes, path);
}

}  // namespace lodestar
