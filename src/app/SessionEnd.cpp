/*
 * Sends both ways a session can end into one callback. The callback sits in a shared slot and runs
 * at most once. The commit-data signal calls it directly. SIGTERM and SIGHUP handlers write a byte
 * into a non-blocking pipe, and a socket notifier watching the pipe's read end calls the callback
 * in the GUI thread.
 */
#include "app/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <memory>
#include <utility>

namespace lodestar {
namespace {

// A signal handler may only write: the byte wakes the GUI thread through the pipe.
int gSignalPipe[2] = {-1, -1};

void WakeGuiThread(int) {
    // errno is saved and restored because write may change it while the interrupted code could
    // still be reading errno.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gSignalPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

void OnSessionEnd(QGuiApplication& AApplication, std::function<void()> AEnd) {
    auto once = std::make_shared<std::function<void()>>(std::move(AEnd));
    auto end = [once] {
        if (!*once) return;
        // The slot is emptied before the callback runs, so a second signal or commit request finds
        // it empty and does nothing.
        const auto run = std::exchange(*once, nullptr);
        run();
    };
    QObject::connect(&AApplication, &QGuiApplication::commitDataRequest, &AApplication, [end](QSessionManager&) { end(); });

    // If the pipe cannot be made, only the commit-data path remains and no signal handler is
    // installed.
    if (pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &AApplication);
    QObject::connect(notifier, &QSocketNotifier::activated, &AApplication, [end] {
        char bytes[16];
        while (read(gSignalPipe[0], bytes, sizeof(bytes)) > 0) {
        }
        end();
    });
    struct sigaction action {};
    action.sa_handler = WakeGuiThread;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace lodestar
