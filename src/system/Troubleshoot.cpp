/*
 * Turns issue types into the words text output uses, and looks up an issue in a list by its check
 * identifier.
 */
#include "system/Troubleshoot.h"

namespace lodestar {

const char* TroubleshootTypeWord(TTroubleshootType AType) {
    switch (AType) {
        case tstInformation: return "information";
        case tstWarning: return "warning";
        case tstHint: return "hint";
        case tstError: return "error";
    }
    // A value outside the four enumerators gets an empty word.
    return "";
}

// Linear search that returns the first issue with that identifier, or nullptr when none has it.
ITroubleshootIssuePtr TTroubleshootList::FindIssueByID(std::uint32_t AID) const {
    for (const ITroubleshootIssuePtr& issue : FIssues)
        if (issue->GetID() == AID) return issue;
    return nullptr;
}

}  // namespace lodestar
