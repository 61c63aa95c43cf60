#pragma once
// The system hosts file: where it lives, whether it is enabled, what this process may do with
// it, and switching it off and on without losing the user's entries. Disabling keeps the
// entries under the disabled name and puts a short placeholder in place of the enabled file;
// the state is a fact of the folder (disabled exactly when the disabled file exists), so every
// manager on the same folder agrees. Windows register listeners here to hear of changes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "lib/base/EnumSet.h"
#include "platform/Platform.h"

namespace lodestar {

enum THostsFileState : std::uint8_t { hfsEnabled, hfsDisabled };

enum TFilePermission : std::uint8_t { fpAllowRead, fpAllowWrite };
using TFilePermissions = TEnumSet<TFilePermission>;

class IHostsFileManager;

using THostsFileChangeEvent = std::function<void(IHostsFileManager& Sender)>;

// One listener. Owner and Method together tell registrations apart: two windows that register
// the same handler are two listeners, and both hear of changes.
struct THostsFileChangeEventDelegate {
    const void* Owner = nullptr;  // the object that registered it
    std::string Method;           // the handler's name within its owner
    THostsFileChangeEvent Delegate;
};

// Waits between the tries of a switch; tests pass one that does not wait.
using THostsFileSleep = std::function<void(std::chrono::milliseconds)>;

class IHostsFile {
  public:
    virtual ~IHostsFile() = default;

    virtual std::string DisabledHostsFilePath() const = 0;
    virtual std::string EnabledHostsFilePath() const = 0;
    // The hosts folder without, and with, its trailing separator.
    virtual std::string GetDatabasePath() const = 0;
    virtual std::string GetHostsPath() const = 0;
    // SetState with the error discarded.
    virtual void SetEnabled(bool Value) = 0;
    // True when this process may not create files in the hosts folder.
    virtual bool GetPathReadOnly() const = 0;
    virtual bool GetEnabled() const = 0;
    // Whether the active hosts file exists.
    virtual bool GetHostsFileExists() const = 0;
    // What this process may do with the enabled file (with the folder while there is none).
    virtual TFilePermissions GetFilePermissions() const = 0;
    // The active hosts file's size in bytes; 0 when it is missing.
    virtual std::uint64_t GetFileSize() const = 0;
    virtual THostsFileState GetState() const = 0;
    // The active hosts file: the enabled file while enabled, the disabled one while disabled,
    // so that editing, scanning and backing up always work on the user's entries.
    virtual std::string HostsFile() const = 0;
    // True when the state is `Value` afterwards. `AErrorCode` holds the system error of the step
    // that failed (none when writing is not allowed); after a success, that of a later step
    // that did not undo the switch (syncing the folder, protecting the file again), or none.
    virtual bool SetState(THostsFileState Value, std::error_code& AErrorCode) = 0;
    // The same, retried up to `NumberOfAttempts` more times (at least 1) every
    // `AttemptInterval` (1000 ms when 0) while it fails.
    virtual bool SetState(THostsFileState Value, std::error_code& AErrorCode, int NumberOfAttempts,
                          std::chrono::milliseconds AttemptInterval) = 0;
};

class IHostsFileManager {
  public:
    virtual ~IHostsFileManager() = default;

    // Replaces the backup file with a copy of the active hosts file; true when copied.
    virtual bool BackupHosts() = 0;
    // Calls every listener in order, except those whose owner is `Sender` (when given). A
    // listener may register or unregister listeners meanwhile; one unregistered before its
    // turn is not called.
    virtual void NotifyHostsFileChange(const void* Sender = nullptr) = 0;
    // Moves this manager to another hosts folder (nothing when `ANewPath` is no folder),
    // copying the active file there first with `CopyFiles`; then writes the default file there
    // when it has no enabled file.
    virtual void UpdatePath(const std::string& ANewPath, bool CopyFiles) = 0;
    // Added unless a listener with the same owner and method is registered.
    virtual IHostsFileManager& RegisterOnHostsFileChangeDelegate(THostsFileChangeEventDelegate ADelegate) = 0;
    // Writes the system's stock hosts text as the active hosts file; true when written.
    virtual bool RestoreOriginalHosts() = 0;
    virtual void UnregisterAllDelegates() = 0;
    virtual void UnregisterDelegates(const void* AOwner) = 0;
    // Removes the listener with the same owner and method.
    virtual void UnregisterOnHostsFileChangeDelegate(const THostsFileChangeEventDelegate& ADelegate) = 0;
};

class THostsFileManager final : public IHostsFile, public IHostsFileManager {
  public:
    // Writes the default file when there is no enabled file and the folder allows it.
    explicit THostsFileManager(TPlatform APlatform, THostsFileSleep ASleep = {});

    std::string DisabledHostsFilePath() const override;
    std::string EnabledHostsFilePath() const override;
    std::string GetDatabasePath() const override;
    std::string GetHostsPath() const override { return FFolder; }
    void SetEnabled(bool Value) override;
    bool GetPathReadOnly() const override;
    bool GetEnabled() const override { return GetState() == hfsEnabled; }
    bool GetHostsFileExists() const override;
    TFilePermissions GetFilePermissions() const override;
    std::uint64_t GetFileSize() const override;
    THostsFileState GetState() const override;
    std::string HostsFile() const override;
    bool SetState(THostsFileState Value, std::error_code& AErrorCode) override;
    bool SetState(THostsFileState Value, std::error_code& AErrorCode, int NumberOfAttempts,
                  std::chrono::milliseconds AttemptInterval) override;

    bool BackupHosts() override;
    void NotifyHostsFileChange(const void* Sender = nullptr) override;
    void UpdatePath(const std::string& ANewPath, bool CopyFiles) override;
    IHostsFileManager& RegisterOnHostsFileChangeDelegate(THostsFileChangeEventDelegate ADelegate) override;
    bool RestoreOriginalHosts() override;
    void UnregisterAllDelegates() override { FHostsFileChangeDelegates.clear(); }
    void UnregisterDelegates(const void* AOwner) override;
    void UnregisterOnHostsFileChangeDelegate(const THostsFileChangeEventDelegate& ADelegate) override;

  private:
    // True when switched; `error` may then still hold a failure that did not undo the switch.
    bool Enable(std::error_code& error);
    bool Disable(std::error_code& error);
    // Renames `from` over `to`, or copies it there and removes it where `to` lies on another
    // file system.
    std::error_code MoveOver(const std::string& from, const std::string& to) const;
    // Replaces `file` safely with `lines`, keeping its attributes, without a backup; true when
    // written (`error` as the writer's GetLastError).
    bool WriteLines(const std::string& file, const std::vector<std::string>& lines,
                    std::error_code& error) const;
    void WriteDefaultFileIfMissing();
    std::vector<THostsFileChangeEventDelegate>::iterator Find(const void* owner, const std::string& method);

    TPlatform FPlatform;
    THostsFileSleep FSleep;
    std::string FFolder;  // with its trailing separator
    std::vector<THostsFileChangeEventDelegate> FHostsFileChangeDelegates;
};

}  // namespace lodestar
