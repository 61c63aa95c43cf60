#pragma once
// What the network worker gets of a source: a copy it may change freely, handed back to the
// main thread by message, where RefreshSourceInfo carries the results over to the source.
// It names its source by identifier only, so a source deleted meanwhile is simply not found.

#include <memory>
#include <string>
#include <vector>

#include "lib/base/Guid.h"
#include "updater/UpdateSource.h"

namespace lodestar {

struct TUpdateSourceInfo {
    TGuid Id;
    std::string Url;
    bool IsLocal = false;
    // A local source's path; for a remote one the cache file + ".new", where a download lands.
    std::string File;
    TSourceStamp CacheLastModified;
    TSourceStamp LastModified;
    TSourceStamp LastUpdate;
    std::string CheckETag;
    std::string CacheETag;

    const std::string& FileNameNew() const { return File; }
};

using TUpdateSourceInfoPtr = std::shared_ptr<TUpdateSourceInfo>;
using TUpdateSourceInfoList = std::vector<TUpdateSourceInfoPtr>;

TUpdateSourceInfoPtr MakeUpdateSourceInfo(const TUpdateSource& ASource);

// Copies the check's and the download's stamps back and, for a remote source whose ".new"
// file exists, puts it in the cache file's place by one rename.
void RefreshSourceInfo(TUpdateSource& ASource, const TUpdateSourceInfo& AInfo);

}  // namespace lodestar
