// Runs a fuzz target over committed inputs without libFuzzer: every file named on the command
// line, and every file in the folders named, goes once through LLVMFuzzerTestOneInput. A
// property that fails aborts inside the target, so the test fails on the input it names.
// "-max_len=N" cuts longer inputs to N bytes, as libFuzzer does with the same option, so that a
// large seed replays as the fuzzer saw it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool Replay(const std::filesystem::path& file, std::size_t maxLength) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s\n", file.c_str());
    // A copy of exactly the input's size, so that a read past its end shows under the sanitizer.
    const std::size_t length = std::min(bytes.size(), maxLength);
    const std::vector<std::uint8_t> input(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    LLVMFuzzerTestOneInput(input.data(), input.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t replayed = 0;
    std::size_t maxLength = static_cast<std::size_t>(-1);
    constexpr std::string_view kMaxLength = "-max_len=";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).starts_with(kMaxLength)) {
            maxLength = std::strtoull(argv[i] + kMaxLength.size(), nullptr, 10);
            continue;
        }
        const std::filesystem::path path = argv[i];
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else {
            files.push_back(path);
        }
        for (const auto& file : files) {
            if (!Replay(file, maxLength)) return 1;
            ++replayed;
        }
    }
    std::fprintf(stderr, "replayed %zu inputs\n", replayed);
    // An empty or misnamed corpus would otherwise pass without checking anything.
    return replayed > 0 ? 0 : 1;
}
