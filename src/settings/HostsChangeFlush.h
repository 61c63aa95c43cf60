#pragma once
// After the system hosts file changed, the DNS caches in front of it would hide the change
// (dnsmasq never even notices it). One place decides whether a change is followed by a flush and
// runs it: restoring a backup flushes as the global setting says, an update and an import as their
// caller's option says (the updater's own setting, the importer's check box), and switching the file
// on or off and every other save always. A flush never asks anyone for rights.

#include <memory>
#include <optional>

#include "lib/tasks/Task.h"
#include "platform/DnsCacheFlusher.h"
#include "settings/LodestarFactory.h"

namespace lodestar {

enum class THostsChange { hcSwitched, hcSaved, hcRestored, hcUpdated, hcImported };

// Whether a change of this kind is followed by a flush. AOption is the caller's own option for
// updates and imports; the other kinds ignore it.
bool DnsFlushWanted(THostsChange AChange, const TGlobalSettings& ASettings, bool AOption = true);

// The hosts file changed: flushes as the settings say and waits for the caches' answers (each bus
// call ends within its time-out). For command-line tools and worker tasks, not the GUI thread.
// Nothing when no flush is wanted or the system offers none.
std::optional<TDnsCacheFlushResult> FlushAfterHostsChange(ILodestarFactory& AFactory, THostsChange AChange,
                                                          bool AOption = true);

// The same for the GUI thread: the flush runs as a task on ADispatcher, whose end the caller does
// not need to hear. Keep the task: destroying it waits for the flush. Null when no flush is wanted.
std::unique_ptr<TTask> StartFlushAfterHostsChange(ILodestarFactory& AFactory, THostsChange AChange,
                                                  std::shared_ptr<ITaskDispatcher> ADispatcher, bool AOption = true);

}  // namespace lodestar
