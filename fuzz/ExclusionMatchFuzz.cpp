// Exclusion rules from an imported list run over host names from downloaded lists. Input: the
// rules, one a line ("~" before a regular expression, else a wildcard rule), then the names, the
// parts split by FF. The one-pass matcher answers as the rules tried one by one do, and no rule
// makes a match hang (the PCRE2 limits hold; libFuzzer's -timeout catches a hang).

#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "exclusion/ExclusionList.h"
#include "exclusion/ExclusionMatcher.h"
#include "lib/base/TextUtils.h"

namespace {

// Enough for every kind of rule and for the combined expressions, few enough to stay fast.
constexpr int kMostRules = 32;
constexpr std::size_t kMostNames = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const auto parts = fuzz::Parts(fuzz::AsText(data, size));
    TExclusionList list;
    for (const std::string& line : SplitTextLines(parts[0])) {
        if (list.Count() == kMostRules) break;
        if (line.starts_with('~')) {
            list.AddExclusion(std::string_view(line).substr(1), eifPcre);
        } else {
            list.AddExclusion(line, eifWildcard);
        }
    }
    const TExclusionMatcher matcher(list);
    for (std::size_t i = 1; i < parts.size() && i <= kMostNames; ++i) {
        const std::string_view name = parts[i];
        bool byRules = false;
        for (int rule = 0; rule < list.Count() && !byRules; ++rule) byRules = list.Match(rule, name);
        if (matcher.Matches(name) != byRules) {
            fuzz::Fail("the one-pass matcher answers as the rules one by one", name, byRules ? "rules match" : "no rule matches");
        }
    }
    return 0;
}
