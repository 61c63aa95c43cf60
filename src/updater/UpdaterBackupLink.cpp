/*
 * Adapts the update manager to the backup code's IBackupUpdaterLink, with each call forwarding to
 * the manager. The export is written into a string stream and returned as text. An import runs a
 * TUpdateSourceImporter over the text a backup stored.
 */
#include "updater/UpdaterBackupLink.h"

#include <sstream>

#include "updater/UpdateSourceImporter.h"

namespace lodestar {
namespace {

class TUpdaterBackupLink final : public IBackupUpdaterLink {
  public:
    explicit TUpdaterBackupLink(TUpdateManager& AManager) : FManager(AManager) {}

    std::optional<std::string> ExportInstalledSources() override {
        std::ostringstream text;
        // A failed export yields nullopt instead of whatever part of the text was already written.
        if (!FManager.ExportSources(text, true, true)) return std::nullopt;
        return text.str();
    }

    bool ImportSources(const std::string& AUpdaterInfo) override {
        // The importer gets no second argument here, and its only option is usioImportSourceDate,
        // so the stored installed dates are what it takes over.
        TUpdateSourceImporter importer(&FManager, nullptr);
        importer.SetOptions({usioImportSourceDate});
        return importer.Import(AUpdaterInfo);
    }

    void ResetInstalledFlags() override { FManager.ResetInstalledFlags(); }
    bool SaveConfiguration() override { return FManager.SaveConfig(); }

  private:
    TUpdateManager& FManager;
};

}  // namespace

std::shared_ptr<IBackupUpdaterLink> MakeUpdaterBackupLink(TUpdateManager& AManager) {
    return std::make_shared<TUpdaterBackupLink>(AManager);
}

}  // namespace lodestar
