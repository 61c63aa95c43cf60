#pragma once
// Whether the desktop starts the program, hidden, when the user logs on: an XDG autostart entry
// "lodestar.desktop" in the user's autostart folder (current user) or the machine's (all users).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataFolders.h"

namespace lodestar {

enum class TAutoStartMode { asmNone = 0, asmCurrentUser = 1, asmAllUsers = 2 };

inline constexpr std::string_view kAutoStartEntryFile = "lodestar.desktop";
// The switch that starts the program hidden in the tray.
inline constexpr std::string_view kStartHiddenSwitch = "-s";

class TAutoStart {
  public:
    // AUserOwner: who receives the user's entry and folder, when a root process acts for a user.
    TAutoStart(std::string AUserFolder, std::string AMachineFolder, std::string AProgramPath,
               std::optional<TFileOwner> AUserOwner = std::nullopt);

    // All users when the machine has an entry, else the current user when the user has one.
    TAutoStartMode GetAutoStartMode() const;
    // Writes the entry of AMode first and removes the other entries only once it is in place, so
    // a failure never leaves the program without the autostart it had. True only when the mode
    // read back afterwards is AMode.
    bool SetAutoStartMode(TAutoStartMode AMode);

  private:
    bool HasEntry(const std::string& AFolder) const;
    bool WriteEntry(const std::string& AFolder, const std::optional<TFileOwner>& AOwner) const;
    static bool RemoveEntry(const std::string& AFolder);

    std::string FUserFolder;
    std::string FMachineFolder;
    std::string FProgramPath;
    std::optional<TFileOwner> FUserOwner;
};

// The autostart entries of the folders' user and machine, starting this process's program.
TAutoStart MakeAutoStart(const TDataFolders& AFolders);

// The Exec value that runs AProgramPath with the given switch: the path quoted by the Desktop
// Entry rules where it holds a reserved character, '%' doubled, then escaped as a string value.
std::string DesktopExecValue(const std::string& AProgramPath, std::string_view ASwitch);
// The arguments of an Exec value: the string value unescaped, then split by the quoting rules.
std::vector<std::string> SplitDesktopExecValue(std::string_view AValue);

}  // namespace lodestar
