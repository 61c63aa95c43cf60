// Hosts lists as downloads deliver them, merged by the engine and by the model's import road:
// both must write the same bytes and count the same names, whatever the bytes, for every
// option that changes what is written; and the counts add up.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/HostsMerge.h"
#include "exclusion/ExclusionMatcher.h"
#include "support/HostsMergeReference.h"

namespace lodestar {
namespace {

const TExclusionList& Rules() {
    static const TExclusionList rules = [] {
        TExclusionList list;
        for (const char* rule : {"ads.example", "*.tracker.example", "pre*", "*mid*"}) list.AddExclusion(rule, eifWildcard);
        list.AddExclusion("^x[0-9]+\\.", eifPcre);
        return list;
    }();
    return rules;
}

}  // namespace
}  // namespace lodestar

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    if (size < 3) return 0;
    // The first bytes choose the options, the names per line, and where the rest splits into two
    // lists.
    const std::uint8_t choice = data[0];
    THostsMergeOptions options;
    options.ImportComments = (choice & 1) != 0;
    options.ImportPossibleHijacks = (choice & 2) != 0;
    options.DisableImportedHijacks = (choice & 4) != 0;
    static const char* const kAddresses[] = {"", "0.0.0.0", "127.0.0.1", "::"};
    options.Address = kAddresses[(choice >> 3) & 3];
    const bool exclusions = (choice & 0x20) != 0;
    options.HostNamesPerLine = data[1] % 10;  // 0: lines as read
    const std::string_view text = fuzz::AsText(data + 3, size - 3);
    const std::size_t split = text.size() * data[2] / 256;
    const std::vector<THostsMergeInput> inputs = {{{}, std::string(text.substr(0, split))},
                                                  {{}, std::string(text.substr(split))}};

    const TReferenceMerge model = MergeByModel(inputs, options, exclusions ? &Rules() : nullptr);
    const TExclusionMatcher matcher(Rules());
    const THostsMergeResult engine = MergeHostsLists(
        inputs, options, exclusions ? [&](std::string_view host) { return matcher.Matches(host); } : THostsMergeExclusion());
    fuzz::Require(model.Read == !engine.FailedInput, "the engine fails exactly the lists the model cannot read");
    if (!model.Read) return 0;
    fuzz::RequireEqual(engine.Text(), model.Text, "the engine writes the model's bytes");
    fuzz::Require(engine.NamesIn == model.NamesIn && engine.Duplicates == model.Duplicates &&
                      engine.Excluded == model.Excluded && engine.NamesOut == model.NamesOut,
                  "the engine counts the model's names");
    fuzz::Require(engine.NamesIn == engine.Duplicates + engine.Excluded + engine.NamesOut, "the counts add up");
    return 0;
}
