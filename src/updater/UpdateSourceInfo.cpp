/*
 * Turns an update source into a detached copy for the network worker, and carries the worker's
 * results back to the source. MakeUpdateSourceInfo copies identity, address and all stamps.
 * RefreshSourceInfo writes back only the two modification stamps and the two ETags. Id, Url and
 * LastUpdate are read for the worker only.
 */
#include "updater/UpdateSourceInfo.h"

#include <cstdio>
#include <filesystem>

namespace lodestar {

TUpdateSourceInfoPtr MakeUpdateSourceInfo(const TUpdateSource& ASource) {
    auto info = std::make_shared<TUpdateSourceInfo>();
    info->Id = ASource.ID();
    info->Url = ASource.URL();
    info->IsLocal = ASource.IsLocal();
    // A remote source's File is its cache name plus ".new": cache "x.txt" gives "x.txt.new". So a
    // download never lands on the cached list itself; RefreshSourceInfo renames it into place
    // afterwards.
    info->File = ASource.IsLocal() ? ASource.FileName() : ASource.FileName() + ".new";
    info->CacheLastModified = ASource.CacheLastModified();
    info->LastModified = ASource.LastModified();
    info->LastUpdate = ASource.LastUpdate();
    info->CheckETag = ASource.CheckETag();
    info->CacheETag = ASource.CacheETag();
    return info;
}

void RefreshSourceInfo(TUpdateSource& ASource, const TUpdateSourceInfo& AInfo) {
    ASource.SetLastModified(AInfo.LastModified);
    ASource.SetCacheLastModified(AInfo.CacheLastModified);
    ASource.SetCheckETag(AInfo.CheckETag);
    ASource.SetCacheETag(AInfo.CacheETag);
    // A local source's File is its own path, so there is no downloaded file to move.
    if (ASource.IsLocal()) return;
    std::error_code error;
    if (std::filesystem::is_regular_file(AInfo.FileNameNew(), error))
        std::rename(AInfo.FileNameNew().c_str(), ASource.FileName().c_str());
}

}  // namespace lodestar
