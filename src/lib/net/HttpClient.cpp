/*
 * Runs HEAD and GET requests on one libcurl easy handle owned by THttpClient, following redirects
 * itself one hop at a time. Perform takes the credentials off the address, then for each hop
 * resets the handle, sets options and hands a TTransfer on the stack to libcurl's header, write
 * and progress callbacks. OnHeader collects headers, and at the blank line HeadersComplete decides
 * whether the body goes to IHttpBody; OnWrite counts and forwards body pieces. A callback that
 * returns a short count or nonzero stops libcurl, and the reason it stored outranks libcurl's code
 * when Perform classifies the result.
 */
#include "lib/net/HttpClient.h"

#include <charconv>
#include <mutex>
#include <stdexcept>

#include "lib/base/TextUtils.h"
#include "lib/net/CurlLibrary.h"
#include "lib/net/UrlComponents.h"

namespace lodestar {
namespace {

// Perform fails once hop exceeds this, so the first request plus ten redirects pass and an
// eleventh redirect fails.
constexpr int kMaxRedirects = 10;

// An exception from the lambda leaves the once_flag unset, so the next client tries again; Curl()
// may throw here as well.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (Curl().GlobalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl failed to start");
    });
}

CURL* Handle(void* AHandle) {
    return static_cast<CURL*>(AHandle);
}

bool IsRedirectStatus(long AStatus) {
    return AStatus == 301 || AStatus == 302 || AStatus == 303 || AStatus == 307 || AStatus == 308;
}

// Only a whole string of digits counts: "512" gives 512, while "-5", "12a", "" or a number beyond
// int64 give -1.
std::int64_t ReadContentLength(std::string_view AText) {
    std::int64_t value = -1;
    const auto [end, error] = std::from_chars(AText.data(), AText.data() + AText.size(), value);
    return error == std::errc() && end == AText.data() + AText.size() && value >= 0 ? value : -1;
}

}  // namespace

// What one hop of a request has seen so far; the callbacks' user data.
struct THttpClient::TTransfer {
    CURL* Easy;
    std::stop_token Stop;
    IHttpBody* Body;  // null for HEAD
    std::int64_t MaxBodyBytes;
    THttpAnswer Answer;
    bool HeadersDone = false;
    bool Redirect = false;
    // Set through Fail by a callback that stopped the transfer; Perform prefers it to libcurl's
    // code.
    THttpFailure StopReason = THttpFailure::hfNone;
    std::int64_t BodyBytes = 0;

    // Decides on the final answer once its headers are complete, before any byte is stored.
    bool HeadersComplete() {
        long status = 0;
        Curl().EasyGetinfo(Easy, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) return true;  // an interim answer; the real one follows
        HeadersDone = true;
        Answer.Status = status;
        Redirect = IsRedirectStatus(status);
        // Begin is for the final answer only, so a redirect hop and a HEAD request stop here.
        if (Redirect || !Body) return true;
        // An unknown length of -1 passes here; the limit is checked again as bytes arrive in
        // OnWrite.
        if (Answer.ContentLength > MaxBodyBytes) return Fail(THttpFailure::hfTooLarge);
        // False from here makes OnHeader return 0, which libcurl treats as an error that ends the
        // transfer.
        return Body->Begin(Answer) || Fail(THttpFailure::hfRefused);
    }

    bool Fail(THttpFailure AReason) {
        StopReason = AReason;
        return false;
    }

    static std::size_t OnHeader(char* ABuffer, std::size_t ASize, std::size_t ACount, void* AData) {
        auto& transfer = *static_cast<TTransfer*>(AData);
        const std::size_t length = ASize * ACount;
        const std::string_view line(ABuffer, length);
        if (transfer.HeadersDone) return length;  // trailers of a chunked body
        if (line.starts_with("HTTP/")) {
            // A status line starts a new answer, so headers of an interim 1xx answer do not leak
            // into the final one.
            transfer.Answer = {};
            return length;
        }
        // The blank line ends one answer's headers.
        if (TrimControl(line).empty()) return transfer.HeadersComplete() ? length : 0;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return length;
        const std::string_view name = TrimControl(line.substr(0, colon));
        const std::string value(TrimControl(line.substr(colon + 1)));
        // Names match in any letter case; a repeated header keeps its last value.
        if (EqualsIgnoringAsciiCase(name, "Last-Modified")) transfer.Answer.LastModified = value;
        else if (EqualsIgnoringAsciiCase(name, "ETag")) transfer.Answer.ETag = value;
        else if (EqualsIgnoringAsciiCase(name, "Content-Type")) transfer.Answer.ContentType = value;
        else if (EqualsIgnoringAsciiCase(name, "Content-Length")) transfer.Answer.ContentLength = ReadContentLength(value);
        return length;
    }

    static std::size_t OnWrite(char* ABuffer, std::size_t ASize, std::size_t ACount, void* AData) {
        auto& transfer = *static_cast<TTransfer*>(AData);
        const std::size_t length = ASize * ACount;
        if (transfer.Redirect || !transfer.Body) return length;  // a redirect's page is not wanted
        // Counted before the checks, so BodyBytes includes the piece that broke a limit: with a
        // limit of 100, pieces of 60 and 50 reach 110 and the second is never written.
        transfer.BodyBytes += static_cast<std::int64_t>(length);
        // Cancellation is checked before size, and size before writing.
        const bool kept = transfer.Stop.stop_requested()                  ? transfer.Fail(THttpFailure::hfCancelled)
                          : transfer.BodyBytes > transfer.MaxBodyBytes ? transfer.Fail(THttpFailure::hfTooLarge)
                          : transfer.Body->Write(std::string_view(ABuffer, length))
                              ? true
                              : transfer.Fail(THttpFailure::hfWriteFailed);
        return kept ? length : 0;
    }

    // Called at least once a second, also while nothing arrives, so a stalled transfer ends too.
    static int OnProgress(void* AData, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // Nonzero makes libcurl abort the transfer at once.
        return static_cast<TTransfer*>(AData)->Stop.stop_requested() ? 1 : 0;
    }
};

THttpClient::THttpClient(THttpClientOptions AOptions, std::stop_token AStop)
    : FOptions(std::move(AOptions)), FStop(std::move(AStop)) {
    // curl_global_init has to run before the first easy handle is made.
    InitCurlOnce();
    FHandle = Curl().EasyInit();
    if (!FHandle) throw std::runtime_error("libcurl gave no handle");
}

THttpClient::~THttpClient() {
    Curl().EasyCleanup(Handle(FHandle));
}

THttpResult THttpClient::Head(const std::string& AUrl) {
    return Perform(AUrl, nullptr, 0);
}

THttpResult THttpClient::Get(const std::string& AUrl, IHttpBody& ABody, std::int64_t AMaxBodyBytes) {
    return Perform(AUrl, &ABody, AMaxBodyBytes);
}

THttpResult THttpClient::Perform(const std::string& AUrl, IHttpBody* ABody, std::int64_t AMaxBodyBytes) {
    THttpResult result;
    // An address that does not parse leaves every part empty, so GetUrl below fails and the result
    // is hfNoAnswer with CURLE_URL_MALFORMAT.
    const auto original = CreateUrlComponents(AUrl);
    // The credentials are handed to curl for each hop on the original host only.
    const std::string userName = original->UserName();
    const std::string password = original->Password();
    // The address handed to libcurl carries no credentials; they travel only through the options
    // below.
    original->SetUserName("");
    original->SetPassword("");
    std::string url;
    if (!original->GetUrl(url)) {
        result.Failure = THttpFailure::hfNoAnswer;
        result.CurlCode = CURLE_URL_MALFORMAT;
        return result;
    }
    // Once a hop used https, any later http hop is refused.
    bool secure = false;
    for (int hop = 0;; ++hop) {
        const auto target = CreateUrlComponents(url);
        const std::string scheme = AsciiLower(target->Scheme());
        // Checked before every hop, the first included, so the given address must itself be http
        // or https.
        if ((scheme != "http" && scheme != "https") || (secure && scheme == "http") || hop > kMaxRedirects) {
            result.Failure = THttpFailure::hfBadRedirect;
            return result;
        }
        secure = scheme == "https";

        CURL* curl = Handle(FHandle);
        // Clears the previous hop's options and callbacks while the handle, and with it its
        // connections, is kept.
        Curl().EasyReset(curl);
        // Lives only for this hop; its address is the callbacks' user data and is used only during
        // EasyPerform.
        TTransfer transfer{curl, FStop, ABody, AMaxBodyBytes, {}};
        Curl().EasySetopt(curl, CURLOPT_URL, url.c_str());
        Curl().EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // libcurl must not follow redirects itself, or this loop's scheme and credential rules
        // would be bypassed.
        Curl().EasySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its time-outs, which are unreliable with several
        // threads.
        Curl().EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        Curl().EasySetopt(curl, CURLOPT_USERAGENT, std::string(kHttpUserAgent).c_str());
        Curl().EasySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        Curl().EasySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!FOptions.CaFile.empty()) Curl().EasySetopt(curl, CURLOPT_CAINFO, FOptions.CaFile.c_str());
        Curl().EasySetopt(curl, CURLOPT_CONNECTTIMEOUT, FOptions.ConnectTimeoutSeconds);
        // With the next line, a transfer under one byte a second for LowSpeedTimeSeconds ends with
        // CURLE_OPERATION_TIMEDOUT, reported as hfTimeout.
        Curl().EasySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Curl().EasySetopt(curl, CURLOPT_LOW_SPEED_TIME, FOptions.LowSpeedTimeSeconds);
        if (!ABody) Curl().EasySetopt(curl, CURLOPT_NOBODY, 1L);
        const bool sameHost = EqualsIgnoringAsciiCase(target->HostName(), original->HostName()) &&
                              target->Port() == original->Port();
        if (sameHost && !userName.empty()) {
            Curl().EasySetopt(curl, CURLOPT_USERNAME, userName.c_str());
            Curl().EasySetopt(curl, CURLOPT_PASSWORD, password.c_str());
        }
        Curl().EasySetopt(curl, CURLOPT_HEADERFUNCTION, &TTransfer::OnHeader);
        Curl().EasySetopt(curl, CURLOPT_HEADERDATA, &transfer);
        Curl().EasySetopt(curl, CURLOPT_WRITEFUNCTION, &TTransfer::OnWrite);
        Curl().EasySetopt(curl, CURLOPT_WRITEDATA, &transfer);
        Curl().EasySetopt(curl, CURLOPT_XFERINFOFUNCTION, &TTransfer::OnProgress);
        Curl().EasySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
        // Without this libcurl never calls OnProgress, and a stop request would wait for the next
        // body piece.
        Curl().EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);

        const CURLcode code = Curl().EasyPerform(curl);
        // Taken from every hop, so the result keeps only the last hop's answer and byte count.
        result.Answer = transfer.Answer;
        result.BodyBytes = transfer.BodyBytes;
        result.CurlCode = code;
        // A callback's own reason comes first, since libcurl's code then only says a callback
        // stopped it.
        if (transfer.StopReason != THttpFailure::hfNone) {
            result.Failure = transfer.StopReason;
        } else if (FStop.stop_requested()) {
            result.Failure = THttpFailure::hfCancelled;
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            result.Failure = THttpFailure::hfTimeout;
        } else if (code != CURLE_OK) {
            // An error after complete headers means the body was cut short.
            result.Failure = transfer.HeadersDone ? THttpFailure::hfTruncated : THttpFailure::hfNoAnswer;
        } else if (!transfer.HeadersDone) {
            result.Failure = THttpFailure::hfNoAnswer;
        } else if (transfer.Redirect) {
            char* next = nullptr;
            // libcurl gives the Location already resolved against this hop's address; the text
            // belongs to the handle, so it is copied before the next reset.
            Curl().EasyGetinfo(curl, CURLINFO_REDIRECT_URL, &next);
            if (next) {
                url = next;
                continue;
            }
            // A redirect status without a place to go is the final answer.
            if (ABody && !ABody->Begin(transfer.Answer)) result.Failure = THttpFailure::hfRefused;
        }
        if (result.Failure == THttpFailure::hfNone) result.CurlCode = 0;
        return result;
    }
}

}  // namespace lodestar
