// Every open file of a process shows as a link in /proc/PID/fd; the links of other users'
// processes are visible to root only, which is who saves the system hosts file.

#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

namespace fs = std::filesystem;

// Only /proc entries whose whole name is a decimal number are processes, so "self" or "123abc"
// give nothing.
std::optional<std::uint32_t> ProcessId(const std::string& folderName) {
    std::uint32_t id = 0;
    auto [end, error] = std::from_chars(folderName.data(), folderName.data() + folderName.size(), id);
    if (error != std::errc() || end != folderName.data() + folderName.size()) return std::nullopt;
    return id;
}

bool HoldsOpen(const fs::path& process, const fs::path& file) {
    std::error_code error;
    // An fd folder that cannot be listed, such as another user's when not root or that of a
    // process that ended meanwhile, counts as not holding the file.
    for (fs::directory_iterator it(process / "fd", error), end; !error && it != end; it.increment(error)) {
        std::error_code linkError;
        // Each fd link is compared as a path with the canonical target, and a link that fails to
        // read matches nothing.
        if (fs::read_symlink(it->path(), linkError) == file && !linkError) return true;
    }
    return false;
}

std::string FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

class TLinuxFileInUseProcesses final : public IFileInUseProcesses {
  public:
    TFileInUseProcessListArray GetFileInUseProcessList(const std::string& file) const override {
        TFileInUseProcessListArray processes;
        std::error_code error;
        // Resolving links and relative parts first makes the target comparable with the kernel's
        // absolute fd links. A file that cannot be resolved yields an empty list.
        fs::path target = fs::canonical(file, error);
        if (error) return processes;
        // A read error while walking /proc ends the scan, keeping the processes found so far.
        for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
            auto id = ProcessId(it->path().filename().string());
            if (!id || !HoldsOpen(it->path(), target)) continue;
            std::error_code linkError;
            // An unreadable exe link leaves Path empty. Name is the first line of comm, and an
            // unreadable comm gives an empty name.
            processes.push_back(
                TFileInUseProcessList{.ID = *id,
                                      .Path = fs::read_symlink(it->path() / "exe", linkError).string(),
                                      .Name = FirstLine(it->path() / "comm"),
                                      .Restartable = false});
        }
        return processes;
    }
};

}  // namespace

std::shared_ptr<IFileInUseProcesses> MakeLinuxFileInUseProcesses() {
    return std::make_shared<TLinuxFileInUseProcesses>();
}

}  // namespace lodestar
