#pragma once
// Which member of an archive holds the hosts file, for every reader of archives (imports,
// downloads, backups) alike.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <stop_token>
#include <string_view>
#include <vector>

#include "lib/archive/ArchiveReader.h"

namespace lodestar {

// The first regular member named AName, compared whole and ignoring ASCII case.
std::optional<std::size_t> FindMember(const std::vector<TArchiveMember>& AMembers, std::string_view AName);

// With `AName`, the first member of that name. Otherwise the first member named "hosts", and
// failing that the last named "hosts.txt". Names are compared whole, as stored (a folder part
// never matches), ignoring ASCII case; only regular members qualify.
std::optional<std::size_t> FindHostsMember(const std::vector<TArchiveMember>& AMembers, std::string_view AName = {});

struct THostsMemberExtraction {
    TArchiveResult Result = TArchiveResult::arSuccess;
    bool Found = false;  // the archive opened and held a member by the rule
    bool Succeeded() const { return Found && Result == TArchiveResult::arSuccess; }
    // Why it did not succeed, for a person: ArchiveResultText, or that no member qualified.
    std::string FailureText() const;
};

// Opens AFile as an archive of AFormat for its hosts member. A ZIP whose central directory is
// damaged or cut off (a download cut short) is read through its members' local headers instead.
TArchiveResult OpenHostsArchive(TArchiveReader& AReader, const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                const TArchiveLimits& ALimits, std::stop_token AStop = {});

// Opens AFile with OpenHostsArchive and finds its hosts member (FindHostsMember with AName): how
// the opening went, Found with AMember set when there is such a member.
THostsMemberExtraction OpenHostsMember(TArchiveReader& AReader, const std::filesystem::path& AFile,
                                       TArchiveFormat AFormat, const TArchiveLimits& ALimits, std::size_t& AMember,
                                       std::stop_token AStop = {}, std::string_view AName = {});

// Opens AFile with OpenHostsArchive and passes its hosts member (FindHostsMember with AName) to
// ASink, within ALimits (the member at most ALimits.MaxSize bytes). Without such a member the
// result is arSuccess with Found false.
THostsMemberExtraction ExtractHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                          const TArchiveLimits& ALimits, const TArchiveSink& ASink,
                                          std::stop_token AStop = {}, std::string_view AName = {});
// The same into AOutput, which holds the member's bytes whole on success and nothing otherwise.
THostsMemberExtraction ExtractHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                          const TArchiveLimits& ALimits, std::string& AOutput,
                                          std::stop_token AStop = {}, std::string_view AName = {});

}  // namespace lodestar
