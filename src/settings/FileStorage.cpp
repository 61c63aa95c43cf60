/*
 * Gives every settings file storage its file checks: whether the file exists, read and write
 * permission through the injected IFileAccess, and the file's folder. Load and Save are left to
 * the subclasses.
 */
#include "settings/FileStorage.h"

#include <filesystem>

#include "settings/GlobalSettings.h"
#include "settings/UserSettings.h"

namespace lodestar {

template <class T>
bool TFileStorageCustom<T>::Exists() const {
    // The error_code form reports a failure such as a denied folder as "does not exist" instead of
    // throwing.
    std::error_code error;
    return std::filesystem::exists(FFileName, error);
}

template <class T>
bool TFileStorageCustom<T>::IsReadable() const {
    return FFileAccess->IsAllowed(FFileName, TAccessCheck::acReadFile);
}

template <class T>
bool TFileStorageCustom<T>::IsWritable() const {
    if (Exists() && !FFileAccess->IsAllowed(FFileName, TAccessCheck::acWriteFile)) return false;
    return FFileAccess->IsAllowed(Path(), TAccessCheck::acCreateInFolder);
}

template <class T>
std::string TFileStorageCustom<T>::Path() const {
    std::string folder = std::filesystem::path(FFileName).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

template class TFileStorageCustom<TUserSettings>;
template class TFileStorageCustom<TGlobalSettings>;

}  // namespace lodestar
