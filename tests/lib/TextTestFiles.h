/*
 * Records everything one reading hands to its callbacks, so the reader's tests can compare it with
 * expectations in one place. ReadTextFile builds a reader with the given view size and passes it a
 * line, a count and an information callback. It then returns the result together with what they
 * collected.
 */
#pragma once
// One reading's callbacks recorded, for the text reader's tests.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/text/TextFileReader.h"

namespace lodestar::texttest {

// What one reading handed to its callbacks.
struct TReadOutcome {
    TVellTextReadResult Result{};
    std::vector<std::string> Lines;
    // Stays empty unless the reader calls the count callback, which tells "no count reported"
    // apart from a count of zero.
    std::optional<std::uint64_t> LineCount;
    std::shared_ptr<IVellTextFileInformation> Information;
    // Counts the information calls, so a second report shows up as a count of two instead of
    // overwriting the first.
    int InformationReports = 0;
};

inline TReadOutcome ReadTextFile(const std::filesystem::path& file, TVellTextFileReaderOptions options,
                                 std::size_t viewSize = 0) {
    TReadOutcome outcome;
    outcome.Result = TVellTextFileReader(viewSize).ReadFile(
        file, [&](const std::string& line, bool&) { outcome.Lines.push_back(line); }, options,
        [&](std::uint64_t count, bool&) { outcome.LineCount = count; },
        [&](const std::shared_ptr<IVellTextFileInformation>& information, bool&) {
            outcome.Information = information;
            ++outcome.InformationReports;
        });
    return outcome;
}

}  // namespace lodestar::texttest
