#pragma once
// A real HTTP and HTTPS server on loopback for the downloader's tests and benchmarks. It listens
// on 127.0.0.1 and 127.0.0.2 (plain and TLS on each), serves what a test set up per path,
// and keeps a log of every request. Its TLS certificate is signed by a certificate authority
// made when the server starts; clients trust it through CaFile().

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lodestar {

// What the server answers for one path.
struct TTestHttpRoute {
    int Status = 200;
    std::vector<std::pair<std::string, std::string>> Headers{};  // Last-Modified, ETag, Location, ...
    std::string Body{};
    // When set, the body is this many bytes of generated hosts lines instead of Body.
    std::optional<std::int64_t> GeneratedBodyBytes{};
    std::optional<std::int64_t> AnnouncedLength{}; // a Content-Length other than the body's
    bool Chunked = false;
    int HeadStatus = 0;                         // the status of a HEAD when not 0 (405, say)
    std::size_t PieceBytes = 0;                 // sends the body in pieces of this size ...
    std::chrono::milliseconds PieceDelay{0};    // ... with this pause before each
    bool StallAfterFirstPiece = false;          // sends one piece, then nothing until the client leaves
};

struct TTestHttpRequest {
    std::string Method;
    std::string Target;                         // path and query as requested
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string LocalAddress;                   // 127.0.0.1 or 127.0.0.2
    bool Secure = false;
};

class TTestHttpServer {
  public:
    TTestHttpServer();
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    // Paths without a route answer 404.
    void Route(const std::string& APath, TTestHttpRoute ARoute);
    // "http://127.0.0.1:PORT/path" (https with ASecure; AHost 127.0.0.2 reaches the second address).
    std::string Url(std::string_view APath, bool ASecure = false, std::string_view AHost = "127.0.0.1") const;
    std::vector<TTestHttpRequest> Requests() const;
    // The certificate authority's certificate (PEM).
    const std::string& CaFile() const;

  private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// A Last-Modified text for tests: "Sun, 06 Nov 1994 08:49:37 GMT" plus ASeconds.
std::string TestHttpDate(int ASeconds = 0);

}  // namespace lodestar
