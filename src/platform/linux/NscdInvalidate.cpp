#include "platform/linux/NscdInvalidate.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lodestar {
namespace {

// The request header of nscd's protocol: version, request type, key length; then the key.
constexpr std::int32_t kNscdVersion = 2;
constexpr std::int32_t kInvalidate = 10;
constexpr char kHostsKey[] = "hosts";  // sent with its zero byte
constexpr int kAnswerTimeoutMs = 5000;

class TFd {
  public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

  private:
    int FFd;
};

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads exactly `size` bytes unless the peer closes or stays silent past the time-out.
bool ReceiveAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        pollfd watch{fd, POLLIN, 0};
        int ready = poll(&watch, 1, kAnswerTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t got = recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// A socket connected to ASocket, or -1 with errno set.
int ConnectTo(const std::string& ASocket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (ASocket.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, ASocket.c_str(), ASocket.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

bool NscdListens(const std::string& ASocket) {
    TFd fd(ConnectTo(ASocket));
    return fd.Get() >= 0;
}

TNscdInvalidateResult NscdInvalidateHosts(const std::string& ASocket, std::string& AMessage) {
    TFd fd(ConnectTo(ASocket));
    if (fd.Get() < 0) {
        // No socket, or one left behind by a daemon that has gone: nothing caches.
        if (errno == ENOENT || errno == ECONNREFUSED || errno == ENOTDIR) return nirNotRunning;
        AMessage = std::strerror(errno);
        return errno == EACCES ? nirRefused : nirFailed;
    }
    const std::int32_t header[3] = {kNscdVersion, kInvalidate, static_cast<std::int32_t>(sizeof(kHostsKey))};
    char request[sizeof(header) + sizeof(kHostsKey)];
    std::memcpy(request, header, sizeof(header));
    std::memcpy(request + sizeof(header), kHostsKey, sizeof(kHostsKey));
    std::int32_t answer = 0;
    if (!SendAll(fd.Get(), request, sizeof(request)) ||
        !ReceiveAll(fd.Get(), reinterpret_cast<char*>(&answer), sizeof(answer))) {
        AMessage = "nscd gave no answer";
        return nirFailed;
    }
    if (answer == 0) return nirDone;
    // nscd answers with an errno value; it refuses callers other than root.
    AMessage = answer > 0 ? std::strerror(answer) : "nscd refused the request";
    return answer == EPERM || answer == EACCES || answer < 0 ? nirRefused : nirFailed;
}

}  // namespace lodestar
