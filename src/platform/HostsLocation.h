#pragma once
// Where the system hosts file lives and what its files are called. The folder and the names are
// facts of the system (on Linux the names are lower case); the suffixes of the safe save are the
// writer's own and the same everywhere.

#include <string>
#include <string_view>

namespace lodestar {

struct THostsFileNames {
    std::string Enabled;   // read by the system resolver
    std::string Disabled;  // the user's entries while the hosts file is switched off
    std::string Backup;    // the copy kept by a backup and by a safe save
};

// A safe save writes `file + kTempFileSuffix`, moves the previous file to `file + kOldFileSuffix`
// and keeps it as `file + kBackupFileSuffix`.
inline constexpr std::string_view kTempFileSuffix = ".tmp";
inline constexpr std::string_view kOldFileSuffix = ".old";
inline constexpr std::string_view kBackupFileSuffix = ".bak";

// Every process resolves names through the hosts file, so one created anew is readable by all.
inline constexpr unsigned kHostsFileMode = 0644;

class IHostsLocation {
  public:
    virtual ~IHostsLocation() = default;

    // The hosts folder with a trailing separator, so that folder + name is a full path.
    virtual std::string HostsFolder() const = 0;
    virtual const THostsFileNames& FileNames() const = 0;
    // The line break of the hosts files the program writes: the system's own, so that its tools
    // read them as they read a file they wrote themselves.
    virtual std::string_view LineBreak() const = 0;
};

}  // namespace lodestar
