/*
 * Parses the words that follow a command's name into one file and the options that command allows.
 * AAllowed is a mask of TCtlOption bits, and an option outside the mask is reported as unknown. A
 * word that does not start with '-', a lone "-", an empty word and every word after "--" are all
 * read as the file, and only one file is accepted.
 */
#include "ctl/CtlArguments.h"

#include <charconv>

namespace lodestar {
namespace {

constexpr int kMaxPerLine = 9;

bool Allowed(unsigned allowed, TCtlOption option) {
    return (allowed & option) != 0;
}

}  // namespace

std::optional<TCtlArguments> ParseCtlArguments(const std::vector<std::string>& AArguments, unsigned AAllowed,
                                               std::string& error) {
    TCtlArguments arguments;
    bool filesOnly = false;
    for (std::size_t i = 0; i < AArguments.size(); ++i) {
        const std::string& argument = AArguments[i];
        // The lambda takes the next word by advancing i, so the loop does not read it again. At
        // the end of the words it sets the error instead.
        const auto value = [&]() -> const std::string* {
            if (i + 1 >= AArguments.size()) {
                error = "option " + argument + " needs a value";
                return nullptr;
            }
            return &AArguments[++i];
        };
        if (filesOnly || argument.empty() || argument[0] != '-' || argument == "-") {
            if (!arguments.File.empty()) {
                error = "only one file may be given (\"" + argument + "\" is one too many)";
                return std::nullopt;
            }
            arguments.File = argument;
        } else if (argument == "--") {
            filesOnly = true;
        } else if ((argument == "-o" || argument == "--output") && Allowed(AAllowed, coOutput)) {
            const std::string* output = value();
            if (!output) return std::nullopt;
            arguments.Output = *output;
        } else if ((argument == "-n" || argument == "--per-line") && Allowed(AAllowed, coPerLine)) {
            const std::string* text = value();
            if (!text) return std::nullopt;
            int number = 0;
            // The whole text must be read as the number. For example, "3x" fails the end check,
            // and "0" and "10" fail the range of 1 to kMaxPerLine.
            const auto [end, problem] = std::from_chars(text->data(), text->data() + text->size(), number);
            if (problem != std::errc() || end != text->data() + text->size() || number < 1 ||
                number > kMaxPerLine) {
                error = "host names per line must be a whole number from 1 to 9, not \"" + *text + "\"";
                return std::nullopt;
            }
            arguments.PerLine = number;
        } else if (argument == "--remove-comments" && Allowed(AAllowed, coRemoveComments)) {
            arguments.RemoveComments = true;
        } else if (argument == "--no-backup" && Allowed(AAllowed, coNoBackup)) {
            arguments.Backup = false;
        } else {
            error = "unknown option " + argument;
            return std::nullopt;
        }
    }
    // Every command needs a file, even when only options were given.
    if (arguments.File.empty()) {
        error = "no file given";
        return std::nullopt;
    }
    return arguments;
}

}  // namespace lodestar
