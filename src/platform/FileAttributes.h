#pragma once
// The attributes a safe save carries from the old file to the new one. The protective ones (the
// immutable and append-only flags) keep a file from being replaced, so a save clears them first
// and sets them again on the new file together with everything else.

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace lodestar {

struct TExtendedAttribute {
    std::string Name;  // with its name space, such as "user.note" or "system.posix_acl_access"
    std::string Value;
};

struct TFileAttributes {
    std::uint32_t Mode = 0;  // permission bits, set-id and sticky bits
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
    bool Immutable = false;
    bool AppendOnly = false;
    // The access control list travels here too.
    std::vector<TExtendedAttribute> ExtendedAttributes;

    bool IsProtected() const { return Immutable || AppendOnly; }
};

class IFileAttributes {
  public:
    virtual ~IFileAttributes() = default;

    // Flags and extended attributes that the file system does not support are read as none.
    virtual std::error_code Read(const std::string& path, TFileAttributes& attributes) const = 0;

    // Clears the protective flags (leaving every other attribute); nothing to do is a success.
    virtual std::error_code ClearProtection(const std::string& path) = 0;

    // Gives the file exactly the attributes read from another one. Every attribute is tried even
    // after one failed, the protective flags last; the result is the first failure.
    virtual std::error_code Apply(const std::string& path, const TFileAttributes& attributes) = 0;
};

}  // namespace lodestar
