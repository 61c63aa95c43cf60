#pragma once
// The update cycle's network side, run as a task: checks sources (HEAD, or a local file's time)
// and downloads the changed ones into the cache folder. Each download lands in
// "<cache>/<GUID>.tmp", is synced and renamed to the cache file + ".new"; the owner moves it
// over the cache file. A failed or cancelled download leaves no file behind.

#include <cstdint>
#include <string>

#include "lib/net/HttpClient.h"
#include "lib/tasks/Task.h"
#include "lib/time/VellDateTime.h"
#include "updater/UpdateManager.h"

namespace lodestar {

struct TDownloaderOptions {
    THttpClientOptions Http;
    std::int64_t MaxListSize = kDefaultMaxListSize;  // a longer body is refused
};

class TDownloaderWorker final : public ITaskWorker {
  public:
    TDownloaderWorker(std::string ATempPath, TDownloaderOptions AOptions)
        : FTempPath(std::move(ATempPath)), FOptions(std::move(AOptions)) {}

    void Execute(TTaskContext& AContext) override;

  private:
    void Check(TTaskContext& AContext, const TUpdateSourceInfoList& AList);
    void Download(TTaskContext& AContext, const TUpdateSourceInfoList& AList);

    std::string FTempPath;
    TDownloaderOptions FOptions;
};

TDownloaderWorkerFactory MakeDownloaderWorkerFactory(TDownloaderOptions AOptions);

// The source editor's test of an address: one HEAD, answered by one message.
struct TQueryUpdateSourceResult {
    std::int64_t Size = -1;
    TDateTime LastModified = 0;  // local time; 0 when the origin gave only an entity tag
    std::string ContentType;
};

enum TQueryUpdateSourceMessage : int {
    qmUsable = 101,     // TQueryUpdateSourceResult
    qmFailed = 102,     // int: the status, 0 when no answer
    qmCancelled = 103,  // none
    qmNoStamp = 104,    // none: 200 without Last-Modified or entity tag
};

class TQueryUpdateSourceWorker final : public ITaskWorker {
  public:
    TQueryUpdateSourceWorker(std::string AUrl, THttpClientOptions AOptions)
        : FUrl(std::move(AUrl)), FOptions(std::move(AOptions)) {}

    void Execute(TTaskContext& AContext) override;

  private:
    std::string FUrl;
    THttpClientOptions FOptions;
};

}  // namespace lodestar
