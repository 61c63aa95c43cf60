/*
 * Builds synthetic hosts data from a seeded mt19937, so one seed gives the same data each run on a
 * given standard library. RandomName makes the names; GenerateHostsLines mixes line kinds in fixed
 * shares; GenerateBlocklists draws five overlapping lists from one pool of distinct names;
 * GenerateExclusionRules turns names taken from existing lines into rules of five shapes.
 * MillionHostsLines and MillionHostsFolder build a million-line list and a temporary folder
 * holding it as a file once, on first call, and every later caller shares them.
 */
#include "HostsGenerator.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>
#include <stdexcept>
#include <unordered_set>

namespace lodestar::bench {
namespace {

// A name of `shortest` to `longest` characters before its suffix.
std::string RandomName(std::mt19937& random, int shortest = 11, int longest = 29) {
    // All 36 characters are reachable, since the letter distribution runs from 0 to 35.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr const char* kSuffixes[] = {".com", ".net", ".org", ".io", ".co.uk", ".de"};
    std::uniform_int_distribution<int> length(shortest, longest);
    std::uniform_int_distribution<int> letter(0, 35);
    std::uniform_int_distribution<int> suffix(0, 5);
    std::uniform_int_distribution<int> dot(0, 7);
    std::string name;
    const int size = length(random);
    for (int i = 0; i < size; ++i) {
        // A dot never falls in the first three characters, the last three or right after another
        // dot, so a name never starts or ends with one; elsewhere the chance is 1 in 8. For a size
        // of 11, dots can fall only at positions 3 to 7.
        const bool dotHere = i > 2 && i + 3 < size && name.back() != '.' && dot(random) == 0;
        name += dotHere ? '.' : kLetters[letter(random)];
    }
    // The suffix comes after the drawn length, so the defaults give 14 to 35 characters in all.
    return name + kSuffixes[suffix(random)];
}

}  // namespace

std::vector<std::string> GenerateHostsLines(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> extraNames(1, 3);
    std::vector<std::string> lines;
    lines.reserve(count);
    // These two lines always come first, so a count below 2 still returns both.
    lines.push_back("127.0.0.1 localhost");
    lines.push_back("::1 localhost ip6-localhost ip6-loopback");
    while (lines.size() < count) {
        const int k = kind(random);
        if (k < 2) {
            lines.push_back("# " + RandomName(random) + " blocked since 2024");
        } else if (k < 3) {
            lines.emplace_back();
        } else if (k < 8) {
            std::string line = "0.0.0.0 " + RandomName(random);
            for (int i = extraNames(random); i > 0; --i) line += ' ' + RandomName(random);
            lines.push_back(line);
        } else if (k < 10) {
            lines.push_back(":: " + RandomName(random));
        } else if (k < 11) {
            lines.push_back("127.0.0.1 " + RandomName(random) + " #local");
        } else {
            lines.push_back("0.0.0.0 " + RandomName(random));
        }
    }
    return lines;
}

std::vector<std::string> GenerateExclusionRules(const std::vector<std::string>& lines, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
    const auto someName = [&] {
        for (;;) {
            const std::string& line = lines[pick(random)];
            if (line.rfind("0.0.0.0 ", 0) == 0) return line.substr(8, line.find_first_of(" \r", 8) - 8);
        }
    };
    std::vector<std::string> rules;
    // 200 rules in five shapes; from "abcdefghijk.com" they would be the name itself,
    // "*ghijk.com", "abcdefg*", "*defgh*" and /^abc[a-z0-9]*\.(com|net)$/.
    for (int i = 0; i < 60; ++i) rules.push_back(someName());
    for (int i = 0; i < 50; ++i) rules.push_back("*" + someName().substr(6));
    for (int i = 0; i < 40; ++i) rules.push_back(someName().substr(0, 7) + "*");
    for (int i = 0; i < 30; ++i) rules.push_back("*" + someName().substr(3, 5) + "*");
    for (int i = 0; i < 20; ++i) rules.push_back("/^" + someName().substr(0, 3) + "[a-z0-9]*\\.(com|net)$/");
    return rules;
}

std::vector<std::string> GenerateBlocklists(unsigned seed) {
    constexpr std::size_t kPool = 750'000, kLists = 5, kNamesPerList = 200'000;
    std::mt19937 random(seed);
    // Shorter names than the million-line file's, as in the blocklists users subscribe to.
    std::vector<std::string> pool;
    pool.reserve(kPool);
    std::unordered_set<std::string> seen;
    seen.reserve(kPool);
    while (pool.size() < kPool) {
        std::string name = RandomName(random, 7, 20);
        // Rejecting names already seen keeps the 750,000 pool names distinct, so each list's names
        // are distinct too.
        if (seen.insert(name).second) pool.push_back(std::move(name));
    }
    std::uniform_int_distribution<int> kind(0, 99);
    std::vector<std::size_t> order(kPool);
    std::vector<std::string> lists;
    for (std::size_t list = 1; list <= kLists; ++list) {
        // The first kNamesPerList of a partial shuffle: distinct names within one list.
        std::iota(order.begin(), order.end(), std::size_t{0});
        for (std::size_t i = 0; i < kNamesPerList; ++i) {
            // A partial Fisher–Yates shuffle: only the first 200,000 places are drawn, each from
            // the indexes not yet taken.
            std::swap(order[i], order[std::uniform_int_distribution<std::size_t>(i, kPool - 1)(random)]);
        }
        // List 2's address and list 1's CRLF line breaks give the set more than one format.
        const std::string address = list == 2 ? "127.0.0.1" : "0.0.0.0";
        const std::string lineBreak = list == 1 ? "\r\n" : "\n";
        std::string text = "# Generated blocklist " + std::to_string(list) + lineBreak;
        for (std::size_t next = 0; next < kNamesPerList;) {
            const int k = kind(random);
            // About 1 in 100 lines is a comment; it uses no pool name, so next stays where it was.
            if (k == 0) {
                text += "# " + RandomName(random, 7, 20) + " added in 2024" + lineBreak;
                continue;
            }
            text += address;
            // next counts names, not lines, so each list holds exactly 200,000 names; a three-name
            // line is used only while three names are still left.
            for (int names = k < 3 && next + 3 <= kNamesPerList ? 3 : 1; names > 0; --names) {
                text += ' ';
                text += pool[order[next++]];
            }
            text += lineBreak;
        }
        lists.push_back(std::move(text));
    }
    return lists;
}

const std::vector<std::string>& MillionHostsLines() {
    // Built once on first call; later calls return the same vector.
    static const auto lines = GenerateHostsLines(1'000'000);
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

TBenchHostsFolder::TBenchHostsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lodestar-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place with a unique suffix, so the folder name is read from
    // pattern afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    FFolder = pattern;
    std::ofstream(Hosts(), std::ios::binary) << JoinLines(MillionHostsLines());
}

TBenchHostsFolder::~TBenchHostsFolder() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing if the removal fails.
    std::filesystem::remove_all(FFolder, ignored);
}

const TBenchHostsFolder& MillionHostsFolder() {
    // Created, with its million-line file, on first call and removed at program exit by the
    // destructor.
    static const TBenchHostsFolder folder;
    return folder;
}

}  // namespace lodestar::bench
