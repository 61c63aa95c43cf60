#include "core/HostnameCounterWorker.h"

#include <filesystem>
#include <utility>

#include "core/HostsIP.h"
#include "lib/text/TextFileReader.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

constexpr std::chrono::milliseconds kProgressCeiling{1000};
constexpr std::chrono::milliseconds kProgressFloor{500};

}  // namespace

// Follows the decisions of THostsLine::ParseHostsLine that make a line an enabled entry, without
// building the line: this is what keeps counting cheaper than loading.
std::size_t CountEnabledHostnames(std::string_view AHostsLine) {
    const std::string_view text = TrimControl(AHostsLine);
    // A comment or a disabled entry.
    if (text.empty() || text.front() == '#') return 0;
    TWhitespaceTokens tokens(TrimControl(text.substr(0, text.find('#'))));
    std::string_view token;
    if (!tokens.Next(token) || !ParseHostsIP(token)) return 0;
    std::size_t names = 0;
    while (tokens.Next(token)) {
        // A name made only of control characters cannot be stored: the line is kept as broken.
        if (TrimControl(token).empty()) return 0;
        ++names;
    }
    return names;
}

THostnameCounterWorker::THostnameCounterWorker(std::string AFileName, bool AReportProgress,
                                               std::shared_ptr<IFileAccess> AFileAccess,
                                               TVellProgressClock AClock)
    : FFileName(std::move(AFileName)),
      FReportProgress(AReportProgress),
      FFileAccess(std::move(AFileAccess)),
      FClock(std::move(AClock)) {}

void THostnameCounterWorker::Execute(TTaskContext& AContext) {
    TTaskMessage outcome = DoWork(AContext);
    AContext.Send(outcome.Code, std::move(outcome.Value));
}

std::unique_ptr<TVellProgress> THostnameCounterWorker::MakeProgress(TTaskContext& AContext) const {
    if (!FReportProgress) return nullptr;
    auto progress = std::make_unique<TVellProgress>(0, 100, FClock);
    progress->SetOnProgress(
        [&AContext](IVellProgress&, double AProgress) { AContext.Send(hcmProgress, AProgress); });
    progress->SetCeiling(kProgressCeiling);
    progress->SetFloor(kProgressFloor);
    return progress;
}

TTaskMessage THostnameCounterWorker::DoWork(TTaskContext& AContext) const {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_type type = fs::status(FFileName, error).type();
    if (type == fs::file_type::not_found || type == fs::file_type::directory) return {hcmFileNotFound, {}};
    // A pipe or a device could block the reading beyond the reach of cancellation. An unknown
    // type (the file could not be looked at) is left to the access check.
    if (type != fs::file_type::regular && type != fs::file_type::none) return {hcmCannotRead, {}};
    if (!FFileAccess->IsAllowed(FFileName, TAccessCheck::acReadFile)) return {hcmAccessDenied, {}};

    std::int64_t hostCount = 0;
    std::int64_t lineCount = 0;
    const std::unique_ptr<TVellProgress> progress = MakeProgress(AContext);
    const TVellTextReadResult result = TVellTextFileReader().ReadFile(
        FFileName,
        [&](const std::string& ALine, bool& AContinue) {
            hostCount += static_cast<std::int64_t>(CountEnabledHostnames(ALine));
            if (AContext.IsCancelled()) {
                AContinue = false;
            } else if (progress) {
                progress->SetCurrentValue(++lineCount);
            }
        },
        kHostsTextReaderOptions,
        [&](std::uint64_t ACount, bool& AContinue) {
            if (AContext.IsCancelled()) {
                AContinue = false;
            } else if (progress) {
                progress->Reset();
                progress->SetMax(static_cast<std::int64_t>(ACount));
                progress->SetCurrentValue(0);
            }
        });

    // Only a complete reading gives a count: a zero character or a text that is none would
    // otherwise pass a part of the file off as the whole.
    if (result != TVellTextReadResult::trrCompleted && result != TVellTextReadResult::trrStoppedByCallback) {
        return {hcmCannotRead, {}};
    }
    if (AContext.IsCancelled()) return {hcmCanceled, {}};
    return {hcmResult, hostCount};
}

}  // namespace lodestar
