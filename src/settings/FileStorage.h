#pragma once
// A settings object's file: where it is, whether this process may read and replace it, and how
// the settings go in and out of it.

#include <memory>
#include <string>

#include "platform/FileAccess.h"

namespace lodestar {

template <class T>
class IFileStorage {
  public:
    virtual ~IFileStorage() = default;

    virtual bool Exists() const = 0;
    virtual std::string FileName() const = 0;
    virtual bool IsReadable() const = 0;
    virtual bool IsWritable() const = 0;
    virtual bool Load(T& Target) = 0;
    // The folder of the file, with a trailing separator.
    virtual std::string Path() const = 0;
    virtual bool Save(const T& Source) = 0;
};

class TUserSettings;
class TGlobalSettings;

template <class T>
class TFileStorageCustom : public IFileStorage<T> {
  public:
    TFileStorageCustom(std::string AFileName, std::shared_ptr<IFileAccess> AFileAccess)
        : FFileName(std::move(AFileName)), FFileAccess(std::move(AFileAccess)) {}

    bool Exists() const override;
    std::string FileName() const override { return FFileName; }
    bool IsReadable() const override;
    // The file is replaced by renaming a new one over it, so the folder must take new files as
    // well, and the file itself, when there is one, must be writable. A missing folder is not.
    bool IsWritable() const override;
    std::string Path() const override;

  protected:
    std::string FFileName;
    std::shared_ptr<IFileAccess> FFileAccess;
};

extern template class TFileStorageCustom<TUserSettings>;
extern template class TFileStorageCustom<TGlobalSettings>;

}  // namespace lodestar
