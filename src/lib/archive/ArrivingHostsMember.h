#pragma once
// An archive's hosts member extracted on a thread of its own, so that its first lines can be read
// while the rest is still being inflated: LZMA inflates more slowly than its text is parsed.

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>

#include "lib/archive/HostsMember.h"
#include "lib/text/ArrivingBytes.h"

namespace lodestar {

class TArrivingHostsMember {
  public:
    // Opens AFile as OpenHostsArchive does and, when it holds a hosts member by FindHostsMember's
    // rule, starts extracting it within ALimits. AStop, like the destructor, stops the extraction.
    TArrivingHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat, const TArchiveLimits& ALimits,
                         std::stop_token AStop = {});
    // Stops the extraction and waits for its thread.
    ~TArrivingHostsMember() = default;
    TArrivingHostsMember(const TArrivingHostsMember&) = delete;
    TArrivingHostsMember& operator=(const TArrivingHostsMember&) = delete;

    // False when the archive could not be opened or holds no hosts member; Wait tells why.
    bool Started() const { return FBytes != nullptr; }
    // The member's bytes as they arrive; only once started.
    const TArrivingBytes& Bytes() const { return *FBytes; }
    // Stops the extraction, as when its reader gives up.
    void Stop() { FThread.request_stop(); }
    // Waits for the extraction's end and tells how it went.
    THostsMemberExtraction Wait();

  private:
    struct TStopRequest {
        std::jthread* Thread;
        void operator()() const { Thread->request_stop(); }
    };

    // In this order on purpose: the thread uses the members above it and is stopped and joined by
    // its own destructor before they go; the stop link goes before the thread.
    TArchiveReader FArchive;
    THostsMemberExtraction FResult;
    std::unique_ptr<TArrivingBytes> FBytes;
    std::jthread FThread;
    std::optional<std::stop_callback<TStopRequest>> FStopLink;
};

}  // namespace lodestar
