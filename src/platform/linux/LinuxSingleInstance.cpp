/*
 * Keeps one running instance per level, user or admin, through a Unix socket in a private runtime
 * folder. ChooseInstanceFolder picks and checks the folder. Claim then takes a lock file and
 * either finds a live instance or binds the socket, returning a TSocketListener. A later start
 * uses Relay to send its arguments and a restore request. The listener thread accepts one frame
 * per connection, read until the sender shuts down its side, checks the peer's uid, posts the
 * parsed message to the dispatcher and answers a single byte, 1 or 0.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "lib/base/TextUtils.h"
#include "platform/SingleInstance.h"
#include "platform/UserFiles.h"

namespace lodestar {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// How long the listener waits in total for one sender's frame.
constexpr auto kPeerSilence = 2s;
// Send and receive timeout on the sender's socket, so a stuck instance cannot hang a new start.
constexpr auto kSenderLimit = 5s;
constexpr char kRestoreKind = 'R';
constexpr char kRelayKind = 'A';

// Closes its descriptor when it goes.
class TFd {
  public:
    TFd() = default;
    explicit TFd(int fd) : FFd(fd) {}
    // The moved-from object is left at -1, so only one of the two ever closes the descriptor.
    TFd(TFd&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
    TFd& operator=(TFd&& other) noexcept {
        // The old descriptor passes to other and is closed when other goes.
        std::swap(FFd, other.FFd);
        return *this;
    }
    ~TFd() {
        if (FFd >= 0) close(FFd);
    }
    int Get() const { return FFd; }
    bool Valid() const { return FFd >= 0; }

  private:
    int FFd = -1;
};

std::string WithSeparator(std::string folder) {
    // An empty folder stays empty instead of becoming "/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool MakeAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // Room must remain for the terminating NUL; with Linux's 108-byte sun_path, a path may be at
    // most 107 bytes.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// SO_PEERCRED gives the credentials the peer had when the connection was made.
std::optional<ucred> PeerOf(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer;
}

// For example, 1500 ms becomes 1 s and 500000 µs.
void SetTimeouts(int fd, std::chrono::milliseconds limit) {
    timeval time{.tv_sec = static_cast<time_t>(limit.count() / 1000),
                 .tv_usec = static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time);
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time);
}

// A connection to the socket at `path` whose peer is root or (unless `rootOnly`) `ownUid`; -1
// with the errno of the failure (ECONNREFUSED, ENOENT for no instance; EPERM for an untrusted
// peer).
TFd Connect(const std::string& path, unsigned ownUid, bool rootOnly, int& failure) {
    sockaddr_un address;
    // Preset so that a path too long for an address reports ENAMETOOLONG.
    failure = ENAMETOOLONG;
    if (!MakeAddress(path, address)) return TFd();
    TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    failure = errno;
    if (!fd.Valid()) return TFd();
    SetTimeouts(fd.Get(), kSenderLimit);
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        failure = errno;
        return TFd();
    }
    const auto peer = PeerOf(fd.Get());
    // Admin sockets accept only a root peer. EPERM makes Claim report the socket rather than take
    // it over.
    if (!peer || !(peer->uid == 0 || (!rootOnly && peer->uid == ownUid))) {
        failure = EPERM;
        return TFd();
    }
    failure = 0;
    return fd;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process.
        const ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        // Zero bytes written means no progress and is treated as failure rather than looping
        // forever.
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Sends one frame and reads the answer; true when it is 1.
bool SendFrame(int fd, std::string_view frame) {
    // Shutting down the write side marks the end of the frame, because the listener reads until
    // recv returns 0.
    if (!WriteAll(fd, frame) || shutdown(fd, SHUT_WR) != 0) return false;
    char answer = 0;
    ssize_t got = 0;
    do {
        got = recv(fd, &answer, 1, 0);
    } while (got < 0 && errno == EINTR);
    // A dropped connection or a receive timeout gives no byte and so counts as refused.
    return got == 1 && answer == 1;
}

// Layout: tag, 'A', each argument followed by a NUL, then one more NUL. For example, {"a","bc"}
// becomes tag + "Aa\0bc\0\0".
std::string RelayFrame(const std::vector<std::string>& arguments) {
    std::string frame(kInstanceFrameTag);
    frame += kRelayKind;
    for (const auto& argument : arguments) {
        frame += argument;
        frame += '\0';
    }
    frame += '\0';
    return frame;
}

// What a frame says; nothing for one to be answered 0.
std::optional<TInstanceMessage> ParseFrame(std::string_view frame) {
    if (frame.size() < kInstanceFrameTag.size() + 1 || !frame.starts_with(kInstanceFrameTag)) return std::nullopt;
    const char kind = frame[kInstanceFrameTag.size()];
    std::string_view rest = frame.substr(kInstanceFrameTag.size() + 1);
    TInstanceMessage message;
    // A restore frame is the tag and 'R' with nothing after it.
    if (kind == kRestoreKind && rest.empty()) {
        message.Restore = true;
        return message;
    }
    if (kind != kRelayKind || rest.empty() || rest.back() != '\0') return std::nullopt;
    // After this, every argument ends with its own NUL. "a\0bc\0" yields "a" and "bc"; an empty
    // rest yields a relay with no arguments.
    rest.remove_suffix(1);  // the final NUL
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        // Trailing bytes without a NUL reject the whole frame.
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view argument = rest.substr(0, end);
        // A single invalid UTF-8 argument rejects the whole frame.
        if (!IsValidUtf8(argument)) return std::nullopt;
        message.Arguments.emplace_back(argument);
        rest.remove_prefix(end + 1);
    }
    return message;
}

// lstat does not follow links, so a symlink fails the directory test. Any bit of forbidden that is
// set in the mode fails the check.
bool FolderIsPrivate(const std::string& folder, unsigned owner, mode_t forbidden) {
    struct stat info {};
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == owner &&
           (info.st_mode & forbidden) == 0;
}

class TSocketListener final : public IInstanceListener {
  public:
    TSocketListener(TFd socket, std::string path, std::vector<unsigned> allowed)
        : FSocket(std::move(socket)), FPath(std::move(path)), FAllowed(std::move(allowed)),
          FWake(eventfd(0, EFD_CLOEXEC)) {
        struct stat info {};
        // The inode of the bound socket, so the destructor can recognise its own file.
        if (stat(FPath.c_str(), &info) == 0) FInode = info.st_ino;
    }

    ~TSocketListener() override {
        if (FThread.joinable()) {
            // The stop flag is set before the wake-up write, so the woken loop sees it. The thread
            // is joined before the unlink.
            FThread.request_stop();
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto written = write(FWake.Get(), &one, sizeof one);
            FThread.join();
        }
        // Only our own socket: a later instance may have replaced it.
        struct stat info {};
        if (stat(FPath.c_str(), &info) == 0 && info.st_ino == FInode) unlink(FPath.c_str());
    }

    void Listen(std::shared_ptr<ITaskDispatcher> ADispatcher, TInstanceMessageEvent AOnMessage) override {
        // The thread captures this, so the listener must outlive it; the destructor joins it for
        // that reason.
        FThread = std::jthread([this, dispatcher = std::move(ADispatcher),
                                onMessage = std::move(AOnMessage)](std::stop_token stop) {
            Run(stop, [&](TInstanceMessage message) {
                // The callback runs through the dispatcher, not on the listener thread.
                dispatcher->Post([onMessage, message = std::move(message)] { onMessage(message); });
            });
        });
    }

  private:
    template <typename Deliver>
    void Run(const std::stop_token& stop, Deliver deliver) {
        while (!stop.stop_requested()) {
            pollfd watch[2] = {{.fd = FSocket.Get(), .events = POLLIN, .revents = 0},
                               {.fd = FWake.Get(), .events = POLLIN, .revents = 0}};
            // A poll error other than EINTR ends the listener thread.
            if (poll(watch, 2, -1) < 0 && errno != EINTR) return;
            if (stop.stop_requested()) return;
            // A wake-up alone loops back to re-check the stop flag.
            if (!(watch[0].revents & POLLIN)) continue;
            // The connection is non-blocking so ReadFrame relies on poll; EAGAIN is retried there.
            TFd peer(accept4(FSocket.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!peer.Valid()) continue;
            const auto credentials = PeerOf(peer.Get());
            // Unknown peers are dropped without an answer, so their SendFrame returns false.
            if (!credentials || !Allowed(credentials->uid)) continue;
            std::string frame;
            // An empty or incomplete frame is also dropped without an answer.
            if (!ReadFrame(peer.Get(), stop, frame) || frame.empty()) continue;
            auto message = ParseFrame(frame);
            const char answer = message ? 1 : 0;
            // Handed on before the answer, so that a sender who has its answer knows it is queued.
            if (message) deliver(std::move(*message));
            WriteAll(peer.Get(), std::string_view(&answer, 1));
        }
    }

    // Root is always allowed, then the owner uid and the invoking uid given at Bind.
    bool Allowed(unsigned uid) const {
        if (uid == 0) return true;
        for (const unsigned allowed : FAllowed)
            if (uid == allowed) return true;
        return false;
    }

    // Reads until the peer closes its side; false when it stays silent too long, sends too
    // much, or we are stopped.
    bool ReadFrame(int fd, const std::stop_token& stop, std::string& frame) const {
        // One deadline for the whole frame, not for each read.
        const auto deadline = TClock::now() + kPeerSilence;
        char buffer[4096];
        while (!stop.stop_requested()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
            if (left.count() <= 0) return false;
            pollfd watch[2] = {{.fd = fd, .events = POLLIN, .revents = 0},
                               {.fd = FWake.Get(), .events = POLLIN, .revents = 0}};
            if (poll(watch, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) return false;
            // POLLHUP is included so that the end of file after the sender's shutdown is read as
            // 0.
            if (!(watch[0].revents & (POLLIN | POLLHUP))) continue;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got == 0) return true;
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            frame.append(buffer, static_cast<std::size_t>(got));
            // kInstanceFrameLimit caps how much one sender can make the listener buffer.
            if (frame.size() > kInstanceFrameLimit) return false;
        }
        return false;
    }

    TFd FSocket;
    std::string FPath;
    std::vector<unsigned> FAllowed;
    TFd FWake;
    ino_t FInode = 0;
    std::jthread FThread;
};

class TSocketSingleInstance final : public ISingleInstance {
  public:
    TSocketSingleInstance(TInstanceFolder folder, unsigned ownUid, std::optional<unsigned> invokingUid)
        : FFolder(std::move(folder)), FOwnUid(ownUid), FInvokingUid(invokingUid) {}

    TInstanceClaim Claim(TInstanceLevel ALevel) override {
        TInstanceClaim claim;
        // An empty folder means ChooseInstanceFolder failed; its problem is passed on.
        if (FFolder.Folder.empty()) {
            claim.Problem = FFolder.Problem;
            return claim;
        }
        if (!PrepareFolder(claim.Problem)) return claim;
        // A user-level start defers to a running admin instance instead of starting its own.
        if (ALevel == TInstanceLevel::ilUser && AdminInstanceAnswers()) {
            claim.Running = TInstanceLevel::ilAdmin;
            return claim;
        }
        const std::string path = SocketPath(ALevel);
        // A root instance acting for the user leaves the lock file to the user, who locks it too.
        std::optional<TFileOwner> lockOwner;
        // A gid of -1 leaves the group unchanged.
        if (FOwnUid != FFolder.Owner) lockOwner = TFileOwner{.Uid = FFolder.Owner, .Gid = static_cast<unsigned>(-1)};
        // The lock is held across the connect and the bind, so two starts cannot both find the
        // socket free and both bind it.
        const TFileLock lock(path + ".lock", lockOwner);
        if (!lock.Locked()) {
            claim.Problem = "cannot lock " + path + ".lock: " + std::strerror(errno);
            return claim;
        }
        int failure = 0;
        // Admin level accepts only a root peer.
        if (Connect(path, FOwnUid, ALevel == TInstanceLevel::ilAdmin, failure).Valid()) {
            claim.Running = ALevel;
            return claim;
        }
        // ECONNREFUSED (a socket file with no listener, left by a killed instance) and ENOENT (no
        // socket) both mean the level is free. Anything else, EPERM included, stops the claim.
        if (failure != ECONNREFUSED && failure != ENOENT) {
            claim.Problem = "cannot reach " + path + ": " + std::strerror(failure);
            return claim;
        }
        claim.Listener = Bind(path, claim.Problem);
        return claim;
    }

    bool Relay(TInstanceLevel ATarget, const std::vector<std::string>& AArguments) override {
        const std::string path = SocketPath(ATarget);
        const bool rootOnly = ATarget == TInstanceLevel::ilAdmin;
        bool answered = true;
        int failure = 0;
        // Arguments go on their own connection first; an empty list sends only the restore frame.
        // Each frame needs a new connection because sending one shuts down the write side.
        if (!AArguments.empty()) {
            const TFd fd = Connect(path, FOwnUid, rootOnly, failure);
            answered = fd.Valid() && SendFrame(fd.Get(), RelayFrame(AArguments));
        }
        const TFd fd = Connect(path, FOwnUid, rootOnly, failure);
        std::string restore(kInstanceFrameTag);
        restore += kRestoreKind;
        // True only when the restore frame and any relay frame were both answered 1.
        return fd.Valid() && SendFrame(fd.Get(), restore) && answered;
    }

    bool AdminInstanceAnswers() override {
        if (FFolder.Folder.empty()) return false;
        int failure = 0;
        return Connect(SocketPath(TInstanceLevel::ilAdmin), FOwnUid, true, failure).Valid();
    }

  private:
    std::string SocketPath(TInstanceLevel level) const {
        return FFolder.Folder + std::string(level == TInstanceLevel::ilAdmin ? kAdminModeSocket : kUserModeSocket);
    }

    // Creates "lodestar/" for its owner and makes sure that no one else can reach into it.
    bool PrepareFolder(std::string& problem) const {
        // Drops the trailing slash: ".../lodestar/" becomes ".../lodestar".
        const std::string folder = FFolder.Folder.substr(0, FFolder.Folder.size() - 1);
        // mkdir fails when the folder exists, which leaves only the privacy check. A root instance
        // acting for a user hands over only a folder it has just created.
        if (mkdir(folder.c_str(), 0700) == 0 && FOwnUid != FFolder.Owner) {
            if (lchown(folder.c_str(), FFolder.Owner, static_cast<gid_t>(-1)) != 0) {
                problem = "cannot give " + folder + " to its user: " + std::strerror(errno);
                return false;
            }
        }
        // 077: the group and others may have no access at all.
        if (!FolderIsPrivate(folder, FFolder.Owner, 077)) {
            problem = folder + " must be a folder of uid " + std::to_string(FFolder.Owner) + " closed to others";
            return false;
        }
        return true;
    }

    std::unique_ptr<IInstanceListener> Bind(const std::string& path, std::string& problem) const {
        sockaddr_un address;
        if (!MakeAddress(path, address)) {
            problem = path + " is too long for a socket";
            return nullptr;
        }
        // Reached only under the lock after a connect found no listener.
        unlink(path.c_str());  // a socket left by an instance that was killed
        TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd.Valid() || bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd.Get(), 16) != 0) {
            problem = "cannot listen on " + path + ": " + std::strerror(errno);
            return nullptr;
        }
        // The user reaches a root instance's socket too; the private folder keeps out the rest.
        chmod(path.c_str(), 0600);
        if (FOwnUid != FFolder.Owner && lchown(path.c_str(), FFolder.Owner, static_cast<gid_t>(-1)) != 0) {
            problem = "cannot give " + path + " to its user: " + std::strerror(errno);
            return nullptr;
        }
        // The invoking uid lets the user who started a root instance relay to it.
        std::vector<unsigned> allowed{FOwnUid};
        if (FInvokingUid) allowed.push_back(*FInvokingUid);
        return std::make_unique<TSocketListener>(std::move(fd), path, std::move(allowed));
    }

    TInstanceFolder FFolder;
    unsigned FOwnUid;
    std::optional<unsigned> FInvokingUid;
};

}  // namespace

// The owner is the invoking user when InvokingUserId finds one, otherwise AFacts.Uid. An explicit
// runtime folder overrides both rules below. Root uses /run/user/<owner>; others need an absolute
// XDG_RUNTIME_DIR. For example, root started for uid 1000 gets /run/user/1000/lodestar/.
TInstanceFolder ChooseInstanceFolder(const TProcessFacts& AFacts, const std::string& AExplicitRuntime) {
    TInstanceFolder result;
    const auto invoking = InvokingUserId(AFacts);
    result.Owner = invoking.value_or(AFacts.Uid);
    std::string runtime = AExplicitRuntime;
    if (runtime.empty()) {
        if (AFacts.IsRoot) {
            runtime = "/run/user/" + std::to_string(result.Owner);
        } else {
            runtime = AFacts.Environment("XDG_RUNTIME_DIR").value_or("");
            if (!runtime.starts_with('/')) {
                result.Problem = "XDG_RUNTIME_DIR names no folder";
                return result;
            }
        }
    }
    runtime = WithSeparator(runtime);
    // 022: the runtime folder must be owned by the owner and not writable by the group or others.
    if (!FolderIsPrivate(runtime, result.Owner, 022)) {
        result.Problem = runtime + " is not a folder of uid " + std::to_string(result.Owner) + " closed to others";
        return result;
    }
    result.Folder = runtime + "lodestar/";
    return result;
}

std::unique_ptr<ISingleInstance> MakeSingleInstance(TInstanceFolder AFolder, unsigned AOwnUid,
                                                    std::optional<unsigned> AInvokingUid) {
    return std::make_unique<TSocketSingleInstance>(std::move(AFolder), AOwnUid, AInvokingUid);
}

}  // namespace lodestar
