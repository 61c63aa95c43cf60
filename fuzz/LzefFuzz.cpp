// A password-protected backup file from outside. A header taken as valid describes data and a
// digest that lie inside the file and do not overlap; deciphering with any password produces
// exactly the declared data or fails, and never more than the limit.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "backup/EncryptedBackupFileReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string_view bytes = fuzz::AsText(data, size);
    if (const auto header = ParseEncryptedBackupHeader(bytes, size)) {
        const std::uint64_t digest = EncryptedBackupDigestSize(header->Hash);
        fuzz::Require(digest > 0 && header->DataSize >= 0, "a supported hash and a size");
        // Checking DataOffset < size first keeps size - DataOffset from wrapping, and comparing
        // DataSize with that remainder avoids adding offset and size together.
        fuzz::Require(header->DataOffset < size && static_cast<std::uint64_t>(header->DataSize) <= size - header->DataOffset,
                      "the data lies inside the file");
        // The digest must start after the fixed header and end at or before the data's first byte,
        // so the two ranges cannot overlap.
        fuzz::Require(header->DigestOffset >= kEncryptedBackupHeaderSize &&
                          header->DigestOffset + digest <= header->DataOffset,
                      "the digest lies between the header and the data");
    }

    // The process id in the name keeps parallel fuzzing processes from writing the same scratch
    // file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("lodestar-fuzz-lzef-" + std::to_string(getpid()));
    // The stream is a temporary, so it is closed and its bytes flushed at the end of this
    // statement, before OpenFile reads the file.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    TEncryptedBackupFileReader reader;
    if (reader.OpenFile(file.string())) {
        // 65536 bytes at most per deciphering.
        constexpr std::uint64_t kLimit = 1 << 16;
        for (const std::string_view password : {"secret", "p"}) {
            std::uint64_t produced = 0;
            const TFileType type = reader.DecryptData(
                [&](std::string_view APiece) { return produced += APiece.size(), true; }, password, kLimit);
            fuzz::Require(produced <= kLimit, "never more than the limit");
            if (type != TFileType::ftError) {
                // A result other than ftError must come with a password that CheckPassword
                // accepts.
                fuzz::Require(reader.CheckPassword(password), "only the right password deciphers");
                // The header is parsed again from the same bytes so that the produced count can be
                // compared with the declared DataSize.
                fuzz::Require(produced == static_cast<std::uint64_t>(
                                              ParseEncryptedBackupHeader(bytes, size)->DataSize),
                              "the whole declared data is deciphered");
            }
        }
    }
    // The scratch file is removed on every run, whether or not it opened.
    std::filesystem::remove(file);
    return 0;
}
