/*
 * Builds a ZIP archive in memory. WriteZip first checks every name and sums the data sizes, before
 * libarchive is touched. It then opens a Deflate ZIP writer whose output goes through
 * AppendCallback into one std::string. Each member is written by WriteMember, and the archive is
 * closed. Any failure returns nothing, and the unique_ptr deleters free the writer and entry on
 * every path out.
 */
#include "lib/archive/ZipWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#include <new>
#include <stdexcept>

namespace lodestar {

namespace {

// Lets unique_ptr free the writer and each entry on every early return.
struct TWriteDeleter {
    void operator()(archive* AArchive) const { archive_write_free(AArchive); }
};
struct TEntryDeleter {
    void operator()(archive_entry* AEntry) const { archive_entry_free(AEntry); }
};

// libarchive hands each piece of finished output here; AData is the string given to
// archive_write_open2, and returning ALength reports every byte as taken.
la_ssize_t AppendCallback(archive* AArchive, void* AData, const void* ABuffer, size_t ALength) {
    // No exception may cross libarchive's C frames: running out of memory is its fatal error.
    try {
        static_cast<std::string*>(AData)->append(static_cast<const char*>(ABuffer), ALength);
    } catch (const std::bad_alloc&) {
        archive_set_error(AArchive, ENOMEM, "Out of memory.");
        return ARCHIVE_FATAL;
    } catch (const std::length_error&) {
        archive_set_error(AArchive, ENOMEM, "Out of memory.");
        return ARCHIVE_FATAL;
    }
    return static_cast<la_ssize_t>(ALength);
}

// "hosts" passes, while "", ".", "..", "a/b" and "a\b" fail.
bool IsPlainName(std::string_view AName) {
    return !AName.empty() && AName != "." && AName != ".." && AName.find_first_of("/\\") == std::string_view::npos;
}

bool WriteMember(archive* AArchive, const TZipMember& AMember) {
    const std::unique_ptr<archive_entry, TEntryDeleter> entry(archive_entry_new());
    if (!entry) return false;
    // A string_view need not end in a null character, so the name is copied for c_str().
    const std::string name(AMember.Name);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size is part of the header, so it is set before archive_write_header.
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(AMember.Data.size()));
    archive_entry_set_mtime(entry.get(), AMember.ModificationTime, 0);
    if (archive_write_header(AArchive, entry.get()) != ARCHIVE_OK) return false;
    std::string_view rest = AMember.Data;
    while (!rest.empty()) {
        // libarchive may take fewer bytes than offered, so the rest is offered again; a count of
        // zero or less fails, which also ends the loop.
        const la_ssize_t written = archive_write_data(AArchive, rest.data(), rest.size());
        if (written <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    return archive_write_finish_entry(AArchive) == ARCHIVE_OK;
}

}  // namespace

std::optional<std::string> WriteZip(std::span<const TZipMember> AMembers) {
    std::size_t total = 0;
    for (const TZipMember& member : AMembers) {
        if (!IsPlainName(member.Name)) return std::nullopt;
        total += member.Data.size();
    }
    std::string output;
    // Hosts text deflates to well under half; a larger archive simply grows.
    output.reserve(total / 2 + 4096);
    const std::unique_ptr<archive, TWriteDeleter> zip(archive_write_new());
    if (!zip || archive_write_set_format_zip(zip.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(zip.get()) != ARCHIVE_OK ||
        archive_write_set_bytes_per_block(zip.get(), 0) != ARCHIVE_OK ||
        archive_write_open2(zip.get(), &output, nullptr, &AppendCallback, nullptr, nullptr) != ARCHIVE_OK) {
        return std::nullopt;
    }
    for (const TZipMember& member : AMembers) {
        if (!WriteMember(zip.get(), member)) return std::nullopt;
    }
    // The archive is incomplete until close succeeds, so a failing close also returns nothing.
    if (archive_write_close(zip.get()) != ARCHIVE_OK) return std::nullopt;
    return output;
}

}  // namespace lodestar
