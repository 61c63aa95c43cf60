#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

// Whether this process may set and clear the immutable and append-only flags.
bool MayChangeProtection() {
    __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[CAP_LINUX_IMMUTABLE / 32].effective & (1u << (CAP_LINUX_IMMUTABLE % 32))) != 0;
}

class TLinuxFileAccess final : public IFileAccess {
  public:
    bool IsAllowed(const std::string& path, TAccessCheck check) const override {
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) return false;
        bool wantsFolder = check == TAccessCheck::acListFolder || check == TAccessCheck::acCreateInFolder;
        if (wantsFolder != S_ISDIR(status.st_mode)) return false;
        if (faccessat(AT_FDCWD, path.c_str(), AccessMode(check), AT_EACCESS) == 0) return true;
        // The kernel refuses writing a protected file whatever its permissions; a save clears the
        // flags first, so they count against writing only when this process cannot clear them.
        return check == TAccessCheck::acWriteFile && errno == EPERM && MayChangeProtection();
    }

  private:
    static int AccessMode(TAccessCheck check) {
        switch (check) {
            case TAccessCheck::acReadFile:
                return R_OK;
            case TAccessCheck::acWriteFile:
                return W_OK;
            case TAccessCheck::acListFolder:
                return R_OK | X_OK;
            case TAccessCheck::acCreateInFolder:
                return W_OK | X_OK;
        }
        return R_OK | W_OK | X_OK;
    }
};

}  // namespace

std::shared_ptr<IFileAccess> MakeLinuxFileAccess() {
    return std::make_shared<TLinuxFileAccess>();
}

}  // namespace lodestar
