/*
 * Runs in a task thread and works through lists of update sources on request, sending a begin
 * message, per-source messages and an end message for each pass. A check stats local files for
 * their modification time and sends a HEAD request for remote ones. From the answer it takes
 * Last-Modified or an entity tag into the shared source info. A download streams a GET into a
 * temporary file through TDownloadFile, which accepts or refuses when the answer begins and, on
 * success, syncs the file and renames it to the ".new" name. TQueryUpdateSourceWorker sends one
 * HEAD request and reports whether the answer carries a usable stamp.
 */
#include "updater/DownloaderWorker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "lib/time/InternetTime.h"

namespace lodestar {
namespace {

using TClock = std::chrono::steady_clock;
// Progress messages go out at most about twice a second; the first written piece is always
// reported.
constexpr auto kProgressInterval = std::chrono::milliseconds(501);

TReportUpdateFailure Report(const TUpdateSourceInfo& AInfo, int AClass, int ACode = 0) {
    return {AInfo.Id, AClass, ACode};
}

// The failure of a request that did not end with a usable answer.
TReportUpdateFailure FailureReport(const TUpdateSourceInfo& AInfo, const THttpResult& AResult) {
    // A cancellation is reported as uecNone. A missing answer carries the curl code, and any other
    // failure carries the HTTP status.
    switch (AResult.Failure) {
        case THttpFailure::hfCancelled: return Report(AInfo, uecNone);
        case THttpFailure::hfTimeout: return Report(AInfo, uecTimeout);
        case THttpFailure::hfNoAnswer: return Report(AInfo, uecNoAnswer, AResult.CurlCode);
        default: return Report(AInfo, uecHttpStatus, static_cast<int>(AResult.Answer.Status));
    }
}

// The current time as a stamp, together with its internet-time text.
TSourceStamp Now() {
    TSourceStamp stamp;
    stamp.Time->SetNow();
    stamp.Text = stamp.Time->AsInternetTime();
    return stamp;
}

// The answer's Last-Modified as a stamp, when it reads.
std::optional<TSourceStamp> LastModifiedOf(const THttpAnswer& AAnswer) {
    TSourceStamp stamp;
    // An empty or unreadable header gives no stamp. A readable one keeps the header text exactly
    // as received.
    if (AAnswer.LastModified.empty() || !stamp.Time->SetInternetTime(AAnswer.LastModified)) return std::nullopt;
    stamp.Text = AAnswer.LastModified;
    return stamp;
}

// write may accept fewer bytes than asked, so the loop continues from where it stopped. For
// example, with 10 bytes a return of 4 leaves 6 for the next call. EINTR retries, while a return
// of 0 or any other error fails.
bool WriteAll(int AFd, std::string_view AData) {
    while (!AData.empty()) {
        const ssize_t written = ::write(AFd, AData.data(), AData.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        AData.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The body of one download: decides on the answer, then streams into the temporary file.
class TDownloadFile final : public IHttpBody {
  public:
    TDownloadFile(TTaskContext& AContext, TUpdateSourceInfo& AInfo, std::string ATempFile)
        : FContext(AContext), FInfo(AInfo), FTempFile(std::move(ATempFile)) {}
    // Closes a descriptor that is still open and removes the temporary name. After Keep has
    // renamed the file, the unlink finds no file and its result is ignored.
    ~TDownloadFile() override { Discard(); }

    // Any status other than 200 is refused. Last-Modified is preferred and clears both entity
    // tags. Without it an entity tag is used, and with neither the answer is refused as
    // uecHttpStatus 200.
    bool Begin(const THttpAnswer& AAnswer) override {
        if (AAnswer.Status != 200) return Refuse(uecHttpStatus, static_cast<int>(AAnswer.Status));
        // The size is sent as the answer states it, before the file is opened.
        FContext.Send(dmDownloadSize, AAnswer.ContentLength);
        if (const auto stamp = LastModifiedOf(AAnswer)) {
            FInfo.LastModified = *stamp;
            FInfo.CacheLastModified = *stamp;
            FInfo.CheckETag.clear();
            FInfo.CacheETag.clear();
        } else if (!AAnswer.ETag.empty()) {
            // Without a Last-Modified the entity tag tells versions apart, and the download's
            // own time stands for the version's.
            const TSourceStamp now = Now();
            FInfo.LastModified = now;
            FInfo.CacheLastModified = now;
            FInfo.CheckETag = AAnswer.ETag;
            FInfo.CacheETag = AAnswer.ETag;
        } else {
            return Refuse(uecHttpStatus, 200);
        }
        // O_EXCL with O_NOFOLLOW fails when the name already exists or is a symbolic link, so only
        // a newly created file is written. The mode 0644 is further reduced by the umask.
        FFd = ::open(FTempFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Either the file is open, or a uecTempFile refusal is recorded and the body is declined.
        return FFd >= 0 || Refuse(uecTempFile, 0);
    }

    bool Write(std::string_view APiece) override {
        // A failed write records no refusal, so Download reports it from the HTTP result.
        if (!WriteAll(FFd, APiece)) return false;
        FReceived += static_cast<std::int64_t>(APiece.size());
        const auto now = TClock::now();
        if (!FLastProgress || now - *FLastProgress >= kProgressInterval) {
            FLastProgress = now;
            FContext.Send(dmDownloadProgress, FReceived);
        }
        return true;
    }

    // Syncs the file and puts it at the ".new" name.
    bool Keep() {
        // FFd is cleared first so that the destructor does not close the descriptor a second time.
        const int fd = FFd;
        FFd = -1;
        // The data is synced before the rename makes it visible at the ".new" name. rename
        // replaces any file already at that name.
        const bool stored = ::fsync(fd) == 0;
        if (::close(fd) != 0 || !stored) return false;
        return std::rename(FTempFile.c_str(), FInfo.FileNameNew().c_str()) == 0;
    }

    const std::optional<TReportUpdateFailure>& Refusal() const { return FRefusal; }

  private:
    // Stores the failure for Download to report, and returns false so the caller declines the
    // body.
    bool Refuse(int AClass, int ACode) {
        FRefusal = Report(FInfo, AClass, ACode);
        return false;
    }

    void Discard() {
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
        ::unlink(FTempFile.c_str());
    }

    TTaskContext& FContext;
    TUpdateSourceInfo& FInfo;
    std::string FTempFile;
    int FFd = -1;
    std::int64_t FReceived = 0;
    std::optional<TClock::time_point> FLastProgress;
    std::optional<TReportUpdateFailure> FRefusal;
};

}  // namespace

void TDownloaderWorker::Execute(TTaskContext& AContext) {
    // Messages are handled until Receive gives none or dmFinish arrives. Unknown codes are
    // ignored.
    while (const auto message = AContext.Receive()) {
        switch (message->Code) {
            case dmCheck:
                // any_cast to a const reference throws std::bad_any_cast if the value holds
                // another type.
                Check(AContext, std::any_cast<const TUpdateSourceInfoList&>(message->Value));
                break;
            case dmDownload:
                Download(AContext, std::any_cast<const TUpdateSourceInfoList&>(message->Value));
                break;
            case dmFinish:
                return;
            default:
                break;
        }
    }
}

void TDownloaderWorker::Check(TTaskContext& AContext, const TUpdateSourceInfoList& AList) {
    AContext.Send(dmCheckBegin);
    // The client is bound to the task's stop token so that a request in progress can be cut short.
    THttpClient client(FOptions.Http, AContext.StopToken());
    for (const TUpdateSourceInfoPtr& info : AList) {
        // Cancellation is checked between sources. An interrupted pass still sends dmCheckEnd.
        if (AContext.IsCancelled()) break;
        AContext.Send(dmCheckSource, info->Id);
        std::optional<TReportUpdateFailure> failure;
        if (info->IsLocal) {
            struct stat status {};
            if (::stat(info->File.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
                failure = Report(*info, uecFileNotFound);
            } else {
                TSourceStamp stamp;
                // The modification time becomes Unix milliseconds. For example, 1 s and
                // 500,000,000 ns give 1500 ms. Local sources set both stamps and leave the entity
                // tags as they were.
                stamp.Time->SetUnixMilliseconds(std::int64_t{status.st_mtim.tv_sec} * 1000 +
                                                status.st_mtim.tv_nsec / 1000000);
                stamp.Text = stamp.Time->AsInternetTime();
                info->LastModified = stamp;
                info->CacheLastModified = stamp;
            }
        } else {
            const THttpResult result = client.Head(info->Url);
            if (!result.Ok()) {
                failure = FailureReport(*info, result);
            } else if (result.Answer.Status != 200) {
                failure = Report(*info, uecHttpStatus, static_cast<int>(result.Answer.Status));
            } else if (const auto stamp = LastModifiedOf(result.Answer)) {
                // Only the check stamp moves. The cached stamp is left for a download to update.
                info->LastModified = *stamp;
                info->CheckETag.clear();
                info->CacheETag.clear();
            } else if (!result.Answer.ETag.empty()) {
                // The tag decides: the cached version when it matches, else a new one as of now.
                const bool same = result.Answer.ETag == info->CacheETag && !info->CacheLastModified.Time->Undefined();
                info->LastModified = same ? info->CacheLastModified : Now();
                info->CheckETag = result.Answer.ETag;
            } else {
                // A 200 answer with neither Last-Modified nor an entity tag is reported as
                // uecHttpStatus 200.
                failure = Report(*info, uecHttpStatus, 200);
            }
        }
        if (failure) AContext.Send(dmCheckSourceError, *failure);
        else AContext.Send(dmCheckSourceDone, info);
    }
    AContext.Send(dmCheckEnd);
}

void TDownloaderWorker::Download(TTaskContext& AContext, const TUpdateSourceInfoList& AList) {
    AContext.Send(dmDownloadBegin);
    THttpClient client(FOptions.Http, AContext.StopToken());
    for (const TUpdateSourceInfoPtr& info : AList) {
        if (AContext.IsCancelled()) break;
        AContext.Send(dmDownloadSource, info->Id);
        // FTempPath is joined directly to the GUID name, so it must end with a path separator.
        TDownloadFile file(AContext, *info, FTempPath + TGuid::Create().ToBareString() + ".tmp");
        // MaxListSize is passed to Get as the download's size limit.
        const THttpResult result = client.Get(info->Url, file, FOptions.MaxListSize);
        // Keep is tried only after a successful GET. A refusal is reported next, ahead of the HTTP
        // result.
        if (result.Ok() && file.Keep()) {
            AContext.Send(dmDownloadSourceDone, info);
        } else if (file.Refusal()) {
            AContext.Send(dmDownloadSourceError, *file.Refusal());
        } else if (result.Ok()) {
            // Reached when the answer completed but Keep failed; this is reported as an HTTP
            // status class with the answer's status, for example 200.
            AContext.Send(dmDownloadSourceError, Report(*info, uecHttpStatus, static_cast<int>(result.Answer.Status)));
        } else {
            AContext.Send(dmDownloadSourceError, FailureReport(*info, result));
        }
    }
    AContext.Send(dmDownloadEnd);
}

// The options are copied into the factory. Each call creates a new worker for the given temporary
// path.
TDownloaderWorkerFactory MakeDownloaderWorkerFactory(TDownloaderOptions AOptions) {
    return [AOptions](const std::string& ATempPath) -> std::unique_ptr<ITaskWorker> {
        return std::make_unique<TDownloaderWorker>(ATempPath, AOptions);
    };
}

void TQueryUpdateSourceWorker::Execute(TTaskContext& AContext) {
    THttpClient client(FOptions, AContext.StopToken());
    const THttpResult result = client.Head(FUrl);
    // Cancellation is read both from the request's result and from the task context.
    if (result.Failure == THttpFailure::hfCancelled || AContext.IsCancelled()) {
        AContext.Send(qmCancelled);
    } else if (!result.Ok() || result.Answer.Status != 200) {
        // Status 0 stands for a request that got no answer at all.
        AContext.Send(qmFailed, static_cast<int>(result.Ok() ? result.Answer.Status : 0));
    } else {
        auto stamp = CreateVellDateTime();
        // An answer is usable with either a readable date or an entity tag. With only a tag, the
        // date sent is 0.
        const bool dated = TUpdateSource::DateStringToDateTime(result.Answer.LastModified, *stamp);
        if (!dated && result.Answer.ETag.empty()) {
            AContext.Send(qmNoStamp);
        } else {
            AContext.Send(qmUsable, TQueryUpdateSourceResult{result.Answer.ContentLength,
                                                             dated ? stamp->AsLocalDateTime() : 0,
                                                             result.Answer.ContentType});
        }
    }
}

}  // namespace lodestar
