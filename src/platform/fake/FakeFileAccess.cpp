/*
 * A denied path and check pair refuses without asking the real checks; every other pair is passed
 * through.
 */
#include "platform/fake/FakeFileAccess.h"

namespace lodestar {

bool TFakeFileAccess::IsAllowed(const std::string& path, TAccessCheck check) const {
    return !FDenied.contains({path, check}) && FReal->IsAllowed(path, check);
}

}  // namespace lodestar
