#pragma once
// A fresh folder under the system's temporary folder (or another parent), removed with everything in it
// (protective flags a test left on its files included).

#include <filesystem>
#include <string>
#include <string_view>

namespace lodestar {

class TTempFolder {
  public:
    explicit TTempFolder(const std::filesystem::path& parent = std::filesystem::temp_directory_path());
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string File(std::string_view name) const { return (FPath / name).string(); }
    // Writes the file, making the folders of a relative path ("etc/hosts") as needed.
    std::string Write(std::string_view name, std::string_view bytes) const;

  private:
    std::filesystem::path FPath;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace lodestar
