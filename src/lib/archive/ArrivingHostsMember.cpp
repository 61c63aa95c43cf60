#include "lib/archive/ArrivingHostsMember.h"

#include <algorithm>

namespace lodestar {

TArrivingHostsMember::TArrivingHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                           const TArchiveLimits& ALimits, std::stop_token AStop) {
    FResult.Result = OpenHostsArchive(FArchive, AFile, AFormat, ALimits, AStop);
    if (FResult.Result != TArchiveResult::arSuccess) return;
    const std::optional<std::size_t> member = FindHostsMember(FArchive.Members());
    if (!member) return;
    FResult.Found = true;
    // The room a member declares, or the limit when it declares none; a member that brings more
    // than it declared does not fit and fails.
    const std::int64_t declared = FArchive.Members()[*member].Size;
    const std::uint64_t room = declared > 0 ? std::min<std::uint64_t>(declared, ALimits.MaxSize) : ALimits.MaxSize;
    FBytes = std::make_unique<TArrivingBytes>(static_cast<std::size_t>(room));
    const std::uint64_t limit = ALimits.MaxSize;
    FThread = std::jthread([this, index = *member, limit](std::stop_token AExtractionStop) {
        FResult.Result = FArchive.Extract(
            index, limit, [this](std::string_view APiece) { return FBytes->Append(APiece); }, AExtractionStop);
        FBytes->Finish(FResult.Result == TArchiveResult::arSuccess);
    });
    FStopLink.emplace(AStop, TStopRequest{&FThread});
}

THostsMemberExtraction TArrivingHostsMember::Wait() {
    if (FThread.joinable()) FThread.join();
    return FResult;
}

}  // namespace lodestar
