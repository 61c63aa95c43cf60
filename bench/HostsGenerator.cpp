#include "HostsGenerator.h"

#include <stdlib.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace lodestar::bench {
namespace {

std::string RandomName(std::mt19937& random) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr const char* kSuffixes[] = {".com", ".net", ".org", ".io", ".co.uk", ".de"};
    std::uniform_int_distribution<int> length(11, 29);
    std::uniform_int_distribution<int> letter(0, 35);
    std::uniform_int_distribution<int> suffix(0, 5);
    std::uniform_int_distribution<int> dot(0, 7);
    std::string name;
    const int size = length(random);
    for (int i = 0; i < size; ++i) {
        const bool dotHere = i > 2 && i + 3 < size && name.back() != '.' && dot(random) == 0;
        name += dotHere ? '.' : kLetters[letter(random)];
    }
    return name + kSuffixes[suffix(random)];
}

}  // namespace

std::vector<std::string> GenerateHostsLines(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> kind(0, 99);
    std::uniform_int_distribution<int> extraNames(1, 3);
    std::vector<std::string> lines;
    lines.reserve(count);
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

const std::vector<std::string>& MillionHostsLines() {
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
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    FFolder = pattern;
    std::ofstream(Hosts(), std::ios::binary) << JoinLines(MillionHostsLines());
}

TBenchHostsFolder::~TBenchHostsFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
}

const TBenchHostsFolder& MillionHostsFolder() {
    static const TBenchHostsFolder folder;
    return folder;
}

}  // namespace lodestar::bench
