/*
 * Parses command lines and answers switch queries over the parsed arguments. SplitShellCommandLine
 * breaks a single text into a program name and arguments, with quote and backslash rules. The
 * SetCommandLine overloads and SetCommandLineFromCurrentProcess all fill FExec, FArgs and
 * FCmdLine, directly or through SetArguments. FindSwitch and FindSwitchKeyPair use SwitchBody to
 * decide whether an argument is a switch, using the switch and separator characters given at
 * construction.
 */
#include "lib/cmdline/VellCommandLine.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

bool IsBlankChar(char c) {
    // Only space and tab separate arguments, so a line break stays inside an argument.
    return c == ' ' || c == '\t';
}

bool SameText(std::string_view a, std::string_view b, bool ignoreCase) {
    return ignoreCase ? EqualsIgnoringAsciiCase(a, b) : a == b;
}

// Whether the first argument only repeats the executable.
bool NamesExecutable(std::string_view argument, std::string_view execPath) {
    const std::filesystem::path path{std::string(execPath)};
    // Matches the full path, the file name or the stem, ignoring ASCII case. For the path
    // "/opt/x/tool.bin", the arguments "tool.bin", "TOOL" and "/opt/x/tool.bin" all match.
    return EqualsIgnoringAsciiCase(argument, execPath) || EqualsIgnoringAsciiCase(argument, path.filename().string()) ||
           EqualsIgnoringAsciiCase(argument, path.stem().string());
}

std::string ReadWhole(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<std::string> SplitShellCommandLine(std::string_view text) {
    std::vector<std::string> pieces;
    if (IsBlank(text)) return pieces;
    std::size_t i = 0;
    std::string piece;
    // The program name: quoted up to the next quote, else up to white space.
    if (text[0] == '"') {
        // The program name takes no backslash escapes. An unclosed quote takes the rest of the
        // text.
        for (i = 1; i < text.size() && text[i] != '"'; ++i) piece += text[i];
        if (i < text.size()) ++i;
    } else {
        for (; i < text.size() && !IsBlankChar(text[i]); ++i) piece += text[i];
    }
    pieces.push_back(std::move(piece));
    while (true) {
        while (i < text.size() && IsBlankChar(text[i])) ++i;
        if (i >= text.size()) break;
        std::string arg;
        bool quoted = false;
        while (i < text.size() && (quoted || !IsBlankChar(text[i]))) {
            if (text[i] == '\\') {
                std::size_t slashes = 0;
                while (i < text.size() && text[i] == '\\') ++slashes, ++i;
                if (i < text.size() && text[i] == '"') {
                    // 2n backslashes before a quote give n backslashes, and the quote then opens
                    // or closes quoting. 2n+1 give n backslashes and a literal quote, so \\\"x
                    // reads as \"x.
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
            } else if (text[i] == '"') {
                // Inside quotes, a doubled quote gives one literal quote and keeps quoting on.
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += text[i++];
            }
        }
        pieces.push_back(std::move(arg));
    }
    return pieces;
}

TVellCommandLine::TVellCommandLine(std::string ADefaultSwitchChars, std::string ADefaultSeparatorChars)
    : FSwitchChars(std::move(ADefaultSwitchChars)), FSeparatorChars(std::move(ADefaultSeparatorChars)) {}

bool TVellCommandLine::SetCommandLine(std::string_view ACmdLine) {
    // With a whole text, the program name stays the first entry of FArgs and FExec is left empty.
    FExec.clear();
    FCmdLine = ACmdLine;
    FArgs = SplitShellCommandLine(ACmdLine);
    FCmdLineComplete = true;
    return true;
}

bool TVellCommandLine::SetCommandLine(std::string_view AExecPath, std::string_view AArgs,
                                      TVellCommandLineOptions AOptions) {
    if (IsBlank(AExecPath)) return false;
    if (!SetArguments(AExecPath, SplitShellCommandLine(AArgs), AOptions)) return false;
    // This replaces the joined text that SetArguments stored with the caller's own argument text.
    FCmdLine = AArgs;
    return true;
}

bool TVellCommandLine::SetArguments(std::string_view AExecPath, std::vector<std::string> AArgs,
                                    TVellCommandLineOptions AOptions) {
    if (IsBlank(AExecPath)) return false;
    FExec = AExecPath;
    FArgs = std::move(AArgs);
    // The first argument is dropped only when it names the executable, because callers may or may
    // not pass argv[0].
    if (AOptions.Contains(TVellCommandLineOption::cloExcludeExeNameFromArgs) && !FArgs.empty() &&
        NamesExecutable(FArgs.front(), FExec))
        FArgs.erase(FArgs.begin());
    FCmdLine = GetCommandLine(false);
    FCmdLineComplete = false;
    return true;
}

bool TVellCommandLine::SetCommandLineFromCurrentProcess(TVellCommandLineOptions AOptions) {
    std::error_code error;
    const auto exec = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return false;
    // The arguments as the kernel holds them: each ends with a zero byte.
    const std::string raw = ReadWhole("/proc/self/cmdline");
    std::vector<std::string> args;
    // Each argument ends with a zero byte, so after the last one start reaches the end and no
    // empty argument is added. A final argument without the zero byte is taken up to the end.
    for (std::size_t start = 0; start < raw.size();) {
        const std::size_t end = raw.find('\0', start);
        args.emplace_back(raw.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return SetArguments(exec.string(), std::move(args), AOptions);
}

std::string TVellCommandLine::Argument(int Index) const {
    // Out of range gives an empty string, the same as an empty argument.
    if (Index < 0 || Index >= ArgCount()) return {};
    return FArgs[static_cast<std::size_t>(Index)];
}

bool TVellCommandLine::SwitchBody(const std::string& AArgument, std::string_view& ABody) const {
    if (AArgument.empty()) return false;
    // With no switch characters, every non-empty argument is a switch whose body is the whole
    // argument.
    if (FSwitchChars.empty()) {
        ABody = AArgument;
        return true;
    }
    if (FSwitchChars.find(AArgument.front()) == std::string::npos) return false;
    // The body views AArgument, so it stays valid only while that string lives, which here means
    // the entry in FArgs.
    ABody = std::string_view(AArgument).substr(1);
    return true;
}

bool TVellCommandLine::FindSwitch(std::string_view Switch, bool IgnoreCase) const {
    std::string_view body;
    for (const auto& argument : FArgs)
        if (SwitchBody(argument, body) && SameText(body, Switch, IgnoreCase)) return true;
    return false;
}

bool TVellCommandLine::FindSwitchKeyPair(std::string_view Switch, std::string& Value, bool IgnoreCase) const {
    std::string_view body;
    for (const auto& argument : FArgs) {
        if (!SwitchBody(argument, body)) continue;
        // With separators "=:", "-out=a.txt" gives the key "out" and the value "a.txt". A body
        // without a separator is a key with an empty value and still counts as found.
        const std::size_t separator = body.find_first_of(FSeparatorChars);
        if (!SameText(body.substr(0, separator), Switch, IgnoreCase)) continue;
        Value = separator == std::string_view::npos ? std::string() : std::string(body.substr(separator + 1));
        return true;
    }
    return false;
}

std::string TVellCommandLine::GetCommandLine(bool IncludeExec) const {
    std::string text = IncludeExec ? FExec : std::string();
    for (std::size_t i = 0; i < FArgs.size(); ++i) {
        // Arguments are joined with single spaces and no quoting added.
        if (i > 0 || IncludeExec) text += ' ';
        text += FArgs[i];
    }
    return text;
}

std::shared_ptr<IVellCommandLine> CreateVellCommandLine(std::string ASwitchChars, std::string ASeparatorChars) {
    return std::make_shared<TVellCommandLine>(std::move(ASwitchChars), std::move(ASeparatorChars));
}

}  // namespace lodestar
