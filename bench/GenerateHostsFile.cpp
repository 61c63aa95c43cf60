// Writes a generated hosts file for whole-program benchmarks: generate_hosts_file LINES FILE.

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "HostsGenerator.h"

int main(int argc, char** argv) {
    std::size_t lines = 0;
    const std::string count = argc == 3 ? argv[1] : "";
    const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), lines);
    if (argc != 3 || error != std::errc() || end != count.data() + count.size() || lines == 0) {
        std::fputs("usage: generate_hosts_file LINES FILE\n", stderr);
        return 2;
    }
    std::ofstream(argv[2], std::ios::binary)
        << lodestar::bench::JoinLines(lodestar::bench::GenerateHostsLines(lines));
    return 0;
}
