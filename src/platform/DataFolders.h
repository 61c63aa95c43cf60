#pragma once
// Where Lodestar keeps its own files: the machine's shared data, the user's settings, backups,
// the administrator's passphrase file and the desktop's autostart entries.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

// The owner a root process gives the files it writes into a user's folders, so that the user
// who started it through pkexec or sudo can still change them afterwards.
struct TFileOwner {
    unsigned Uid = 0;
    unsigned Gid = 0;
};

// Every folder ends with a separator, so that folder + name is a full path.
struct TDataFolders {
    std::string SharedData;     // settings and data of the machine ("prefs.cfg", "Exclusions")
    std::string UserData;       // the user's settings ("lz.ini")
    std::string DefaultBackup;  // backups unless the global settings name another folder
    std::string UserAutostart;  // the user's desktop autostart entries
    std::string MachineAutostart;
    std::string MachineConfigFile;             // passphrases set by the administrator; never written
    std::optional<TFileOwner> UserFilesOwner;  // set when a root process acts for a user
};

struct TUserAccount {
    std::string Home;
    TFileOwner Owner;
};

// What the folder choice needs to know of the process, handed in so that a test can ask it for
// any user, elevated or not.
struct TProcessFacts {
    std::function<std::optional<std::string>(std::string_view)> Environment;
    bool IsRoot = false;
    unsigned Uid = 0;
    std::function<std::optional<TUserAccount>(unsigned)> FindUser;
};

// The shared folder is "/var/lib/lodestar/", or LODESTAR_SHARED_DIR for a process that is not
// root: whoever sets the variable for a root process would choose which files root writes.
// The user folder is "$XDG_CONFIG_HOME/lodestar/" (default "~/.config/lodestar/"). A root process
// that pkexec (PKEXEC_UID) or sudo (SUDO_UID) started for a user takes that user's folders from
// the account database, never from the environment, and gives the user the files it writes there.
TDataFolders ChooseDataFolders(const TProcessFacts& facts);

// The user a root process acts for (PKEXEC_UID, else SUDO_UID); none for a process that is not
// root or for root's own login.
std::optional<unsigned> InvokingUserId(const TProcessFacts& facts);

// The facts of this process: its secure environment, effective user id and the account database.
TProcessFacts ProcessFacts();

// The running program's executable, or empty when the system does not say.
std::string ProgramPathOfProcess();

// The identifier the legacy settings file was bound to: the serial number of the root file
// system as eight uppercase hexadecimal digits.
std::string LegacySettingsMachineId();

}  // namespace lodestar
