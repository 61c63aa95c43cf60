#pragma once
// Opening the tool windows of the main window (each modal, with the main window as its parent).
// A window this version does not have answers twNotAvailable; the caller says so to the user.

#include <string>

namespace lodestar {

enum class TToolWindow { twEditor, twBackupManager, twPreferences };

enum class TToolWindowResult { twrClosed, twrNotAvailable };

class IWindowOpener {
  public:
    virtual ~IWindowOpener() = default;
    // AFileName: the file the editor loads (empty: the hosts file, as its settings say).
    virtual TToolWindowResult Open(TToolWindow AWindow, const std::string& AFileName) = 0;
};

// The windows of this version: none of the tool windows yet.
class TToolWindowOpener final : public IWindowOpener {
  public:
    TToolWindowResult Open(TToolWindow, const std::string&) override { return TToolWindowResult::twrNotAvailable; }
};

}  // namespace lodestar
