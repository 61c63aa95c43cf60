/*
 * Setters of TGlobalSettings that check their input, and keep the current value or fall back to a
 * default when it is refused.
 */
#include "settings/GlobalSettings.h"

#include "core/HostsIP.h"

namespace lodestar {

void TGlobalSettings::SetBackupFolder(std::string AValue) {
    if (!AValue.empty()) FBackupFolder = std::move(AValue);
}

void TGlobalSettings::SetOptimizeHostnamesPerLine(int AValue) {
    // For example, 0 and 12 both become 9.
    FHostnamesPerLine = AValue >= 1 && AValue <= 9 ? AValue : 9;
}

void TGlobalSettings::SetReplaceIPNew(const std::string& AValue) {
    if (IsValidHostsIP(AValue)) FReplaceIPWith = AValue;
}

void TGlobalSettings::SetReplaceIPOld(const std::string& AValue) {
    if (IsValidHostsIP(AValue)) FReplaceIP = AValue;
}

}  // namespace lodestar
