#pragma once
// The texts of a bug report: what the report carries about the system and the error, and the
// whole text sent.

#include <string>

namespace lodestar {

inline constexpr const char* kBugReportSubject = "Lodestar Bug Report";
inline constexpr const char* kBugReportForumHint =
    "When submitting a bug, please include the following information:\r\n"
    "- detailed description of your system\r\n"
    "- program version\r\n"
    "- description of the problem, including error codes (if available)";

// The information shown before sending: the YAML report, or without one the product and version
// on one line and the system's description on the next; then, after a line end, the error's
// details when there are any.
std::string BugReportInformation(const std::string& ASystemReport, const std::string& AOsDescription,
                                 const std::string& AExceptionInfo);

// The text sent: the information, an empty line, the user's description.
std::string GetFinalReport(const std::string& AInformation, const std::string& ADescription);

}  // namespace lodestar
