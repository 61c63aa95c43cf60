#include "platform/Processes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace lodestar {
namespace {

TEST(Processes, WaitsUntilTheProcessEnds) {
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(gate[1]);
        char byte;
        // Ends when the parent closes its end of the pipe.
        [[maybe_unused]] const auto got = read(gate[0], &byte, 1);
        _exit(0);
    }
    close(gate[0]);
    bool waited = false;
    std::jthread waiter([&] { waited = WaitForProcessEnd(static_cast<unsigned>(child)); });
    close(gate[1]);
    waiter.join();
    EXPECT_TRUE(waited);
    waitpid(child, nullptr, 0);

    EXPECT_FALSE(WaitForProcessEnd(0x7FFFFFF0u));  // no such process: no wait
    EXPECT_EQ(ParentProcessId(), static_cast<unsigned>(getppid()));
}

}  // namespace
}  // namespace lodestar
