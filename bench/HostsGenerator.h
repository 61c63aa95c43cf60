#pragma once
// Realistic hosts files for benchmarks, made on the fly from a fixed seed: mostly blocklist
// entries "0.0.0.0 name" with names of 15 to 35 characters, some comments, some lines with
// several names, some IPv6 and some other addresses.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace lodestar::bench {

std::vector<std::string> GenerateHostsLines(std::size_t count, unsigned seed = 42);

// The million-line file that most benchmarks share, generated once per process.
const std::vector<std::string>& MillionHostsLines();

// The input of the whole-program runs: five blocklists of 200 000 names each, drawn from one pool
// of 750 000 names so that they overlap as real lists do. List 1 ends its lines with CR LF, list 2
// blocks on 127.0.0.1, the others on 0.0.0.0; about 1 % of the lines are comments and 2 % name
// three hosts. Together about 971 000 lines and 27 MB. Each text is a whole file.
std::vector<std::string> GenerateBlocklists(unsigned seed = 42);

// 200 exclusion rules drawn from the names of the "0.0.0.0 " lines among `lines`, as the text
// form of lodestarctl's rules files: 60 exact names, 50 "*suffix", 40 "prefix*", 30 "*part*" and
// 20 "/expression/".
std::vector<std::string> GenerateExclusionRules(const std::vector<std::string>& lines, unsigned seed = 7);

// The same lines joined with LF, as a file would hold them.
std::string JoinLines(const std::vector<std::string>& lines);

// The million-line file written into a temporary hosts folder, removed when the process ends.
class TBenchHostsFolder {
  public:
    TBenchHostsFolder();
    ~TBenchHostsFolder();
    TBenchHostsFolder(const TBenchHostsFolder&) = delete;
    TBenchHostsFolder& operator=(const TBenchHostsFolder&) = delete;

    std::string Folder() const { return FFolder.string(); }
    std::string Hosts() const { return (FFolder / "hosts").string(); }

  private:
    std::filesystem::path FFolder;
};

// Written once per process, on first use.
const TBenchHostsFolder& MillionHostsFolder();

}  // namespace lodestar::bench
