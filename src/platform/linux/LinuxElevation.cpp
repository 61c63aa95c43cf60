/*
 * Starts a command as root through pkexec and hands back a handle on the child. RunElevated builds
 * the argument list "pkexec env NAME=VALUE... command", spawns it with the current environment and
 * wraps the pid in TChildProcess. On that handle, Ended polls without blocking and Wait blocks,
 * and both go through Collect, so waitpid's result is stored once and reused afterwards. The child
 * is pkexec itself, so the exit code reported is pkexec's.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Elevation.h"

extern char** environ;

namespace lodestar {
namespace {

class TChildProcess final : public IStartedProcess {
  public:
    explicit TChildProcess(pid_t pid) : FPid(pid) {}
    ~TChildProcess() override {
        // Collected when it ends, so that it leaves no zombie behind if we stop watching.
        if (!FEnded) {
            int code = 0;
            Ended(code);
        }
    }

    bool Ended(int& AExitCode) override {
        // Once collected, later calls return the stored code without calling waitpid again.
        if (!FEnded && !Collect(WNOHANG)) return false;
        AExitCode = FExitCode;
        return true;
    }

    int Wait() override {
        if (!FEnded) Collect(0);
        return FExitCode;
    }

  private:
    bool Collect(int AOptions) {
        int status = 0;
        pid_t collected = 0;
        do {
            collected = waitpid(FPid, &status, AOptions);
        } while (collected < 0 && errno == EINTR);
        if (collected != FPid) return false;
        FEnded = true;
        // A normal exit gives its status; a death by signal gives 128 plus the signal number, so
        // SIGKILL (9) gives 137.
        FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    pid_t FPid;
    bool FEnded = false;
    int FExitCode = 0;
};

class TLinuxElevation final : public IElevation {
  public:
    bool IsElevated() const override { return geteuid() == 0; }

    std::unique_ptr<IStartedProcess> RunElevated(const std::vector<std::string>& ACommand, std::string& AError) override {
        // pkexec clears the environment: the display the window goes to must travel as words.
        std::vector<std::string> words{"pkexec", "env"};
        for (const char* name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"}) {
            const char* value = std::getenv(name);
            if (!value || !*value) continue;
            std::string text = value;
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            // A relative Wayland socket name means the user's runtime folder, which root's is not.
            if (std::strcmp(name, "WAYLAND_DISPLAY") == 0 && !text.starts_with('/') && runtime)
                text = std::string(runtime) + "/" + text;
            words.push_back(std::string(name) + "=" + text);
        }
        words.insert(words.end(), ACommand.begin(), ACommand.end());
        std::vector<char*> argv;
        // argv points into the strings of words, which therefore stay alive until the spawn
        // returns.
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawnp looks pkexec up on PATH and passes this process's environment unchanged.
        const int error = posix_spawnp(&pid, "pkexec", nullptr, nullptr, argv.data(), environ);
        if (error != 0) {
            // ENOENT from the spawn means pkexec was not found on PATH.
            AError = error == ENOENT ? "pkexec is not installed." : std::string("pkexec could not be started: ") +
                                                                        std::strerror(error);
            return nullptr;
        }
        return std::make_unique<TChildProcess>(pid);
    }
};

}  // namespace

std::shared_ptr<IElevation> MakeLinuxElevation() {
    return std::make_shared<TLinuxElevation>();
}

}  // namespace lodestar
