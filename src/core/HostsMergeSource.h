#pragma once
// The merge engine's first stage, one list (or one part of a long list) at a time, on several
// threads: the bytes read into one buffer, split into lines as the text reader splits them, and
// each line parsed in place into compact records. Names point into the buffer, lower-cased there.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/HostsIP.h"
#include "core/HostsMerge.h"
#include "lib/base/DistinctEstimate.h"
#include "lib/base/HugePages.h"

namespace lodestar::merge {

inline constexpr std::uint32_t kNoAddress = UINT32_MAX;

struct TName {
    const char* Text;
    std::uint32_t Length;
    std::uint32_t Hash;

    std::string_view View() const { return {Text, Length}; }
};

// A line the import reader keeps and the repair leaves, as THostsLine writes it: "#" when it is a
// comment; then the comment alone without an address, or the address, the names and " #" with
// the comment.
struct TLine {
    const char* Comment;
    std::uint32_t CommentLength;
    std::uint32_t FirstName;  // into the list's names
    std::uint32_t NameCount;
    std::uint32_t Address;  // into the list's addresses (after the merge: the merged addresses)
    bool IsComment;
    bool HasLocalhost;

    bool IsEntry() const { return Address != kNoAddress && NameCount > 0; }
    bool IsActiveEntry() const { return IsEntry() && !IsComment; }
};

// A distinct address of one list: the text of the first kept line that names it (the text that
// the model's shared address object keeps), and whether any line naming it outlives the repair.
struct TAddress {
    TParsedHostsIP Parsed;
    std::string_view FirstText;
    bool Survives = false;
};

// Moved, never copied: what the records point into stays where it is (a copy, as a growing
// vector would make of an item whose move may throw, would leave them pointing into freed bytes).
struct TParsedSource {
    TParsedSource() = default;
    TParsedSource(TParsedSource&&) = default;
    TParsedSource& operator=(TParsedSource&&) = default;

    std::string Failure;  // empty when the whole text was read
    bool AsItStands = false;
    THugeVector<TLine> Lines;
    THugeVector<TName> Names;
    std::vector<TAddress> Addresses;
    TDistinctEstimate DistinctNames;  // sizes the table that finds the duplicates

    // What the records point into: the bytes read (held by a list's first part), and where
    // its text starts when that is UTF-8, parsed where it lies (else it is decoded first).
    THugeVector<char> Buffer;
    std::optional<std::size_t> Utf8Begin;
    std::deque<std::string> Texts;  // a text decoded from another encoding, and the model's lines
};

// A range of a list's buffer.
struct TPart {
    std::size_t Begin, End;
};

// Reads the list's bytes into ASource.Buffer, or sets its Failure.
void ReadSource(const THostsMergeInput& AInput, TParsedSource& ASource);
// Whether a list read may be parsed in two parts: a UTF-8 text of a megabyte at least, not read as
// it stands (whose localhost entries are placed over all of it).
bool CanCut(const THostsMergeInput& AInput, const TParsedSource& ASource);
// The parts of a list read, in order: its text, cut in two at the start of a line when ACut (and
// CanCut) is set.
std::vector<TPart> Parts(const TParsedSource& ASource, bool ACut);
// Parses one part of a list's bytes into ASource, a part of its own (the list's first part is the
// one that read them). AUtf8: the text is UTF-8 (ASource.Utf8Begin of the first part).
void ParsePart(const THostsMergeInput& AInput, const THostsMergeOptions& AOptions, char* ABytes, TPart APart,
               bool AUtf8, TParsedSource& ASource);

}  // namespace lodestar::merge
