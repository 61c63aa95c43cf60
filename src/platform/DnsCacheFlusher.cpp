/*
 * Sums up the outcomes of one flush: success unless a cache refused or failed, and one line of
 * text per cache, with refusals and failures written alike.
 */
#include "platform/DnsCacheFlusher.h"

#include <algorithm>

namespace lodestar {

bool TDnsCacheFlushResult::Succeeded() const {
    return std::none_of(Caches.begin(), Caches.end(), [](const TDnsCacheFlushOutcome& cache) {
        return cache.State == dfsRefused || cache.State == dfsFailed;
    });
}

// Also true for an empty list, so a result without caches succeeds and prints only the
// nothing-to-flush note.
bool TDnsCacheFlushResult::NoneRunning() const {
    return std::all_of(Caches.begin(), Caches.end(),
                       [](const TDnsCacheFlushOutcome& cache) { return cache.State == dfsNotRunning; });
}

std::vector<std::string> TDnsCacheFlushResult::Lines() const {
    if (NoneRunning()) return {kNothingToFlushText};
    std::vector<std::string> lines;
    for (const TDnsCacheFlushOutcome& cache : Caches) {
        switch (cache.State) {
            case dfsFlushed: lines.push_back(cache.Name + ": flushed"); break;
            case dfsNotRunning: lines.push_back(cache.Name + ": not running"); break;
            case dfsRefused:
            case dfsFailed: lines.push_back(cache.Name + ": failed: " + cache.Message); break;
        }
    }
    return lines;
}

}  // namespace lodestar
