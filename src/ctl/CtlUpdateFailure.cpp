/*
 * Turns an update failure report into a short phrase chosen by its error class. An HTTP status of
 * 200 means the server did answer, but the answer could not be used; any class not listed reads as
 * a network error with its code.
 */
#include "ctl/CtlUpdateFailure.h"

namespace lodestar {

std::string CtlUpdateFailureText(const TReportUpdateFailure& AReport) {
    switch (AReport.ErrorClass) {
        case uecNone: return "cancelled, or no usable answer";
        case uecTimeout: return "timed out";
        case uecFileNotFound: return "file not found";
        case uecNotSupported: return "not supported";
        case uecHttpStatus:
            return AReport.ErrorCode == 200 ? "the answer could not be used (no Last-Modified or ETag, cut short, or too large)"
                                            : "the server answered " + std::to_string(AReport.ErrorCode);
        case uecTempFile: return "the download file could not be created";
        default: return "no answer (network error " + std::to_string(AReport.ErrorCode) + ")";
    }
}

}  // namespace lodestar
