/*
 * Names a process by its reported name, else by its executable path.
 */
#include "platform/FileInUse.h"

namespace lodestar {

std::string TFileInUseProcessList::GetNameOrPath() const {
    return Name.empty() ? Path : Name;
}

}  // namespace lodestar
