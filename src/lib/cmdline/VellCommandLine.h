#pragma once
// One parsed command line: its arguments, and the switches found among them. A switch is one
// argument: a switch character, the switch name, and for a switch with a value a separator
// character and the value. Texts are split into arguments as the Windows shell splits a command
// line (quotes group words), so that a command line relayed as one text reads as it was typed.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/EnumSet.h"

namespace lodestar {

enum class TVellCommandLineOption { cloExcludeExeNameFromArgs };
using TVellCommandLineOptions = TEnumSet<TVellCommandLineOption>;

// The Windows shell's rules: white space (blank, tab) separates arguments except inside quotes;
// 2n backslashes before a quote give n backslashes and the quote opens or closes quoting; 2n+1
// give n backslashes and a literal quote; other backslashes are literal; a doubled quote inside
// quotes gives one quote and the quoting goes on. The first piece follows the shell's rule for a
// program name: up to the next quote when it starts with one, else up to white space, no
// escapes. An empty or blank text gives no pieces.
std::vector<std::string> SplitShellCommandLine(std::string_view ACmdLine);

class IVellCommandLine {
  public:
    virtual ~IVellCommandLine() = default;

    // Splits the text; every piece becomes an argument and the executable is cleared.
    virtual bool SetCommandLine(std::string_view ACmdLine) = 0;
    // False for an empty or blank executable; otherwise stores it and splits AArgs. With
    // cloExcludeExeNameFromArgs the first piece is dropped when it names the executable (its
    // path, file name, or file name without extension, ignoring case).
    virtual bool SetCommandLine(std::string_view AExecPath, std::string_view AArgs,
                                TVellCommandLineOptions AOptions) = 0;
    // The same for arguments a caller already has apart (the argv of main on Linux).
    virtual bool SetArguments(std::string_view AExecPath, std::vector<std::string> AArgs,
                              TVellCommandLineOptions AOptions) = 0;
    // This process's executable and its arguments as the system started it.
    virtual bool SetCommandLineFromCurrentProcess(TVellCommandLineOptions AOptions) = 0;

    virtual int ArgCount() const = 0;
    // Empty beyond the end.
    virtual std::string Argument(int Index) const = 0;
    virtual bool FindSwitch(std::string_view Switch, bool IgnoreCase = true) const = 0;
    // The first switch whose name (cut at the first separator) is Switch; Value gets the text
    // after the separator, empty without one.
    virtual bool FindSwitchKeyPair(std::string_view Switch, std::string& Value, bool IgnoreCase = true) const = 0;
    virtual std::string GetExecutablePath() const = 0;
    // The arguments joined by single spaces, the executable first when asked.
    virtual std::string GetCommandLine(bool IncludeExec) const = 0;
};

class TVellCommandLine final : public IVellCommandLine {
  public:
    // Empty switch characters: an argument needs none to count as a switch.
    TVellCommandLine(std::string ADefaultSwitchChars, std::string ADefaultSeparatorChars);

    bool SetCommandLine(std::string_view ACmdLine) override;
    bool SetCommandLine(std::string_view AExecPath, std::string_view AArgs,
                        TVellCommandLineOptions AOptions) override;
    bool SetArguments(std::string_view AExecPath, std::vector<std::string> AArgs,
                      TVellCommandLineOptions AOptions) override;
    bool SetCommandLineFromCurrentProcess(TVellCommandLineOptions AOptions) override;

    int ArgCount() const override { return static_cast<int>(FArgs.size()); }
    std::string Argument(int Index) const override;
    bool FindSwitch(std::string_view Switch, bool IgnoreCase = true) const override;
    bool FindSwitchKeyPair(std::string_view Switch, std::string& Value, bool IgnoreCase = true) const override;
    std::string GetExecutablePath() const override { return FExec; }
    std::string GetCommandLine(bool IncludeExec) const override;

  private:
    // The argument without its switch character, or nothing when it is no switch.
    bool SwitchBody(const std::string& AArgument, std::string_view& ABody) const;

    std::string FExec;
    std::string FCmdLine;
    std::vector<std::string> FArgs;
    bool FCmdLineComplete = false;
    std::string FSwitchChars;
    std::string FSeparatorChars;
};

std::shared_ptr<IVellCommandLine> CreateVellCommandLine(std::string ASwitchChars, std::string ASeparatorChars);

}  // namespace lodestar
