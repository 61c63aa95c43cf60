#pragma once
// The flush of the DNS caches as a background task, for owners that do not wait for the caches'
// answers (a window after a change of the hosts file).

#include <memory>

#include "lib/tasks/Task.h"
#include "lib/tasks/TaskDispatcher.h"
#include "platform/DnsCacheFlusher.h"

namespace lodestar {

// Flushes without asking anyone for rights, on a task whose end the caller need not hear. Keep
// the task: destroying it waits for the flush.
std::unique_ptr<TTask> StartDnsFlush(std::shared_ptr<IDnsCacheFlusher> AFlusher,
                                     std::shared_ptr<ITaskDispatcher> ADispatcher);

}  // namespace lodestar
