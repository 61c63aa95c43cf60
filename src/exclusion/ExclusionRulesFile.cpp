/*
 * Loads a rules file a person hands over into an exclusion list. It reads the whole file and drops
 * a UTF-8 byte order mark. Text whose first non-control character is '<' is loaded as an exported
 * XML list; any other text is read as one rule per line. Rules go into a scratch list first and
 * are copied into the target only after all of them loaded, so a failure leaves the target as it
 * was.
 */
#include "exclusion/ExclusionRulesFile.h"

#include <sstream>

#include "lib/base/FileContent.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

// The UTF-8 byte order mark, removed so that the '<' test and the first rule line see the real
// first character.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Stops at the first line AddExclusion rejects. number counts every line, skipped ones included,
// so the error names the line as an editor shows it. Example: "/ads[0-9]+/" is added as the
// expression "ads[0-9]+", while a lone "/" (size 1) is tried as a wildcard rule.
bool LoadRuleLines(std::string_view text, TExclusionList& rules, std::string& error) {
    std::size_t number = 0;
    for (const std::string& line : SplitTextLines(text)) {
        ++number;
        const std::string_view rule = TrimControl(line);
        if (rule.empty() || rule.front() == '#') continue;
        const bool expression = rule.size() >= 2 && rule.front() == '/' && rule.back() == '/';
        if (expression ? rules.AddExclusion(rule.substr(1, rule.size() - 2), eifPcre)
                       : rules.AddExclusion(rule, eifWildcard))
            continue;
        error = "line " + std::to_string(number) + ": " +
                (expression ? "not a valid regular expression" : "not a valid rule") + ": " + std::string(rule);
        return false;
    }
    return true;
}

}  // namespace

bool LoadExclusionRulesFile(const std::filesystem::path& AFile, IExclusionList& AList, std::string& AError) {
    std::optional<std::string> content = ReadFileContent(AFile);
    if (!content) {
        AError = "cannot be read";
        return false;
    }
    std::string_view text = *content;
    if (text.starts_with(kUtf8Mark)) text.remove_prefix(kUtf8Mark.size());
    TExclusionList rules;
    // Trimming first lets blank lines or spaces come before the XML.
    if (TrimControl(text).starts_with('<')) {
        std::istringstream stream{std::string(text)};
        if (!rules.LoadFromStream(stream)) {
            AError = "not an exclusion list (XML that does not load)";
            return false;
        }
    } else if (!LoadRuleLines(text, rules, AError)) {
        return false;
    }
    // The only place AList changes, reached after every rule loaded.
    for (const IExclusionItemPtr& item : rules.GetEnumerator()) AList.AddExclusionItem(item);
    return true;
}

}  // namespace lodestar
