#pragma once
// nscd's request to drop its cache of one database, sent on its socket as "nscd -i" does.

#include <string>

namespace lodestar {

enum TNscdInvalidateResult { nirDone, nirNotRunning, nirRefused, nirFailed };

// Asks the nscd listening on ASocket to invalidate its "hosts" cache; AMessage tells why it
// did not work.
TNscdInvalidateResult NscdInvalidateHosts(const std::string& ASocket, std::string& AMessage);

// Whether an nscd listens on ASocket, without asking it anything.
bool NscdListens(const std::string& ASocket);

}  // namespace lodestar
