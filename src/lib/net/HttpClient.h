#pragma once
// HEAD and GET over http and https on libcurl, for the updater's checks and downloads. One client
// keeps one connection handle for a whole list of requests, so that sources on one host share
// their connections. Redirects are followed here, never from https to http and with credentials
// only for the host they were written for; TLS is always verified.

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

namespace lodestar {

inline constexpr std::string_view kHttpUserAgent = "Lodestar/4.7 (105)";

struct THttpClientOptions {
    // Trusted certificate authorities in a PEM file instead of the system's; tests only.
    std::string CaFile;
    long ConnectTimeoutSeconds = 30;
    // A transfer slower than one byte a second for this long is a time-out.
    long LowSpeedTimeSeconds = 60;
};

// The status and headers of the final answer (after redirects).
struct THttpAnswer {
    long Status = 0;
    std::string LastModified;
    std::string ETag;
    std::string ContentType;
    std::int64_t ContentLength = -1;  // -1 when absent or no number
};

enum class THttpFailure {
    hfNone,
    hfCancelled,     // the stop token was signalled
    hfTimeout,       // no connection in time, or the transfer stalled
    hfNoAnswer,      // no answer arrived (see CurlCode)
    hfBadRedirect,   // more than 10 redirects, one from https to http, or to another scheme
    hfRefused,       // the body's Begin said no; nothing was stored
    hfTooLarge,      // the body is larger than allowed
    hfWriteFailed,   // the body's Write said no
    hfTruncated,     // the body ended before its announced end, or could not be received
};

struct THttpResult {
    THttpFailure Failure = THttpFailure::hfNone;
    int CurlCode = 0;  // CURLcode of the failure, 0 when none
    THttpAnswer Answer;
    std::int64_t BodyBytes = 0;
    bool Ok() const { return Failure == THttpFailure::hfNone; }
};

// Where a GET's body goes.
class IHttpBody {
  public:
    virtual ~IHttpBody() = default;
    // Called once with the final answer before any byte of the body (also for an empty body);
    // false stops the transfer.
    virtual bool Begin(const THttpAnswer& AAnswer) = 0;
    // A piece of the body; false stops the transfer.
    virtual bool Write(std::string_view APiece) = 0;
};

class THttpClient {
  public:
    // AStop ends any request at once, a stalled one included.
    THttpClient(THttpClientOptions AOptions, std::stop_token AStop);
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    THttpResult Head(const std::string& AUrl);
    // A body longer than AMaxBodyBytes (announced or received) ends the transfer as hfTooLarge,
    // before Begin when its length is announced.
    THttpResult Get(const std::string& AUrl, IHttpBody& ABody, std::int64_t AMaxBodyBytes);

  private:
    struct TTransfer;
    THttpResult Perform(const std::string& AUrl, IHttpBody* ABody, std::int64_t AMaxBodyBytes);

    THttpClientOptions FOptions;
    std::stop_token FStop;
    void* FHandle;  // CURL*
};

}  // namespace lodestar
