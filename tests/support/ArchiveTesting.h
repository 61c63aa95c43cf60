/*
 * Writes zip or 7z archives into a string through libarchive. MakeTestArchive first sets the
 * format and options, then adds each member in order as a header plus data. A write callback
 * appends every byte libarchive emits to the output string. Any libarchive status other than
 * ARCHIVE_OK throws std::runtime_error after the writer is freed.
 */
#pragma once
// Archives the tests build themselves, hostile ones included: any name, symbolic links,
// folders, encrypted members, 7z in one solid block.

#include <archive.h>
#include <archive_entry.h>

#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace lodestar {

struct TTestMember {
    std::string Name;
    std::string Data;
    // For a Symlink, Data is the link target; a Folder ignores Data.
    enum { File, Symlink, Folder } Kind = File;
    // Modification time in seconds; the nanoseconds are always 0.
    std::time_t Time = 1'700'000'000;
};

enum class TTestArchive { Zip, ZipEncrypted, ZipStored, SevenZip };

inline std::string MakeTestArchive(TTestArchive AKind, const std::vector<TTestMember>& AMembers) {
    archive* writer = archive_write_new();
    std::string output;
    // Warnings also throw, since only ARCHIVE_OK passes. The writer is freed before the throw, so
    // a failing call does not leak it.
    const auto check = [&](int AStatus) {
        if (AStatus != ARCHIVE_OK) {
            const std::string message = archive_error_string(writer) ? archive_error_string(writer) : "?";
            archive_write_free(writer);
            throw std::runtime_error("test archive: " + message);
        }
    };
    if (AKind == TTestArchive::SevenZip) {
        check(archive_write_set_format_7zip(writer));
    } else {
        check(archive_write_set_format_zip(writer));
        // Store means the zip members are not compressed.
        if (AKind == TTestArchive::ZipStored) check(archive_write_zip_set_compression_store(writer));
        if (AKind == TTestArchive::ZipEncrypted) {
            // Readers of an encrypted archive need the passphrase "secret".
            check(archive_write_set_options(writer, "zip:encryption=zipcrypt"));
            check(archive_write_set_passphrase(writer, "secret"));
        }
    }
    // Zero bytes per block turns off block padding, so the string holds exactly the archive's
    // bytes.
    check(archive_write_set_bytes_per_block(writer, 0));
    check(archive_write_open2(
        writer, &output, nullptr,
        [](archive*, void* AData, const void* ABuffer, size_t ALength) -> la_ssize_t {
            static_cast<std::string*>(AData)->append(static_cast<const char*>(ABuffer), ALength);
            return static_cast<la_ssize_t>(ALength);
        },
        nullptr, nullptr));
    for (const TTestMember& member : AMembers) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.Name.c_str());
        archive_entry_set_mtime(entry, member.Time, 0);
        archive_entry_set_perm(entry, 0644);
        if (member.Kind == TTestMember::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.Data.c_str());
        } else if (member.Kind == TTestMember::Folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, static_cast<la_int64_t>(member.Data.size()));
        }
        const int status = archive_write_header(writer, entry);
        // The entry is freed before check, so a throwing check leaks no entry.
        archive_entry_free(entry);
        check(status);
        // Only regular files with content get data.
        if (member.Kind == TTestMember::File && !member.Data.empty()) {
            archive_write_data(writer, member.Data.data(), member.Data.size());
        }
    }
    // Closing writes the archive's final structures, which the 7z format emits only at this point,
    // before the string is returned.
    check(archive_write_close(writer));
    archive_write_free(writer);
    return output;
}

}  // namespace lodestar
