#pragma once
// The keys of "lz.ini": which section and key holds each user setting, the value a missing key
// gives, and the order in which a section's keys are written.

#include "lib/ini/IniDocument.h"
#include "settings/UserSettings.h"

namespace lodestar {

class TUserSettingsIniExchange {
  public:
    // Every key of the file into ASettings; a missing or malformed key gives its missing-key value.
    static void Read(const TIniDocument& AIni, TUserSettings& ASettings);
    // The keys of ASections; false when a value could not be stored (the others are).
    static bool Write(const TUserSettings& ASettings, TUserSettingsStorageSections ASections,
                      TIniDocument& AIni);

  private:
    template <class TIo, class TSettings>
    static void Exchange(TIo& AIo, TSettings& ASettings);
};

}  // namespace lodestar
