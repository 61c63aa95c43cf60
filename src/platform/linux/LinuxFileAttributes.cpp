// Mode, owner and group come from stat; the protective flags from the inode flags ioctl; the
// extended attributes (the POSIX access control list among them, "system.posix_acl_access") are
// copied as raw values, which needs no ACL library.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/LinuxPlatform.h"

namespace lodestar {
namespace {

constexpr int kProtectiveFlags = FS_IMMUTABLE_FL | FS_APPEND_FL;
constexpr const char* kAccessControlList = "system.posix_acl_access";

std::error_code LastError() {
    return {errno, std::system_category()};
}

// The ioctl's answer when the file system keeps no inode flags.
bool IsUnsupported(int error) {
    return error == ENOTTY || error == ENOTSUP || error == EINVAL;
}

class TFileDescriptor {
  public:
    explicit TFileDescriptor(const std::string& path)
        : FFd(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~TFileDescriptor() {
        if (FFd >= 0) close(FFd);
    }
    TFileDescriptor(const TFileDescriptor&) = delete;
    TFileDescriptor& operator=(const TFileDescriptor&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    int Get() const { return FFd; }

  private:
    int FFd;
};

// The inode flags; 0 where the file system has none. The kernel exchanges them as an int.
std::error_code ReadFlags(int fd, int& flags) {
    flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) return {};
    return IsUnsupported(errno) ? std::error_code() : LastError();
}

std::error_code SetProtectiveFlags(int fd, int wanted) {
    int flags = 0;
    if (auto error = ReadFlags(fd, flags)) return error;
    int changed = (flags & ~kProtectiveFlags) | wanted;
    if (changed == flags) return {};
    return ioctl(fd, FS_IOC_SETFLAGS, &changed) == 0 ? std::error_code() : LastError();
}

std::error_code ReadExtendedAttributes(int fd, std::vector<TExtendedAttribute>& attributes) {
    std::string names;
    for (;;) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? std::error_code() : LastError();
        names.resize(static_cast<std::size_t>(size));
        size = flistxattr(fd, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            break;
        }
        if (errno != ERANGE) return LastError();  // ERANGE: the list grew meanwhile
    }
    for (std::size_t start = 0; start < names.size();) {
        std::size_t end = std::min(names.find('\0', start), names.size());
        TExtendedAttribute attribute{.Name = names.substr(start, end - start), .Value = {}};
        start = end + 1;
        ssize_t size = fgetxattr(fd, attribute.Name.c_str(), nullptr, 0);
        if (size < 0 && errno == ENODATA) continue;  // removed meanwhile
        if (size < 0) return LastError();
        attribute.Value.resize(static_cast<std::size_t>(size));
        size = fgetxattr(fd, attribute.Name.c_str(), attribute.Value.data(), attribute.Value.size());
        if (size < 0) return LastError();
        attribute.Value.resize(static_cast<std::size_t>(size));
        attributes.push_back(std::move(attribute));
    }
    return {};
}

class TLinuxFileAttributes final : public IFileAttributes {
  public:
    std::error_code Read(const std::string& path, TFileAttributes& attributes) const override {
        TFileDescriptor file(path);
        if (!file.IsOpen()) return LastError();
        struct stat status {};
        if (fstat(file.Get(), &status) != 0) return LastError();
        int flags = 0;
        if (auto error = ReadFlags(file.Get(), flags)) return error;
        attributes = TFileAttributes{.Mode = status.st_mode & 07777,
                                     .Owner = status.st_uid,
                                     .Group = status.st_gid,
                                     .Immutable = (flags & FS_IMMUTABLE_FL) != 0,
                                     .AppendOnly = (flags & FS_APPEND_FL) != 0,
                                     .ExtendedAttributes = {}};
        return ReadExtendedAttributes(file.Get(), attributes.ExtendedAttributes);
    }

    std::error_code ClearProtection(const std::string& path) override {
        TFileDescriptor file(path);
        if (!file.IsOpen()) return LastError();
        return SetProtectiveFlags(file.Get(), 0);
    }

    std::error_code Apply(const std::string& path, const TFileAttributes& attributes) override {
        TFileDescriptor file(path);
        if (!file.IsOpen()) return LastError();
        std::error_code first;
        auto keep = [&first](std::error_code error) {
            if (!first) first = error;
        };
        // A protected file takes no other change, so its flags go first and come back last.
        keep(SetProtectiveFlags(file.Get(), 0));
        struct stat status {};
        if (fstat(file.Get(), &status) != 0) keep(LastError());
        // Changing the owner drops the set-id bits, so the mode follows it; the access control
        // list and the mode's group bits mirror each other and agree as read.
        if ((status.st_uid != attributes.Owner || status.st_gid != attributes.Group) &&
            fchown(file.Get(), attributes.Owner, attributes.Group) != 0) {
            keep(LastError());
        }
        for (const auto& attribute : attributes.ExtendedAttributes) {
            if (fsetxattr(file.Get(), attribute.Name.c_str(), attribute.Value.data(), attribute.Value.size(),
                          0) != 0) {
                keep(LastError());
            }
        }
        // A new file may have taken an access control list from the folder's default one.
        if (std::none_of(attributes.ExtendedAttributes.begin(), attributes.ExtendedAttributes.end(),
                         [](const auto& attribute) { return attribute.Name == kAccessControlList; }) &&
            fremovexattr(file.Get(), kAccessControlList) != 0 && errno != ENODATA && errno != ENOTSUP) {
            keep(LastError());
        }
        if (fchmod(file.Get(), attributes.Mode) != 0) keep(LastError());
        int wanted =
            (attributes.Immutable ? FS_IMMUTABLE_FL : 0) | (attributes.AppendOnly ? FS_APPEND_FL : 0);
        keep(SetProtectiveFlags(file.Get(), wanted));
        return first;
    }
};

}  // namespace

std::shared_ptr<IFileAttributes> MakeLinuxFileAttributes() {
    return std::make_shared<TLinuxFileAttributes>();
}

}  // namespace lodestar
