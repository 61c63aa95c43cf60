#include "platform/DnsFlushWorker.h"

namespace lodestar {

void TDnsFlushWorker::Execute(TTaskContext&) {
    FFlusher->FlushDnsCaches(false);
}

}  // namespace lodestar
