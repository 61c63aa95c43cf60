#pragma once
// The folder for a process's temporary files: TMPDIR, or /tmp for a root process, which takes
// no folder from its environment (whoever set it need not be whom root works for).

#include <filesystem>
#include <system_error>

namespace lodestar {

std::filesystem::path TemporaryFolder(std::error_code& AError);

}  // namespace lodestar
