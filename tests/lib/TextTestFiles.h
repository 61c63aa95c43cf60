#pragma once
// Real files for the text reader's tests: a temporary folder removed afterwards, and one
// reading's callbacks recorded.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lib/TextFileReader.h"

namespace lodestar::texttest {

class TTempFolder {
  public:
    TTempFolder() {
        static std::atomic<unsigned> counter{0};
        const std::string name =
            "lodestar-text-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++);
        FPath = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(FPath);
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

    std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path file = FPath / name;
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

  private:
    std::filesystem::path FPath;
};

// What one reading handed to its callbacks.
struct TReadOutcome {
    TVellTextReadResult Result{};
    std::vector<std::string> Lines;
    std::optional<std::uint64_t> LineCount;
    std::shared_ptr<IVellTextFileInformation> Information;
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

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lodestar::texttest
