/*
 * Opens the archive and finds its hosts member in the constructor, then extracts that member on a
 * jthread that appends each piece to a buffer sized for the limit. Result joins the thread and
 * hands back what it returned or threw.
 */
#include "lib/archive/ArrivingHostsMember.h"

namespace lodestar {

TArrivingHostsMember::TArrivingHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat,
                                           const TArchiveLimits& ALimits, std::stop_token AStop)
    : FLimits(ALimits), FResult(OpenHostsMember(FArchive, AFile, AFormat, ALimits, FMember, std::move(AStop))) {}

void TArrivingHostsMember::Start(std::stop_token AStop) {
    // Room for the limit, whatever size the member declares: what comes is what counts.
    FBytes = std::make_unique<TArrivingBytes>(static_cast<std::size_t>(FLimits.MaxSize));
    FThread = std::jthread([this](std::stop_token AExtractionStop) {
        try {
            FResult.Result = FArchive.Extract(
                FMember, FLimits.MaxSize, [this](std::string_view APiece) { return FBytes->Append(APiece); },
                AExtractionStop);
        } catch (...) {
            FFailure = std::current_exception();
        }
        // Finish runs on every path, the exception included, so a reader waiting on the bytes
        // always learns the end; it gets true only for a clean, successful extraction.
        FBytes->Finish(!FFailure && FResult.Result == TArchiveResult::arSuccess);
    });
    // The link needs the thread's stop source, so it can only be made once the thread exists; a
    // stop already requested on AStop takes effect at once.
    FStopLink.emplace(AStop, TStopRequest{FThread.get_stop_source()});
}

THostsMemberExtraction TArrivingHostsMember::Result() {
    // Join first: FResult and FFailure are written by the thread.
    if (FThread.joinable()) FThread.join();
    if (FFailure) std::rethrow_exception(FFailure);
    return FResult;
}

}  // namespace lodestar
