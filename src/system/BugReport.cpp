/*
 * Builds the bug report's two texts by joining strings with CRLF line ends; inputs are checked
 * only for being empty.
 */
#include "system/BugReport.h"

#include "system/SystemReporter.h"

namespace lodestar {

std::string BugReportInformation(const std::string& ASystemReport, const std::string& AOsDescription,
                                 const std::string& AExceptionInfo) {
    // A non-empty system report is used whole, with no OS line added; only an empty one falls back
    // to the version line.
    std::string text = ASystemReport.empty()
                           ? std::string("Lodestar ") + kLodestarVersionText + "\r\n" + AOsDescription
                           : ASystemReport;
    if (!AExceptionInfo.empty()) text += "\r\n" + AExceptionInfo;
    return text;
}

std::string GetFinalReport(const std::string& AInformation, const std::string& ADescription) {
    return AInformation + "\r\n\r\n" + ADescription;
}

}  // namespace lodestar
