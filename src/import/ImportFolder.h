#pragma once
// The private folder of one import: made by mkdtemp (mode 0700) in the temporary folder, its
// files created only anew and never through a link, removed with everything in it when the
// import ends however it ends. Fixed names in a shared folder would let another user plant a
// link there, or lose their own file to our clean-up.

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/archive/ArchiveReader.h"

namespace lodestar {

class TImportFolder {
  public:
    // In AParent (when empty, the temporary folder: TMPDIR, or /tmp for a root process); check
    // Valid().
    explicit TImportFolder(const std::filesystem::path& AParent = {});
    ~TImportFolder();
    TImportFolder(const TImportFolder&) = delete;
    TImportFolder& operator=(const TImportFolder&) = delete;

    bool Valid() const { return !FPath.empty(); }
    const std::filesystem::path& Path() const { return FPath; }

    // One file of the folder, open for writing while the object lives.
    class TFile {
      public:
        TFile(TFile&& AOther) noexcept;
        ~TFile();
        TFile(const TFile&) = delete;
        TFile& operator=(const TFile&) = delete;
        TFile& operator=(TFile&&) = delete;

        bool Valid() const { return FFd >= 0; }
        const std::string& Path() const { return FPath; }
        // A sink that appends to the file; false once a write failed.
        TArchiveSink Sink();
        // Flushes and closes; false when a write failed.
        bool Close();

      private:
        friend class TImportFolder;
        TFile(std::string APath, int AFd) : FPath(std::move(APath)), FFd(AFd) {}
        std::string FPath;
        int FFd = -1;
        bool FFailed = false;
    };

    // A new file named AName (a plain name, no folder part) created exclusively, mode 0600.
    TFile CreateFile(std::string_view AName) const;

  private:
    std::filesystem::path FPath;
};

}  // namespace lodestar
