// A backup, download or import archive from outside: a ZIP (or, by the first byte, a 7z)
// listed and its members extracted within small limits. The limits must hold on what is
// produced, whatever the archive declares; the hosts member chosen is a regular one; a
// backup's description is read without harm.

#include <string>

#include "FuzzSupport.h"
#include "backup/CompressedBackup.h"
#include "lib/archive/ArchiveReader.h"
#include "lib/archive/FileType.h"
#include "lib/archive/HostsMember.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    if (size == 0) return 0;
    const TArchiveFormat format = data[0] % 2 == 0 ? TArchiveFormat::afZip : TArchiveFormat::af7Zip;
    const std::string_view bytes = fuzz::AsText(data + 1, size - 1);
    DetectFileType(bytes.substr(0, kFileTypeHeadSize), bytes.size());

    const TArchiveLimits limits{.MaxSize = 1 << 20, .MaxInfoSize = 64 << 10, .MaxMembers = 64};
    TArchiveReader reader;
    if (reader.OpenMemory(bytes, format, limits) != TArchiveResult::arSuccess) {
        fuzz::Require(reader.Members().empty(), "a refused archive lists nothing");
        return 0;
    }
    fuzz::Require(reader.Members().size() <= limits.MaxMembers, "no more members than the limit");
    if (const auto hosts = FindHostsMember(reader.Members())) {
        fuzz::Require(reader.Members()[*hosts].Regular, "the hosts member is a regular one");
    }
    for (std::size_t i = 0; i < reader.Members().size(); ++i) {
        std::string content;
        const TArchiveResult result = reader.ExtractToString(i, limits.MaxInfoSize, content);
        fuzz::Require(content.size() <= limits.MaxInfoSize, "an extraction stays within its limit");
        fuzz::Require(result == TArchiveResult::arSuccess || content.empty(), "a failed extraction gives nothing");
        if (result == TArchiveResult::arSuccess) BackupDescriptionTime(content);
    }
    return 0;
}
