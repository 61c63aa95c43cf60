#pragma once
// What this process may do with a file or folder, decided by the system's own permission check
// for the process's effective identity.

#include <string>

namespace lodestar {

enum class TAccessCheck {
    acReadFile,        // read an existing file
    acWriteFile,       // write an existing file
    acListFolder,      // list a folder and reach the files in it
    acCreateInFolder,  // create (and rename) files in a folder
};

class IFileAccess {
  public:
    virtual ~IFileAccess() = default;

    // False as well when the path is missing or is a folder where a file is asked about (and the
    // other way round).
    virtual bool IsAllowed(const std::string& path, TAccessCheck check) const = 0;
};

}  // namespace lodestar
