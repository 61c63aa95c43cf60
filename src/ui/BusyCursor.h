#pragma once
// The wait cursor over the application while a command works in the GUI thread.

namespace lodestar {

class TBusyCursor {
  public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace lodestar
