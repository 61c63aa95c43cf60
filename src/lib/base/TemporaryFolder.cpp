/*
 * Uses /tmp for root; otherwise the standard library's choice, which reads the environment.
 */
#include "lib/base/TemporaryFolder.h"

#include <unistd.h>

namespace lodestar {

std::filesystem::path TemporaryFolder(std::error_code& AError) {
    AError.clear();
    return geteuid() == 0 ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path(AError);
}

}  // namespace lodestar
