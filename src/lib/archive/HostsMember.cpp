/*
 * Finds and extracts a hosts member from a ZIP or 7z file. OpenHostsArchive opens the archive. A
 * seekable ZIP that fails as damaged is tried once more through its local headers. OpenHostsMember
 * then picks the member by name and reports whether one was found. ExtractWith joins these steps
 * to an extraction callback, which the two ExtractHostsMember overloads supply so that the bytes
 * go to a sink or a string, capped at MaxSize.
 */
#include "lib/archive/HostsMember.h"

#include "lib/base/TextUtils.h"

namespace lodestar {

std::string THostsMemberExtraction::FailureText() const {
    // An archive that opened but holds no hosts member is still a failure for the caller, so it
    // gets its own text; in every other case the archive result's text is used.
    if (Result == TArchiveResult::arSuccess && !Found) return "the archive holds no hosts file (\"hosts\" or \"hosts.txt\")";
    return ArchiveResultText(Result);
}

// Returns the first regular member whose name matches under EqualsIgnoringAsciiCase; folders and
// links are never chosen, even with a matching name.
std::optional<std::size_t> FindMember(const std::vector<TArchiveMember>& AMembers, std::string_view AName) {
    for (std::size_t index = 0; index < AMembers.size(); ++index) {
        if (AMembers[index].Regular && EqualsIgnoringAsciiCase(AMembers[index].Name, AName)) return index;
    }
    return std::nullopt;
}

std::optional<std::size_t> FindHostsMember(const std::vector<TArchiveMember>& AMembers, std::string_view AName) {
    // A name the caller gives is the only one looked for; neither "hosts" nor "hosts.txt" is tried
    // as a fallback.
    if (!AName.empty()) return FindMember(AMembers, AName);
    std::optional<std::size_t> hostsTxt;
    for (std::size_t index = 0; index < AMembers.size(); ++index) {
        const TArchiveMember& member = AMembers[index];
        if (!member.Regular) continue;
        // "hosts" wins as soon as it is seen, even after a "hosts.txt": with members [hosts.txt,
        // HOSTS] the result is 1.
        if (EqualsIgnoringAsciiCase(member.Name, "hosts")) {
            return index;
        } else if (EqualsIgnoringAsciiCase(member.Name, "hosts.txt")) {
            // Of several "hosts.txt" members and no "hosts", the last one is kept: [hosts.txt, x,
            // Hosts.TXT] gives 2.
            hostsTxt = index;
        }
    }
    return hostsTxt;
}

TArchiveResult OpenHostsArchive(TArchiveReader& AReader, const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                const TArchiveLimits& ALimits, std::stop_token AStop) {
    const TArchiveResult opened = AReader.Open(AFile, AFormat, ALimits, AStop);
    // Only a damaged, seekable ZIP is retried. Other failures, and damage in other formats, are
    // returned as they are. Open clears the earlier source and members before the second attempt.
    if (opened != TArchiveResult::arDamaged || AFormat != TArchiveFormat::afZip) return opened;
    return AReader.Open(AFile, TArchiveFormat::afZipStreamed, ALimits, AStop);
}

THostsMemberExtraction OpenHostsMember(TArchiveReader& AReader, const std::filesystem::path& AFile,
                                       TArchiveFormat AFormat, const TArchiveLimits& ALimits, std::size_t& AMember,
                                       std::stop_token AStop, std::string_view AName) {
    THostsMemberExtraction opening;
    opening.Result = OpenHostsArchive(AReader, AFile, AFormat, ALimits, AStop);
    // On failure Found stays false and AMember is left as it was.
    if (opening.Result != TArchiveResult::arSuccess) return opening;
    const auto member = FindHostsMember(AReader.Members(), AName);
    opening.Found = member.has_value();
    // AMember is 0 when nothing was found, so callers must check Found before using it.
    AMember = member.value_or(0);
    return opening;
}

namespace {

// Opens AFile for its hosts member and hands the member's index to AExtract.
template <class TExtract>
THostsMemberExtraction ExtractWith(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                   const TArchiveLimits& ALimits, std::stop_token AStop, std::string_view AName,
                                   TExtract&& AExtract) {
    TArchiveReader archive;
    std::size_t member = 0;
    THostsMemberExtraction extraction = OpenHostsMember(archive, AFile, AFormat, ALimits, member, AStop, AName);
    // With no member found, the result stays that of opening: arSuccess with Found false, which
    // FailureText turns into the message about the missing hosts file.
    if (extraction.Found) extraction.Result = AExtract(archive, member);
    return extraction;
}

}  // namespace

THostsMemberExtraction ExtractHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                          const TArchiveLimits& ALimits, const TArchiveSink& ASink,
                                          std::stop_token AStop, std::string_view AName) {
    return ExtractWith(AFile, AFormat, ALimits, AStop, AName, [&](TArchiveReader& AArchive, std::size_t AMember) {
        // The same stop token bounds both the opening and the extraction.
        return AArchive.Extract(AMember, ALimits.MaxSize, ASink, AStop);
    });
}

THostsMemberExtraction ExtractHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                          const TArchiveLimits& ALimits, std::string& AOutput, std::stop_token AStop,
                                          std::string_view AName) {
    // Cleared first, so the string is empty when the archive fails to open or holds no hosts
    // member.
    AOutput.clear();
    return ExtractWith(AFile, AFormat, ALimits, AStop, AName, [&](TArchiveReader& AArchive, std::size_t AMember) {
        return AArchive.ExtractToString(AMember, ALimits.MaxSize, AOutput, AStop);
    });
}

}  // namespace lodestar
