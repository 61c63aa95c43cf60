/*
 * Tests the single-instance mechanism: choosing a private per-user runtime folder, claiming the
 * listening socket, relaying a later start's arguments to the running instance, refusing malformed
 * frames, replacing a stale socket, resolving simultaneous starts, and deferring to a root
 * instance. Facts feeds ChooseInstanceFolder a fixed environment, and Instances wires its choice
 * into MakeSingleInstance. TInbox pumps a queue dispatcher until the listener has delivered enough
 * messages. SendRaw speaks to the socket directly to test frames that a relay never sends. Each
 * test makes its own TRuntime, and a claim's socket lasts only as long as its Listener is held.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "support/TempFolder.h"

namespace lodestar {
namespace {

using namespace std::chrono_literals;

// The environment lambda holds its own copy of the map and answers nullopt for any name the map
// lacks; FindUser finds no user for any uid.
TProcessFacts Facts(bool root, unsigned uid, std::map<std::string, std::string> environment) {
    return TProcessFacts{
        .Environment = [environment](std::string_view name) -> std::optional<std::string> {
            const auto found = environment.find(std::string(name));
            return found == environment.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        .IsRoot = root,
        .Uid = uid,
        .FindUser = [](unsigned) { return std::nullopt; },
    };
}

// A private runtime folder of this process's user, as the session manager makes it.
struct TRuntime {
    // Mode 0700 makes the folder private to this user, unlike "/tmp" in RuntimeFolderChoice, which
    // ChooseInstanceFolder rejects.
    TRuntime() { chmod(Temp.Path().c_str(), 0700); }
    std::string Folder() const { return Temp.Path().string(); }
    TTempFolder Temp;
};

// Each call gives a separate instance object over the same folder, so two calls act like two
// program starts; the environment is empty and the runtime folder is passed explicitly.
std::unique_ptr<ISingleInstance> Instances(const TRuntime& runtime) {
    return MakeSingleInstance(ChooseInstanceFolder(Facts(geteuid() == 0, geteuid(), {}), runtime.Folder()),
                              geteuid(), std::nullopt);
}

// Collects what a listener delivers.
struct TInbox {
    void Listen(IInstanceListener& listener) {
        listener.Listen(Dispatcher, [this](const TInstanceMessage& message) { Messages.push_back(message); });
    }
    // Messages grows only while RunUntil runs the dispatcher that Listen handed to the listener;
    // the result is false if count is not reached within 10 s.
    bool WaitFor(std::size_t count) {
        return Dispatcher->RunUntil([&] { return Messages.size() >= count; }, 10s);
    }
    std::shared_ptr<TQueueDispatcher> Dispatcher = std::make_shared<TQueueDispatcher>();
    std::vector<TInstanceMessage> Messages;
};

sockaddr_un Address(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The struct is zero-initialised and at most size - 1 bytes are copied, so sun_path always
    // ends in a NUL, even for a long path.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Sends raw bytes to the socket and returns the answer byte, or -1 when none came.
int SendRaw(const std::string& path, const std::string& bytes) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    int answer = -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // Shutting the write side marks the end of the frame, so the receiver can judge the whole
        // frame before it answers.
        shutdown(fd, SHUT_WR);
        char byte = 0;
        // A closed connection with no reply (recv returns 0) or an error leaves the answer at -1.
        if (recv(fd, &byte, 1, 0) == 1) answer = byte;
    }
    close(fd);
    return answer;
}

TEST(SingleInstance, RuntimeFolderChoice) {
    const TRuntime runtime;
    const unsigned me = geteuid();
    const auto user = ChooseInstanceFolder(Facts(false, me, {{"XDG_RUNTIME_DIR", runtime.Folder()}}), "");
    // The chosen folder is the runtime folder plus a "lodestar/" subfolder, owned by the calling
    // uid.
    EXPECT_EQ(user.Folder, runtime.Folder() + "/lodestar/");
    EXPECT_EQ(user.Owner, me);
    EXPECT_TRUE(user.Problem.empty());

    // No folder, a relative one, or one open to others: no instance check, and the reason.
    for (const auto& environment : std::vector<std::map<std::string, std::string>>{
             {}, {{"XDG_RUNTIME_DIR", "run/user"}}, {{"XDG_RUNTIME_DIR", "/tmp"}}}) {
        // Each environment here yields no folder and a non-empty Problem that states the reason.
        const auto none = ChooseInstanceFolder(Facts(false, me, environment), "");
        EXPECT_TRUE(none.Folder.empty());
        EXPECT_FALSE(none.Problem.empty());
    }

    // Root acting for a user goes to that user's folder and never to the environment's.
    const auto forUser = ChooseInstanceFolder(
        Facts(true, 0, {{"PKEXEC_UID", "4321"}, {"XDG_RUNTIME_DIR", runtime.Folder()}}), "");
    EXPECT_EQ(forUser.Owner, 4321u);
    // The uid comes from PKEXEC_UID, not from the root process's own uid, and the Problem names
    // that user's /run/user folder instead of using XDG_RUNTIME_DIR.
    EXPECT_NE(forUser.Problem.find("/run/user/4321/"), std::string::npos);
    // An explicit folder is used for root too, but it must belong to the user acted for.
    const auto explicitForUser = ChooseInstanceFolder(Facts(true, 0, {{"SUDO_UID", "4321"}}), runtime.Folder());
    // The test folder belongs to the test's own uid, so it is accepted only when that uid happens
    // to be 4321; otherwise Folder is empty.
    EXPECT_TRUE(explicitForUser.Folder.empty() == (me != 4321));
}

TEST(SingleInstance, SecondStartRelaysAndRestores) {
    const TRuntime runtime;
    auto first = Instances(runtime);
    TInstanceClaim claim = first->Claim(TInstanceLevel::ilUser);
    ASSERT_TRUE(claim.Listener) << claim.Problem;
    TInbox inbox;
    inbox.Listen(*claim.Listener);
    struct stat info {};
    // Claiming creates the lodestar subfolder and keeps it private with mode 0700.
    ASSERT_EQ(stat((runtime.Folder() + "/lodestar").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto second = Instances(runtime);
    const TInstanceClaim again = second->Claim(TInstanceLevel::ilUser);
    EXPECT_FALSE(again.Listener);
    ASSERT_EQ(again.Running, TInstanceLevel::ilUser);
    // The arguments include a space, an empty string and non-ASCII UTF-8, so each must arrive byte
    // for byte.
    const std::vector<std::string> arguments{"-d", "with space", "", "gr\xC3\xBC\xC3\x9F"};
    EXPECT_TRUE(second->Relay(TInstanceLevel::ilUser, arguments));
    // A relay with arguments delivers two messages: first the arguments with Restore false, then a
    // separate restore.
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_FALSE(inbox.Messages[0].Restore);
    EXPECT_EQ(inbox.Messages[0].Arguments, arguments);
    EXPECT_TRUE(inbox.Messages[1].Restore);
    // A bare start only restores.
    EXPECT_TRUE(second->Relay(TInstanceLevel::ilUser, {}));
    ASSERT_TRUE(inbox.WaitFor(3));
    EXPECT_TRUE(inbox.Messages[2].Restore);

    // Once the instance is gone its socket is too, and the next start is the instance.
    claim.Listener.reset();
    EXPECT_TRUE(second->Claim(TInstanceLevel::ilUser).Listener);
}

TEST(SingleInstance, FramesTheReceiverRefuses) {
    const TRuntime runtime;
    auto instances = Instances(runtime);
    TInstanceClaim claim = instances->Claim(TInstanceLevel::ilUser);
    ASSERT_TRUE(claim.Listener);
    TInbox inbox;
    inbox.Listen(*claim.Listener);
    // The socket path is built by hand so that SendRaw can reach the listener without going
    // through Relay.
    const std::string path = runtime.Folder() + "/lodestar/" + std::string(kUserModeSocket);
    // A relay frame is the tag, the kind 'A', then each argument ending in NUL and one more NUL;
    // "ok\0\0" therefore carries the single argument "ok".
    const std::string relay = std::string(kInstanceFrameTag) + "A";
    struct Case {
        const char* what;
        std::string bytes;
        int answer;
    } cases[] = {
        {"foreign tag", std::string("XXXXR"), 0},
        {"unknown kind", std::string(kInstanceFrameTag) + "Z", 0},
        {"restore with a tail", std::string(kInstanceFrameTag) + "Rx", 0},
        {"no final NUL", relay + std::string("-d\0", 3), 0},
        {"invalid UTF-8", relay + std::string("\xC0\xAF\0\0", 4), 0},
        {"beyond 64 KiB", relay + std::string(kInstanceFrameLimit, 'a') + std::string("\0\0", 2), -1},
    };
    // An answer of 0 is the receiver's refusal byte; the oversized frame gets no answer at all, so
    // SendRaw returns -1.
    for (const auto& c : cases) EXPECT_EQ(SendRaw(path, c.bytes), c.answer) << c.what;
    // A peer that says nothing holds the receiver up for no more than a moment.
    const int silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = Address(path);
    ASSERT_EQ(connect(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // The well-formed frame is still accepted (answer 1) while the silent connection is open.
    EXPECT_EQ(SendRaw(path, relay + std::string("ok\0\0", 4)), 1);
    close(silent);
    ASSERT_TRUE(inbox.WaitFor(1));
    // Exactly one message means that no refused frame was delivered.
    ASSERT_EQ(inbox.Messages.size(), 1u);
    EXPECT_EQ(inbox.Messages[0].Arguments, std::vector<std::string>{"ok"});
}

TEST(SingleInstance, StaleSocketIsReplaced) {
    const TRuntime runtime;
    const std::string folder = runtime.Folder() + "/lodestar/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // What a killed instance leaves: a bound socket file that no one listens on.
    const std::string path = folder + std::string(kUserModeSocket);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = Address(path);
    // Binding creates the socket file; closing it without listen leaves a file whose connections
    // are refused, which Claim has to detect and replace.
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
    auto instances = Instances(runtime);
    EXPECT_TRUE(instances->Claim(TInstanceLevel::ilUser).Listener);
}

TEST(SingleInstance, StartsAtOnceMakeOneInstance) {
    const TRuntime runtime;
    constexpr int kStarts = 6;
    std::vector<TInstanceClaim> claims(kStarts);
    {
        // The jthreads join when this block closes, so every claim is finished before the results
        // are counted.
        std::vector<std::jthread> starts;
        for (int i = 0; i < kStarts; ++i)
            starts.emplace_back([&, i] { claims[static_cast<std::size_t>(i)] = Instances(runtime)->Claim(TInstanceLevel::ilUser); });
    }
    int listeners = 0;
    for (const auto& claim : claims) {
        listeners += claim.Listener ? 1 : 0;
        if (!claim.Listener) {
            EXPECT_EQ(claim.Running, TInstanceLevel::ilUser);
        }
    }
    // Only one of the simultaneous starts may win the socket; every other one reports that a
    // user-level instance is running.
    EXPECT_EQ(listeners, 1);
}

TEST(SingleInstance, AdminInstanceAndStrangers) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: a root instance, and a stranger's uid";
    }
    const TRuntime runtime;
    auto admin = Instances(runtime);
    TInstanceClaim claim = admin->Claim(TInstanceLevel::ilAdmin);
    ASSERT_TRUE(claim.Listener);
    TInbox inbox;
    inbox.Listen(*claim.Listener);
    // A user-level start defers to the root instance.
    auto user = Instances(runtime);
    // A user-level object sees the root instance answering and reports the admin level instead of
    // claiming its own.
    EXPECT_TRUE(user->AdminInstanceAnswers());
    EXPECT_EQ(user->Claim(TInstanceLevel::ilUser).Running, TInstanceLevel::ilAdmin);

    // A stranger who reaches the socket is still refused by its uid.
    const std::string folder = runtime.Folder() + "/lodestar";
    // Opening the folders and the socket to everyone leaves the peer-uid check as the only thing
    // that can refuse the stranger.
    chmod(runtime.Folder().c_str(), 0711);
    chmod(folder.c_str(), 0711);
    const std::string path = folder + "/" + std::string(kAdminModeSocket);
    chmod(path.c_str(), 0666);
    const pid_t child = fork();
    if (child == 0) {
        // The child takes uid and gid 65534; exit code 3 means the switch failed, which the test
        // then sees as a failure.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(3);
        const std::string frame = std::string(kInstanceFrameTag) + std::string("A-d\0\0", 5);
        // The child exits 0 only when its frame got no answer at all.
        _exit(SendRaw(path, frame) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // After the stranger is refused, a relay from this process still reaches the root instance.
    EXPECT_TRUE(user->Relay(TInstanceLevel::ilAdmin, {"-d"}));
    ASSERT_TRUE(inbox.WaitFor(2));
    EXPECT_EQ(inbox.Messages[0].Arguments, std::vector<std::string>{"-d"});
}

}  // namespace
}  // namespace lodestar
