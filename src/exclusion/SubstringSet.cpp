/*
 * Answers whether a text contains any of a fixed set of parts, ignoring ASCII case. With up to
 * kAutomatonThreshold parts, it lowers the text and searches for each lower-cased part in turn.
 * With more parts, the constructor builds an Aho-Corasick automaton over byte classes once.
 * FoundIn then walks the text with one table lookup per byte. An empty FNext is what tells the two
 * modes apart.
 */
#include "exclusion/SubstringSet.h"

#include <algorithm>
#include <queue>

#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

// Marks a trie move that does not exist yet; BuildAutomaton replaces every one before it returns.
constexpr std::int32_t kNone = -1;

}  // namespace

TSubstringSet::TSubstringSet(const std::vector<std::string>& AParts) {
    for (const std::string& part : AParts) FParts.push_back(AsciiLower(part));
    // Example: 9 parts build the automaton and drop the strings, while 8 keep the strings.
    if (FParts.size() > kAutomatonThreshold) {
        BuildAutomaton(FParts);
        FParts.clear();
    }
}

void TSubstringSet::BuildAutomaton(const std::vector<std::string>& ALowerParts) {
    for (const std::string& part : ALowerParts) {
        for (const char c : part) {
            // Classes are numbered from 1 in first-seen order, leaving 0 for bytes no part uses.
            // Example: the parts "ab" and "ba" give 'a' class 1 and 'b' class 2, with FClassCount
            // 3.
            std::uint8_t& byteClass = FClassOf[static_cast<unsigned char>(c)];
            if (byteClass == 0) byteClass = static_cast<std::uint8_t>(FClassCount++);
        }
    }
    // Each upper-case letter takes its lower-case letter's class, so the walk ignores case without
    // lowering the text. An upper-case letter that no part uses falls into class 0.
    for (unsigned char c = 'A'; c <= 'Z'; ++c) FClassOf[c] = FClassOf[c - 'A' + 'a'];

    // The trie of the parts.
    FNext.assign(FClassCount, kNone);
    // State 0 is the root; each new state appends one row of FClassCount moves, all set to kNone.
    FFinal.assign(1, false);
    for (const std::string& part : ALowerParts) {
        std::size_t state = 0;
        for (const char c : part) {
            const std::size_t move = state * FClassCount + FClassOf[static_cast<unsigned char>(c)];
            if (FNext[move] == kNone) {
                FNext[move] = static_cast<std::int32_t>(FFinal.size());
                FFinal.push_back(false);
                FNext.resize(FNext.size() + FClassCount, kNone);
            }
            state = static_cast<std::size_t>(FNext[move]);
        }
        FFinal[state] = true;
    }

    // Breadth first, each missing move becomes the move of the longest proper suffix state
    // (its failure state), which is complete already since it is shallower.
    std::vector<std::int32_t> failure(FFinal.size(), 0);
    std::queue<std::size_t> pending;
    // The root's missing moves loop back to the root, and its children keep the root as their
    // failure state (failure starts at 0).
    for (std::size_t c = 0; c < FClassCount; ++c) {
        std::int32_t& next = FNext[c];
        if (next == kNone) {
            next = 0;
        } else {
            pending.push(static_cast<std::size_t>(next));
        }
    }
    while (!pending.empty()) {
        const std::size_t state = pending.front();
        pending.pop();
        const auto fallback = static_cast<std::size_t>(failure[state]);
        for (std::size_t c = 0; c < FClassCount; ++c) {
            std::int32_t& next = FNext[state * FClassCount + c];
            const std::int32_t fallbackNext = FNext[fallback * FClassCount + c];
            if (next == kNone) {
                next = fallbackNext;
                continue;
            }
            const auto child = static_cast<std::size_t>(next);
            // A child's failure state is where its parent's failure state goes on the same class.
            failure[child] = fallbackNext;
            // A state is final when its failure state is, so a part inside a longer match ("b"
            // inside "ab") is still found.
            if (FFinal[static_cast<std::size_t>(fallbackNext)]) FFinal[child] = true;
            pending.push(child);
        }
    }
}

bool TSubstringSet::FoundIn(std::string_view AText) const {
    if (FNext.empty()) {
        // Few parts: one lowered copy of the text, then one find per part.
        const std::string lower = AsciiLower(AText);
        return std::any_of(FParts.begin(), FParts.end(),
                           [&](const std::string& part) { return lower.find(part) != std::string::npos; });
    }
    std::size_t state = 0;
    for (const char c : AText) {
        state =
            static_cast<std::size_t>(FNext[state * FClassCount + FClassOf[static_cast<unsigned char>(c)]]);
        // Returns at the first final state, so the scan stops as soon as any part has been seen.
        if (FFinal[state]) return true;
    }
    return false;
}

}  // namespace lodestar
