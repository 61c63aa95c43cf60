#pragma once
// An archive's hosts member extracted on a thread of its own, so that its first lines can be read
// while the rest is still being inflated: LZMA inflates more slowly than its text is parsed.

#include <exception>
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
    // Opens AFile as OpenHostsArchive does and looks for its hosts member by FindHostsMember's
    // rule; Result tells whether there is one.
    TArrivingHostsMember(const std::filesystem::path& AFile, TArchiveFormat AFormat, const TArchiveLimits& ALimits,
                         std::stop_token AStop = {});
    // Stops the extraction and waits for its thread.
    ~TArrivingHostsMember() = default;
    TArrivingHostsMember(const TArrivingHostsMember&) = delete;
    TArrivingHostsMember& operator=(const TArrivingHostsMember&) = delete;

    // Starts extracting the member found, within the limits. AStop, like Stop and the destructor,
    // stops the extraction.
    void Start(std::stop_token AStop = {});
    // The member's bytes as they arrive, once started.
    const TArrivingBytes& Bytes() const { return *FBytes; }
    // Stops the extraction, as when its reader gives up.
    void Stop() { FThread.request_stop(); }
    // How the opening went, and once started how the extraction went, after its end. Rethrows
    // what the extraction threw (memory running out).
    THostsMemberExtraction Result();

  private:
    struct TStopRequest {
        std::stop_source Source;
        void operator()() const { Source.request_stop(); }
    };

    // In this order on purpose: the thread uses the members above it and is stopped and joined by
    // its own destructor before they go; the stop link goes before the thread.
    TArchiveReader FArchive;
    TArchiveLimits FLimits;
    std::size_t FMember = 0;
    THostsMemberExtraction FResult;
    std::exception_ptr FFailure;
    std::unique_ptr<TArrivingBytes> FBytes;
    std::jthread FThread;
    std::optional<std::stop_callback<TStopRequest>> FStopLink;
};

}  // namespace lodestar
