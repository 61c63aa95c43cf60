#pragma once
// The update cycle's states, decisions, failure reports and the worker's message codes.

#include <cstdint>

#include "lib/base/Guid.h"

namespace lodestar {

enum TUpdateManagerStatus : std::uint8_t {
    umsIdle, umsChecking, umsPostCheck, umsDownloading, umsPostDownload, umsLocked
};
enum TUpdatesAvailableAction : std::uint8_t { uaaStop, uaaContinue, uaaUserCancel };
enum TUpdateManagerLastCheckStatus : std::uint8_t { lcsSuccess, lcsFailed, lcsOffline };

// Who started a cycle.
inline constexpr std::uint32_t kUpdateByUser = 1;
inline constexpr std::uint32_t kUpdateByTimer = 2;

// Why a source failed, with the source named by its identifier.
struct TReportUpdateFailure {
    TGuid UpdateSource;
    int ErrorClass = 0;
    int ErrorCode = 0;
};

enum TUpdateErrorClass : int {
    uecNone = 0,          // cancelled, no usable stamp, connection lost during a download
    uecTimeout = 1,
    uecFileNotFound = 2,  // a local source's file is missing
    uecNotSupported = 3,
    uecHttpStatus = 4,    // the answer was not 200, or a 200 could not be used; the code is the status
    uecTempFile = 5,      // the temporary download file could not be created
    uecNoAnswer = 6,      // no answer arrived; the code is the libcurl error
};

// The messages between the update manager and its worker; the values are noted per code.
enum TDownloaderMessage : int {
    dmCheck = 1,               // TUpdateSourceInfoList
    dmDownload = 2,            // TUpdateSourceInfoList
    dmFinish = 3,              // none
    dmCheckBegin = 201,        // none
    dmCheckSource = 202,       // TGuid
    dmCheckSourceDone = 203,   // TUpdateSourceInfoPtr
    dmCheckSourceError = 502,  // TReportUpdateFailure
    dmCheckEnd = 204,          // none
    dmDownloadBegin = 101,     // none
    dmDownloadSource = 102,    // TGuid
    dmDownloadSize = 105,      // std::int64_t, -1 when unknown
    dmDownloadProgress = 103,  // std::int64_t bytes so far
    dmDownloadSourceDone = 104,   // TUpdateSourceInfoPtr
    dmDownloadSourceError = 501,  // TReportUpdateFailure
    dmDownloadEnd = 106,       // none
};

}  // namespace lodestar
