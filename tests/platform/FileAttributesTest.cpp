/*
 * Tests the Linux attribute calls used when one file replaces another. Read captures a file's
 * mode, owner, group, extended attributes, access control list and protective flags; Apply puts
 * them on a second file; ClearProtection lifts the immutable and append-only flags so a save can
 * go ahead. Most tests prepare the old file with raw system calls, carry its attributes over and
 * compare the result using the same raw calls. Where the file system or the process's privileges
 * lack a feature, the test skips rather than fails.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/linux/LinuxPlatform.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

// Treats these codes as the file system or kernel lacking the feature, so the test skips instead
// of failing; any other code counts as a real error.
bool IsUnsupported(int error) {
    return error == ENOTSUP || error == ENOTTY || error == EINVAL;
}

// Uses EXPECT because a fatal assertion cannot return a value; on failure the zeroed struct is
// returned.
struct stat StatOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status;
}

// Reads at most 256 bytes. A missing attribute, or one too long for the buffer, gives an empty
// string.
std::string RawAttribute(const std::string& path, const char* name) {
    std::string value(256, '\0');
    ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
    return value;
}

// The kernel's form of an access control list: a version word, then entries sorted by tag of a
// 16-bit tag, 16-bit permissions and a 32-bit id, all little-endian.
std::string AccessControlList(std::uint32_t extraUser) {
    std::string bytes;
    // Appends the low size bytes of value, least significant first; put(2, 4) appends the bytes 2,
    // 0, 0, 0.
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    put(2, 4);
    const std::uint32_t undefined = 0xFFFFFFFF;
    struct {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    } entries[] = {{0x01, 6, undefined},
                   {0x02, 4, extraUser},
                   {0x04, 4, undefined},
                   {0x10, 4, undefined},
                   {0x20, 0, undefined}};
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return bytes;
}

class FileAttributes : public ::testing::Test {
  protected:
    TTempFolder FFolder;
    std::string FOld = FFolder.Write("hosts", "old\n");
    std::string FNew = FFolder.Write("hosts.tmp", "new\n");
    std::shared_ptr<IFileAttributes> FAttributes = MakeLinuxFileAttributes();

    // A failed ASSERT here only returns from this helper, so the calling test carries on and
    // reports later failures too.
    void CarryOver() {
        TFileAttributes attributes;
        ASSERT_FALSE(FAttributes->Read(FOld, attributes));
        ASSERT_FALSE(FAttributes->Apply(FNew, attributes));
    }
};

TEST_F(FileAttributes, ModeOwnerAndGroupCarryOver) {
    bool isRoot = geteuid() == 0;
    // A changed owner drops set-id bits, so this also shows the mode is set after the owner.
    ASSERT_EQ(chmod(FOld.c_str(), isRoot ? 02640 : 0640), 0);
    // Only root may give a file away; otherwise both files keep this user's ids, and the checks
    // compare those.
    if (isRoot) {
        ASSERT_EQ(chown(FOld.c_str(), 4321, 4322), 0);
    }
    CarryOver();
    auto status = StatOf(FNew);
    EXPECT_EQ(status.st_mode & 07777, isRoot ? 02640u : 0640u);
    EXPECT_EQ(status.st_uid, StatOf(FOld).st_uid);
    EXPECT_EQ(status.st_gid, StatOf(FOld).st_gid);
}

TEST_F(FileAttributes, ExtendedAttributesCarryOver) {
    // Size 4 stores the four letters without a terminator, which is exactly what RawAttribute
    // reads back.
    if (setxattr(FOld.c_str(), "user.lodestar", "kept", 4, 0) != 0) {
        ASSERT_TRUE(IsUnsupported(errno)) << errno;
        GTEST_SKIP() << "no user extended attributes here";
    }
    CarryOver();
    EXPECT_EQ(RawAttribute(FNew, "user.lodestar"), "kept");
}

TEST_F(FileAttributes, AccessControlListCarriesOver) {
    std::string list = AccessControlList(4321);
    if (setxattr(FOld.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
        ASSERT_TRUE(IsUnsupported(errno)) << errno;
        GTEST_SKIP() << "no access control lists here";
    }
    CarryOver();
    EXPECT_EQ(RawAttribute(FNew, "system.posix_acl_access"), RawAttribute(FOld, "system.posix_acl_access"));
    // The permission bits are compared too, so applying the list must not disturb the mode.
    EXPECT_EQ(StatOf(FNew).st_mode & 0777, StatOf(FOld).st_mode & 0777);
}

TEST_F(FileAttributes, NewFileKeepsNoAccessControlListTheOldOneLacked) {
    std::string list = AccessControlList(4321);
    // A default list on the folder makes files created in it inherit an access list, which the
    // assertion below confirms.
    if (setxattr(FFolder.Path().c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0) {
        ASSERT_TRUE(IsUnsupported(errno)) << errno;
        GTEST_SKIP() << "no access control lists here";
    }
    std::string inheriting = FFolder.Write("hosts.new", "new\n");
    ASSERT_FALSE(RawAttribute(inheriting, "system.posix_acl_access").empty());
    TFileAttributes attributes;
    ASSERT_FALSE(FAttributes->Read(FOld, attributes));
    // The old file has no access list, so applying its attributes must remove the inherited one
    // and leave exactly the old mode.
    ASSERT_FALSE(FAttributes->Apply(inheriting, attributes));
    EXPECT_TRUE(RawAttribute(inheriting, "system.posix_acl_access").empty());
    EXPECT_EQ(StatOf(inheriting).st_mode & 07777, StatOf(FOld).st_mode & 07777);
}

TEST_F(FileAttributes, ProtectiveFlagsAreClearedForASaveAndComeBack) {
    int fd = open(FOld.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The comma operator adds the bits only after GETFLAGS succeeded, and set is true only if both
    // calls did.
    bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL | FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    // errno is saved before close, which could overwrite it.
    int error = errno;
    close(fd);
    if (!set) {
        // EPERM also skips, since setting these flags needs a privilege this process may lack.
        ASSERT_TRUE(IsUnsupported(error) || error == EPERM) << error;
        GTEST_SKIP() << "protective flags cannot be set here";
    }
    TFileAttributes attributes;
    ASSERT_FALSE(FAttributes->Read(FOld, attributes));
    EXPECT_TRUE(attributes.Immutable);
    EXPECT_TRUE(attributes.AppendOnly);
    // The refused rename proves the flags took effect before the read attributes are relied on.
    EXPECT_EQ(std::rename(FNew.c_str(), FOld.c_str()), -1) << "a protected file cannot be replaced";
    // This process can clear the flags, so they do not count against writing.
    EXPECT_TRUE(MakeLinuxFileAccess()->IsAllowed(FOld, TAccessCheck::acWriteFile));

    // Clears both flags but, as the mode check below shows, leaves the mode as it was.
    ASSERT_FALSE(FAttributes->ClearProtection(FOld));
    TFileAttributes cleared;
    ASSERT_FALSE(FAttributes->Read(FOld, cleared));
    EXPECT_FALSE(cleared.IsProtected());
    EXPECT_EQ(cleared.Mode, attributes.Mode);

    // Applying the attributes read while protected puts both flags back, here on the new file.
    ASSERT_FALSE(FAttributes->Apply(FNew, attributes));
    TFileAttributes carried;
    ASSERT_FALSE(FAttributes->Read(FNew, carried));
    EXPECT_TRUE(carried.Immutable);
    EXPECT_TRUE(carried.AppendOnly);
}

TEST_F(FileAttributes, UnprotectedFileNeedsNoClearingAndMissingFileFails) {
    // A file with no flags needs nothing cleared and gives no error. A missing path gives
    // no_such_file_or_directory from both Read and Apply.
    EXPECT_FALSE(FAttributes->ClearProtection(FOld));
    TFileAttributes attributes;
    EXPECT_EQ(FAttributes->Read(FFolder.File("missing"), attributes), std::errc::no_such_file_or_directory);
    EXPECT_EQ(FAttributes->Apply(FFolder.File("missing"), attributes), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace lodestar
