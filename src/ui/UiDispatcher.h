#pragma once
// The task dispatcher of the windows: work posted from any thread runs later in the GUI thread's
// event loop, in the order posted (a queued call, never inside Post).

#include <functional>

#include "lib/tasks/TaskDispatcher.h"

namespace lodestar {

// Posts to the application object, which lives as long as the event loop that runs the work;
// create it once the QApplication exists.
class TUiDispatcher final : public ITaskDispatcher {
  public:
    void Post(std::function<void()> AWork) override;
};

}  // namespace lodestar
