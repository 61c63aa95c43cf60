// merge: hosts lists into one hosts file through the merge engine; exclusions import: a rules
// file stored as the user's exclusion list.

#include <filesystem>
#include <memory>
#include <optional>

#include "core/HostsIP.h"
#include "core/HostsMerge.h"
#include "ctl/CtlCommand.h"
#include "ctl/CtlHostsFile.h"
#include "ctl/LodestarCtl.h"
#include "exclusion/ExclusionListFile.h"
#include "exclusion/ExclusionMatcher.h"
#include "exclusion/ExclusionRulesFile.h"
#include "lib/crypto/FileCipher.h"
#include "settings/DataFolderOptions.h"
#include "updater/SourceFileLoader.h"

namespace lodestar {
namespace {

// The parsed merge words. Sources keeps the lists in the order given, and an empty Output or
// Exclusions means the option was not given.
struct TMergeArguments {
    std::vector<std::string> Sources;
    std::string Output;
    std::string Exclusions;
    THostsMergeOptions Options;
};

// Nothing, with `error` set, when the words are off.
std::optional<TMergeArguments> ParseMergeArguments(const std::vector<std::string>& words, std::string& error) {
    TMergeArguments arguments;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A word is a source when it comes after "--", is empty, does not start with '-', or is a
        // lone "-". Example: "-o out - a.txt" gives Output "out" and the sources "-" and "a.txt".
        if (optionsEnd || word.empty() || word[0] != '-' || word == "-") {
            arguments.Sources.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        if (word == "--keep-comments") {
            arguments.Options.ImportComments = true;
            continue;
        }
        // Only these options take the next word as their value; any other word starting with '-'
        // fails as an unknown option.
        const bool takesValue = word == "-o" || word == "--output" || word == "-n" || word == "--per-line" ||
                                word == "--address" || word == "--exclusions";
        if (!takesValue) {
            error = "unknown option " + word;
            return std::nullopt;
        }
        if (i + 1 >= words.size()) {
            error = "option " + word + " needs a value";
            return std::nullopt;
        }
        // The value word is consumed even if it starts with '-'. In "-o -x", "-x" becomes the
        // output.
        const std::string& value = words[++i];
        if (word == "-o" || word == "--output") {
            arguments.Output = value;
        } else if (word == "--exclusions") {
            arguments.Exclusions = value;
        } else if (word == "--address") {
            if (!IsValidHostsIP(value)) {
                error = "\"" + value + "\" is not an IP address";
                return std::nullopt;
            }
            arguments.Options.Address = value;
        } else {
            // Exactly one digit from 1 to 9 is accepted, so "0" and "10" both fail; '7' - '0'
            // gives 7.
            if (value.size() != 1 || value[0] < '1' || value[0] > '9') {
                error = "host names per line must be 1 to 9";
                return std::nullopt;
            }
            arguments.Options.HostNamesPerLine = value[0] - '0';
        }
    }
    // Both checks run after the loop. When both values are missing, the sources message is
    // reported because it is set last.
    if (arguments.Output.empty()) error = "the output file (-o OUT) is missing";
    if (arguments.Sources.empty()) error = "no hosts list to merge";
    if (!error.empty()) return std::nullopt;
    return arguments;
}

int Merge(const TCtlCommand& command, const TCtlContext& context) {
    std::string error;
    const auto arguments = ParseMergeArguments(context.Words, error);
    if (!arguments) return CtlUsageError(command, error, context.Err);
    const std::string program = "lodestarctl merge: ";
    // The matcher stays empty without --exclusions, and then a default-constructed
    // THostsMergeExclusion is passed to the merge.
    std::unique_ptr<TExclusionMatcher> matcher;
    if (!arguments->Exclusions.empty()) {
        TExclusionList rules;
        // An unreadable rules file stops the command with exit code 3 before any source is read.
        if (!LoadExclusionRulesFile(arguments->Exclusions, rules, error)) {
            context.Err << program << arguments->Exclusions << ": " << error << '\n';
            return cecInputOutput;
        }
        matcher = std::make_unique<TExclusionMatcher>(rules);
    }
    // Every source is loaded into its own input before merging. The first one that fails stops the
    // command with exit code 3, and nothing is written.
    std::vector<THostsMergeInput> inputs(arguments->Sources.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (SourceMergeInput(arguments->Sources[i], {}, {}, inputs[i], error)) continue;
        context.Err << program << arguments->Sources[i] << ": " << error << '\n';
        return cecInputOutput;
    }
    // With a matcher, each host name is tested against the loaded rules. Otherwise the default
    // exclusion is used.
    const THostsMergeResult result = MergeHostsLists(
        inputs, arguments->Options,
        matcher ? [&](std::string_view host) { return matcher->Matches(host); } : THostsMergeExclusion());
    // FailedInput is an index into inputs, which lines up with Sources, so the failing list can be
    // named.
    if (result.FailedInput) {
        context.Err << program << arguments->Sources[*result.FailedInput] << ": " << result.Failure << '\n';
        return cecInputOutput;
    }
    // The output file is written only after every list was read and merged; a failed save gives
    // exit code 3.
    if (!SaveCtlHostsPieces(arguments->Output, result.FilePieces(), false, context.Platform, context.Err))
        return cecInputOutput;
    // The counts go to err, as the help text says, so they stay apart from anything the command
    // prints on out.
    context.Err << program << "names in " << result.NamesIn << ", duplicates " << result.Duplicates << ", excluded "
                << result.Excluded << ", names out " << result.NamesOut << '\n';
    return cecSuccess;
}

// Runs after WithDataFolders has removed the folder options, so exactly "import" and FILE must
// remain.
int ImportExclusions(const TCtlCommand& command, const TCtlContext& context, const TDataFolderOptions& folders,
                     std::vector<std::string>& words) {
    // An empty list or a wrong first word is reported as a subcommand error. "import" followed by
    // no file or by several is reported as a file count error.
    if (words.size() != 2 || words[0] != "import")
        return CtlUsageError(command, words.empty() || words[0] != "import" ? "unknown or missing subcommand"
                                                                             : "give exactly one FILE",
                             context.Err);
    const std::string program = "lodestarctl exclusions: ";
    const IExclusionListPtr rules = std::make_shared<TExclusionList>();
    std::string error;
    if (!LoadExclusionRulesFile(words[1], *rules, error)) {
        context.Err << program << words[1] << ": " << error << '\n';
        return cecInputOutput;
    }
    // The factory built from the folder options gives the shared data folder that holds the stored
    // list, and the passphrase for its cipher.
    const auto factory = MakeFactoryForFolders(folders, context.Platform);
    const std::filesystem::path stored = ExclusionListFileName(factory->Folders().SharedData);
    std::error_code folderError;
    // A failure to create the folder is not reported here; the save below then fails and reports
    // the path.
    std::filesystem::create_directories(stored.parent_path(), folderError);
    // The list is stored encrypted with the passphrase kept for the exclusion list kind.
    const TFileCipher cipher(factory->Passphrases().Get(TCipherFileKind::cfkExclusionList));
    if (!SaveExclusionListFile(rules, stored, cipher)) {
        context.Err << program << stored.string() << ": cannot be written\n";
        return cecInputOutput;
    }
    // On success the number of stored rules and the path go to err.
    context.Err << program << rules->Count() << " rules stored in " << stored.string() << '\n';
    return cecSuccess;
}

}  // namespace

// Returns merge and then the wrapped exclusions command, and that order is how they appear in the
// overview.
std::vector<TCtlCommand> MergeCommands() {
    TCtlCommand merge{
        "merge", "merge [--exclusions FILE] [--address A] [-n PER_LINE] [--keep-comments] -o OUT SOURCE...",
        "merge hosts lists and domain lists (text, or the hosts file of a ZIP or 7z archive) into one hosts file",
        "  -o, --output OUT     the hosts file to write (UTF-8, LF), only once every list was read\n"
        "  --exclusions FILE    leave out the host names these rules name: an exported exclusion list\n"
        "                       (XML) or one rule a line, /expression/ for a regular expression\n"
        "  --address A          give every entry the address A before duplicates are judged\n"
        "  -n, --per-line N     pack 1 to 9 host names per line; without it lines stay as read\n"
        "  --keep-comments      keep the lists' comment lines\n"
        "A line whose only word is a host name blocks it at 0.0.0.0. The summary goes to stderr.\n",
        {}};
    // Run is assigned after construction so that the lambda holds a copy of merge, whose name and
    // usage are used in error messages.
    merge.Run = [merge](const TCtlContext& context) { return Merge(merge, context); };
    return {merge,
            WithDataFolders(
                {"exclusions", "exclusions import FILE [--shared-dir DIR] [--user-dir DIR] [--hosts-dir DIR]",
                 "store the rules of FILE as the exclusion list",
                 "  FILE                 an exported exclusion list (XML), or one rule a line, /expression/ for a\n"
                 "                       regular expression; blank lines and lines starting with # are skipped\n"
                 "  --shared-dir DIR     the shared data folder that holds the exclusion list\n"
                 "  --user-dir DIR       the user data folder\n"
                 "  --hosts-dir DIR      the folder that holds the hosts file\n",
                 {}},
                ImportExclusions)};
}

}  // namespace lodestar
