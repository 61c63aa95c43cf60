// Writes generated hosts files for whole-program benchmarks:
//   generate_hosts_file LINES FILE        one file of LINES lines
//   generate_hosts_file --blocklists DIR  the five overlapping blocklists as DIR/list1.txt to
//                                         DIR/list5.txt, their concatenation as DIR/all.txt, and
//                                         200 exclusion rules drawn from them as DIR/rules.txt

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostsGenerator.h"

namespace {

// Binary mode keeps each list's own line breaks byte for byte; closing before the check lets a
// failed final flush count as a failure too.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (file) return true;
    std::fprintf(stderr, "generate_hosts_file: cannot write %s\n", path.c_str());
    return false;
}

bool WriteBlocklists(const std::filesystem::path& folder) {
    const auto lists = lodestar::bench::GenerateBlocklists();
    std::string all;
    // Lists are written in order and the first failure stops the rest; all.txt is their plain
    // concatenation.
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (!WriteFile(folder / ("list" + std::to_string(i + 1) + ".txt"), lists[i])) return false;
        all += lists[i];
    }
    std::vector<std::string> lines;
    // Splits the concatenation back into lines for the rule generator; list 1's lines keep their
    // '\r', which GenerateExclusionRules cuts off names. A final '\n' ends the loop, since start
    // then equals the size.
    for (std::size_t start = 0, end; start < all.size(); start = end + 1) {
        end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(start, end - start));
    }
    return WriteFile(folder / "all.txt", all) &&
           WriteFile(folder / "rules.txt", lodestar::bench::JoinLines(lodestar::bench::GenerateExclusionRules(lines)));
}

}  // namespace

int main(int argc, char** argv) {
    // argv[1] is read only when there are exactly two arguments; otherwise the empty string fails
    // to parse and the usage is printed.
    const std::string first = argc == 3 ? argv[1] : "";
    if (first == "--blocklists") return WriteBlocklists(argv[2]) ? 0 : 1;
    std::size_t lines = 0;
    const auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), lines);
    // LINES must be a whole positive decimal: "10x" fails because parsing stops before the x, and
    // "0" is refused. A bad command line returns 2, a failed write 1.
    if (argc != 3 || error != std::errc() || end != first.data() + first.size() || lines == 0) {
        std::fputs("usage: generate_hosts_file LINES FILE | generate_hosts_file --blocklists DIR\n", stderr);
        return 2;
    }
    return WriteFile(argv[2], lodestar::bench::JoinLines(lodestar::bench::GenerateHostsLines(lines))) ? 0 : 1;
}
