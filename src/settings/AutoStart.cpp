/*
 * Reads and writes the program's XDG autostart entry in a user folder and a machine folder.
 * Writing quotes the program path into an Exec value, escapes it as a desktop string, writes the
 * file atomically and hands it to the owner. Reading parses the Desktop Entry group back, honours
 * Hidden, and requires an Exec that splits into at least one argument. SetAutoStartMode writes
 * first, removes second, and judges success by reading the mode back.
 */
#include "settings/AutoStart.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "lib/base/AtomicFile.h"
#include "platform/UserFiles.h"

namespace lodestar {
namespace {

// An argument that is empty or holds any of these characters is put in double quotes.
constexpr std::string_view kReservedExecCharacters = " \t\n\"'\\><~|&;$*?#()`";
// Inside quotes only these four characters take a backslash.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

std::string EntryPath(const std::string& AFolder) {
    return (std::filesystem::path(AFolder) / kAutoStartEntryFile).string();
}

std::string QuoteExecArgument(std::string_view AArgument) {
    // /opt/my app/run gives "/opt/my app/run", /bin/run stays bare, and an empty argument gives
    // "".
    const bool quote =
        AArgument.empty() || AArgument.find_first_of(kReservedExecCharacters) != std::string_view::npos;
    std::string result = quote ? "\"" : "";
    for (const char c : AArgument) {
        // '%' starts a field code in Exec, so it is doubled whether the argument is quoted or not.
        if (c == '%') {
            result += "%%";
            continue;
        }
        if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    if (quote) result += '"';
    return result;
}

std::string EscapeDesktopString(std::string_view AText) {
    std::string result;
    for (const char c : AText) {
        switch (c) {
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\t':
                result += "\\t";
                break;
            case '\r':
                result += "\\r";
                break;
            default:
                result += c;
        }
    }
    return result;
}

std::string UnescapeDesktopString(std::string_view AText) {
    std::string result;
    for (std::size_t i = 0; i < AText.size(); ++i) {
        // A lone trailing backslash is kept as is.
        if (AText[i] != '\\' || i + 1 == AText.size()) {
            result += AText[i];
            continue;
        }
        switch (const char next = AText[++i]) {
            case 's':
                result += ' ';
                break;
            case 'n':
                result += '\n';
                break;
            case 't':
                result += '\t';
                break;
            case 'r':
                result += '\r';
                break;
            // Any other escaped character stands for itself, so a doubled backslash gives one.
            default:
                result += next;
        }
    }
    return result;
}

// The value of AKey in the "[Desktop Entry]" group, or nothing.
std::optional<std::string> DesktopEntryValue(const std::string& AText, std::string_view AKey) {
    bool inEntryGroup = false;
    std::istringstream stream(AText);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            // Any other group header ends the Desktop Entry group until that group's header
            // appears again.
            inEntryGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntryGroup || line.starts_with('#')) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Spaces around '=' are dropped, the first matching line wins, and a localised key such as
        // Exec[fr] never matches.
        std::string_view key = std::string_view(line).substr(0, equals);
        while (key.ends_with(' ')) key.remove_suffix(1);
        if (key != AKey) continue;
        std::string_view value = std::string_view(line).substr(equals + 1);
        while (value.starts_with(' ')) value.remove_prefix(1);
        return std::string(value);
    }
    return std::nullopt;
}

}  // namespace

std::string DesktopExecValue(const std::string& AProgramPath, std::string_view ASwitch) {
    // Escaping comes after quoting, so the backslash before a quoted $ doubles again: /a$b becomes
    // "/a\$b", then "/a\\$b" -s.
    return EscapeDesktopString(QuoteExecArgument(AProgramPath) + " " + std::string(ASwitch));
}

std::vector<std::string> SplitDesktopExecValue(std::string_view AValue) {
    const std::string text = UnescapeDesktopString(AValue);
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else {
                // Inside quotes a backslash takes the next character literally, undoing
                // QuoteExecArgument's escapes.
                current += c == '\\' && i + 1 < text.size() ? text[++i] : c;
            }
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inArgument) arguments.push_back(std::exchange(current, {}));
            inArgument = false;
        } else {
            // A quote opens a quoted part of the current argument, so "" alone still yields one
            // empty argument.
            inArgument = true;
            if (c == '"') {
                quoted = true;
            } else {
                current += c;
            }
        }
    }
    // An unterminated quote still yields the characters gathered so far.
    if (inArgument) arguments.push_back(current);
    return arguments;
}

TAutoStart::TAutoStart(std::string AUserFolder, std::string AMachineFolder, std::string AProgramPath,
                       std::optional<TFileOwner> AUserOwner)
    : FUserFolder(std::move(AUserFolder)),
      FMachineFolder(std::move(AMachineFolder)),
      FProgramPath(std::move(AProgramPath)),
      FUserOwner(AUserOwner) {}

TAutoStart MakeAutoStart(const TDataFolders& AFolders) {
    return TAutoStart(AFolders.UserAutostart, AFolders.MachineAutostart, ProgramPathOfProcess(),
                      AFolders.UserFilesOwner);
}

TAutoStartMode TAutoStart::GetAutoStartMode() const {
    // The machine entry is checked first, so it wins when both entries exist.
    if (HasEntry(FMachineFolder)) return TAutoStartMode::asmAllUsers;
    if (HasEntry(FUserFolder)) return TAutoStartMode::asmCurrentUser;
    return TAutoStartMode::asmNone;
}

bool TAutoStart::SetAutoStartMode(TAutoStartMode AMode) {
    switch (AMode) {
        case TAutoStartMode::asmNone:
            // Any removal failure shows up in the mode read back at the end.
            RemoveEntry(FUserFolder);
            RemoveEntry(FMachineFolder);
            break;
        case TAutoStartMode::asmCurrentUser:
            // The machine's entry goes only once the user's entry is written, so a failed write
            // keeps the old autostart.
            if (WriteEntry(FUserFolder, FUserOwner)) RemoveEntry(FMachineFolder);
            break;
        case TAutoStartMode::asmAllUsers:
            // The user's entry of the same name would stand in for the machine's; it goes only
            // once the machine's entry is in place.
            if (WriteEntry(FMachineFolder, std::nullopt)) RemoveEntry(FUserFolder);
            break;
    }
    return GetAutoStartMode() == AMode;
}

bool TAutoStart::HasEntry(const std::string& AFolder) const {
    std::ifstream stream(EntryPath(AFolder), std::ios::binary);
    if (!stream) return false;
    std::stringstream buffer;
    buffer << stream.rdbuf();
    const std::string text = buffer.str();
    // A hidden entry is the desktop's way of switching an autostart entry off.
    if (DesktopEntryValue(text, "Hidden") == "true") return false;
    const auto exec = DesktopEntryValue(text, "Exec");
    return exec && !SplitDesktopExecValue(*exec).empty();
}

bool TAutoStart::WriteEntry(const std::string& AFolder, const std::optional<TFileOwner>& AOwner) const {
    // Without a known program path nothing is written.
    if (FProgramPath.empty() || !CreateFolders(AFolder, AOwner)) return false;
    const std::string path = EntryPath(AFolder);
    const std::string content = "[Desktop Entry]\nType=Application\nName=Lodestar\nExec=" +
                                DesktopExecValue(FProgramPath, kStartHiddenSwitch) +
                                "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    std::error_code error;
    if (!WriteFileAtomically(path, content, error)) return false;
    // With no owner, as for the machine entry, the file stays with the writing process and this
    // returns true.
    return GiveToOwner(path, AOwner);
}

bool TAutoStart::RemoveEntry(const std::string& AFolder) {
    std::error_code error;
    // A missing file is not an error here, so removing an absent entry succeeds.
    std::filesystem::remove(EntryPath(AFolder), error);
    return !error;
}

}  // namespace lodestar
