#include "support/TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "lib/base/TextUtils.h"
#include "lib/time/InternetTime.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

void Require(bool AOk, const char* AWhat) {
    if (!AOk) throw std::runtime_error(std::string("test HTTP server: ") + AWhat);
}

template <typename T, void (*Free)(T*)>
struct TFree {
    void operator()(T* p) const { Free(p); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFree<EVP_PKEY, EVP_PKEY_free>>;
using TCert = std::unique_ptr<X509, TFree<X509, X509_free>>;

void AddExtension(X509* ACert, X509* AIssuer, int ANid, const char* AValue) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, AIssuer, ACert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, ANid, AValue);
    Require(extension != nullptr, "certificate extension");
    X509_add_ext(ACert, extension, -1);
    X509_EXTENSION_free(extension);
}

TCert MakeCertificate(EVP_PKEY* AKey, const char* ACommonName, long ASerial, X509* AIssuer, EVP_PKEY* AIssuerKey) {
    TCert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), ASerial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 86400);
    X509_set_pubkey(cert.get(), AKey);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(ACommonName), -1,
                               -1, 0);
    X509* issuer = AIssuer ? AIssuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer));
    AddExtension(cert.get(), issuer, NID_subject_key_identifier, "hash");
    if (AIssuer) {
        AddExtension(cert.get(), issuer, NID_authority_key_identifier, "keyid:always");
        AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), issuer, NID_ext_key_usage, "serverAuth");
        AddExtension(cert.get(), issuer, NID_subject_alt_name, "IP:127.0.0.1,IP:127.0.0.2,DNS:localhost");
    } else {
        AddExtension(cert.get(), issuer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), issuer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    Require(X509_sign(cert.get(), AIssuerKey, EVP_sha256()) > 0, "signing");
    return cert;
}

// One socket's end of a connection, plain or TLS.
class TConnection {
  public:
    TConnection(int AFd, SSL* ASsl, int AStopFd) : FFd(AFd), FSsl(ASsl), FStopFd(AStopFd) {}
    ~TConnection() {
        if (FSsl) {
            SSL_shutdown(FSsl);
            SSL_free(FSsl);
        }
        ::close(FFd);
    }

    // Waits for input or the given time; false when the server stops or the time passed.
    bool Wait(int ATimeoutMs, short AEvents = POLLIN) {
        if (AEvents == POLLIN && FSsl && SSL_pending(FSsl) > 0) return true;
        pollfd fds[2] = {{FFd, AEvents, 0}, {FStopFd, POLLIN, 0}};
        if (::poll(fds, 2, ATimeoutMs) <= 0) return false;
        return (fds[1].revents & POLLIN) == 0;
    }

    bool ReadSome(std::string& ABuffer) {
        if (!Wait(30000)) return false;
        char piece[16384];
        const int got = FSsl ? SSL_read(FSsl, piece, sizeof piece)
                             : static_cast<int>(::recv(FFd, piece, sizeof piece, 0));
        if (got <= 0) return false;
        ABuffer.append(piece, static_cast<std::size_t>(got));
        return true;
    }

    bool Send(std::string_view AData) {
        while (!AData.empty()) {
            const int sent = FSsl ? SSL_write(FSsl, AData.data(), static_cast<int>(AData.size()))
                                  : static_cast<int>(::send(FFd, AData.data(), AData.size(), MSG_NOSIGNAL));
            if (sent <= 0) return false;
            AData.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Sleeps for the pause, ending early when the server stops; false then.
    bool Pause(std::chrono::milliseconds ADelay) {
        pollfd stop{FStopFd, POLLIN, 0};
        return ::poll(&stop, 1, static_cast<int>(ADelay.count())) == 0;
    }

    // Holds the connection open until the client leaves or the server stops.
    void Stall() {
        char piece[256];
        while (Wait(-1)) {
            const ssize_t got = ::recv(FFd, piece, sizeof piece, MSG_PEEK);
            if (got <= 0) return;
            ::recv(FFd, piece, static_cast<std::size_t>(got), 0);
        }
    }

  private:
    int FFd;
    SSL* FSsl;
    int FStopFd;
};

std::string GeneratedBody(std::int64_t ABytes) {
    std::string body;
    body.reserve(static_cast<std::size_t>(ABytes));
    for (std::int64_t i = 0; static_cast<std::int64_t>(body.size()) < ABytes; ++i)
        body += "0.0.0.0 host" + std::to_string(i) + ".example\n";
    body.resize(static_cast<std::size_t>(ABytes));
    return body;
}

const char* Reason(int AStatus) {
    switch (AStatus) {
        case 200: return "OK";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        default: return "Status";
    }
}

}  // namespace

struct TTestHttpServer::TState {
    struct TListener {
        int Fd = -1;
        std::string Address;
        bool Secure = false;
        int Port = 0;
    };

    TTempFolder Folder;
    std::string CaFile;
    SSL_CTX* Tls = nullptr;
    std::vector<TListener> Listeners;
    int StopPipe[2] = {-1, -1};
    std::thread Acceptor;
    std::mutex Lock;
    std::list<std::thread> Connections;
    std::map<std::string, TTestHttpRoute> Routes;
    std::vector<TTestHttpRequest> Log;

    TState() {
        Require(::pipe(StopPipe) == 0, "pipe");
        MakeTls();
        for (bool secure : {false, true})
            for (const char* address : {"127.0.0.1", "127.0.0.2"}) Listeners.push_back(Listen(address, secure));
        Acceptor = std::thread([this] { Accept(); });
    }

    ~TState() {
        const char stop = 1;
        [[maybe_unused]] const ssize_t written = ::write(StopPipe[1], &stop, 1);
        Acceptor.join();
        for (std::thread& connection : Connections) connection.join();
        for (const TListener& listener : Listeners) ::close(listener.Fd);
        ::close(StopPipe[0]);
        ::close(StopPipe[1]);
        SSL_CTX_free(Tls);
    }

    void MakeTls() {
        TKey caKey(EVP_EC_gen("P-256"));
        TKey serverKey(EVP_EC_gen("P-256"));
        Require(caKey && serverKey, "keys");
        TCert ca = MakeCertificate(caKey.get(), "Lodestar Test CA", 1, nullptr, caKey.get());
        TCert server = MakeCertificate(serverKey.get(), "127.0.0.1", 2, ca.get(), caKey.get());
        CaFile = Folder.File("ca.pem");
        FILE* file = std::fopen(CaFile.c_str(), "w");
        Require(file && PEM_write_X509(file, ca.get()) == 1, "CA file");
        std::fclose(file);
        Tls = SSL_CTX_new(TLS_server_method());
        Require(Tls && SSL_CTX_use_certificate(Tls, server.get()) == 1 &&
                    SSL_CTX_use_PrivateKey(Tls, serverKey.get()) == 1,
                "TLS context");
    }

    static TListener Listen(const char* AAddress, bool ASecure) {
        TListener listener{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), AAddress, ASecure, 0};
        Require(listener.Fd >= 0, "socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, AAddress, &address.sin_addr);
        Require(::bind(listener.Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(listener.Fd, 64) == 0,
                "listen");
        socklen_t length = sizeof address;
        ::getsockname(listener.Fd, reinterpret_cast<sockaddr*>(&address), &length);
        listener.Port = ntohs(address.sin_port);
        return listener;
    }

    void Accept() {
        std::vector<pollfd> fds;
        for (const TListener& listener : Listeners) fds.push_back({listener.Fd, POLLIN, 0});
        fds.push_back({StopPipe[0], POLLIN, 0});
        while (::poll(fds.data(), fds.size(), -1) >= 0 && (fds.back().revents & POLLIN) == 0) {
            for (std::size_t i = 0; i < Listeners.size(); ++i) {
                if ((fds[i].revents & POLLIN) == 0) continue;
                const int fd = ::accept4(Listeners[i].Fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                std::lock_guard guard(Lock);
                Connections.emplace_back([this, fd, listener = Listeners[i]] { Serve(fd, listener); });
            }
        }
    }

    void Serve(int AFd, const TListener& AListener) {
        SSL* ssl = nullptr;
        if (AListener.Secure) {
            ssl = SSL_new(Tls);
            SSL_set_fd(ssl, AFd);
            if (SSL_accept(ssl) != 1) {
                SSL_free(ssl);
                ::close(AFd);
                return;
            }
        }
        TConnection connection(AFd, ssl, StopPipe[0]);
        std::string buffer;
        while (true) {
            std::size_t end;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos)
                if (!connection.ReadSome(buffer)) return;
            TTestHttpRequest request = ParseRequest(std::string_view(buffer).substr(0, end), AListener);
            buffer.erase(0, end + 4);
            if (!Answer(connection, request)) return;
        }
    }

    static TTestHttpRequest ParseRequest(std::string_view AHead, const TListener& AListener) {
        TTestHttpRequest request;
        request.LocalAddress = AListener.Address;
        request.Secure = AListener.Secure;
        const auto lines = SplitTextLines(AHead);
        if (lines.empty()) return request;
        TWhitespaceTokens words(lines.front());
        std::string_view word;
        if (words.Next(word)) request.Method = word;
        if (words.Next(word)) request.Target = word;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::size_t colon = lines[i].find(':');
            if (colon == std::string::npos) continue;
            request.Headers[AsciiLower(TrimControl(std::string_view(lines[i]).substr(0, colon)))] =
                TrimControl(std::string_view(lines[i]).substr(colon + 1));
        }
        return request;
    }

    // Answers one request; false when the connection is to end.
    bool Answer(TConnection& AConnection, const TTestHttpRequest& ARequest) {
        TTestHttpRoute route;
        {
            std::lock_guard guard(Lock);
            Log.push_back(ARequest);
            const std::string path = ARequest.Target.substr(0, ARequest.Target.find('?'));
            const auto found = Routes.find(path);
            if (found != Routes.end()) {
                route = found->second;
            } else {
                route.Status = 404;
                route.Body = "not found\n";
            }
        }
        const bool head = ARequest.Method == "HEAD";
        const int status = head && route.HeadStatus ? route.HeadStatus : route.Status;
        // No copies of a large body: the benchmarks send hundreds of MiB through here.
        const std::string generated = route.GeneratedBodyBytes ? GeneratedBody(*route.GeneratedBodyBytes) : std::string();
        const std::string& body = route.GeneratedBodyBytes ? generated : route.Body;
        const bool truncated = route.AnnouncedLength && *route.AnnouncedLength > static_cast<std::int64_t>(body.size());
        const bool closes = truncated || route.StallAfterFirstPiece;
        std::string head_text = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
        for (const auto& [name, value] : route.Headers) head_text += name + ": " + value + "\r\n";
        if (route.Chunked) head_text += "Transfer-Encoding: chunked\r\n";
        else head_text += "Content-Length: " + std::to_string(route.AnnouncedLength.value_or(body.size())) + "\r\n";
        if (closes) head_text += "Connection: close\r\n";
        head_text += "\r\n";
        if (!AConnection.Send(head_text)) return false;
        if (head || status == 405) return !closes;

        const std::size_t pieceBytes = route.PieceBytes ? route.PieceBytes : std::max<std::size_t>(body.size(), 1);
        for (std::size_t pos = 0; pos < body.size(); pos += pieceBytes) {
            if (route.PieceDelay.count() > 0 && !AConnection.Pause(route.PieceDelay)) return false;
            const std::string_view piece = std::string_view(body).substr(pos, pieceBytes);
            const bool sent = route.Chunked ? AConnection.Send(ToHex(piece.size()) + "\r\n" + std::string(piece) + "\r\n")
                                            : AConnection.Send(piece);
            if (!sent) return false;
            if (route.StallAfterFirstPiece) {
                AConnection.Stall();
                return false;
            }
        }
        if (route.Chunked && !AConnection.Send("0\r\n\r\n")) return false;
        return !closes;
    }

    static std::string ToHex(std::size_t AValue) {
        char text[32];
        std::snprintf(text, sizeof text, "%zx", AValue);
        return text;
    }
};

TTestHttpServer::TTestHttpServer() : FState(std::make_unique<TState>()) {}

TTestHttpServer::~TTestHttpServer() = default;

void TTestHttpServer::Route(const std::string& APath, TTestHttpRoute ARoute) {
    std::lock_guard guard(FState->Lock);
    FState->Routes[APath] = std::move(ARoute);
}

std::string TTestHttpServer::Url(std::string_view APath, bool ASecure, std::string_view AHost) const {
    for (const auto& listener : FState->Listeners)
        if (listener.Secure == ASecure && listener.Address == AHost)
            return std::string(ASecure ? "https://" : "http://") + listener.Address + ":" +
                   std::to_string(listener.Port) + std::string(APath);
    throw std::runtime_error("test HTTP server: no listener on that address");
}

std::vector<TTestHttpRequest> TTestHttpServer::Requests() const {
    std::lock_guard guard(FState->Lock);
    return FState->Log;
}

const std::string& TTestHttpServer::CaFile() const {
    return FState->CaFile;
}

std::string TestHttpDate(int ASeconds) {
    constexpr std::int64_t kBase = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    return FormatInternetTime((kBase + ASeconds) * 1000);
}

}  // namespace lodestar
