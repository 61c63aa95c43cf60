/*
 * Splits a web address into scheme, user, password, host, port, path and query with fragment, and
 * joins such parts back into an address, using libcurl's URL handle. TCurlUrl wraps one CURLU
 * handle for the span of a single SetUrl or GetUrl call, so TVellUrlComponents holds only plain
 * strings and a port between calls. CreateUrlComponents builds one object and fills it from a
 * text; HttpClient relies on it to strip credentials from an address and to compare hosts across
 * redirects.
 */
#include "lib/net/UrlComponents.h"

#include <charconv>
#include <optional>

#include "lib/net/CurlLibrary.h"

namespace lodestar {
namespace {

// A CURLU handle freed on every path out.
class TCurlUrl {
  public:
    // Curl() throws here when libcurl cannot be loaded.
    TCurlUrl() : FHandle(Curl().Url()) {}
    ~TCurlUrl() { Curl().UrlCleanup(FHandle); }
    TCurlUrl(const TCurlUrl&) = delete;
    TCurlUrl& operator=(const TCurlUrl&) = delete;

    CURLU* Get() const { return FHandle; }

    // The part as written in the address (still percent-encoded), or nothing when absent.
    std::optional<std::string> Part(CURLUPart APart) const {
        char* text = nullptr;
        // Flags 0 keep the part's encoding; a part the address lacks makes UrlGet fail and gives
        // nullopt.
        if (Curl().UrlGet(FHandle, APart, &text, 0) != CURLUE_OK) return std::nullopt;
        std::string value(text);
        // The text libcurl returns must be freed with curl_free, so it is copied first.
        Curl().Free(text);
        return value;
    }

    bool SetPart(CURLUPart APart, const std::string& AValue) const {
        // An empty value is passed as null, which removes the part; CURLU_NON_SUPPORT_SCHEME lets
        // schemes libcurl does not know through.
        return Curl().UrlSet(FHandle, APart, AValue.empty() ? nullptr : AValue.c_str(),
                            CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }

  private:
    CURLU* FHandle;
};

class TVellUrlComponents final : public IVellUrlComponents {
  public:
    const std::string& ExtraInfo() const override { return FExtraInfo; }
    void SetExtraInfo(std::string AValue) override { FExtraInfo = std::move(AValue); }
    const std::string& HostName() const override { return FHostName; }
    void SetHostName(std::string AValue) override { FHostName = std::move(AValue); }
    const std::string& Password() const override { return FPassword; }
    void SetPassword(std::string AValue) override { FPassword = std::move(AValue); }
    std::uint16_t Port() const override { return FPort; }
    void SetPort(std::uint16_t AValue) override { FPort = AValue; }
    const std::string& Scheme() const override { return FScheme; }
    void SetScheme(std::string AValue) override { FScheme = std::move(AValue); }
    const std::string& UrlPath() const override { return FUrlPath; }
    void SetUrlPath(std::string AValue) override { FUrlPath = std::move(AValue); }
    const std::string& UserName() const override { return FUserName; }
    void SetUserName(std::string AValue) override { FUserName = std::move(AValue); }

    bool SetUrl(std::string_view AUrl) override {
        TCurlUrl url;
        // Control characters never belong in an address, and the parser would cut at a zero byte.
        for (char c : AUrl)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
        // Parsing happens in a scratch handle and the fields are assigned only after every check,
        // so a failure leaves the old parts.
        if (Curl().UrlSet(url.Get(), CURLUPART_URL, std::string(AUrl).c_str(), CURLU_NON_SUPPORT_SCHEME) !=
            CURLUE_OK)
            return false;
        std::uint16_t port = 0;
        // A port with other characters or beyond the range of uint16 makes from_chars fail and the
        // whole address is refused; an address without a port leaves 0.
        if (const auto text = url.Part(CURLUPART_PORT)) {
            const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
            if (error != std::errc() || end != text->data() + text->size()) return false;
        }
        FScheme = url.Part(CURLUPART_SCHEME).value_or("");
        FHostName = url.Part(CURLUPART_HOST).value_or("");
        FUserName = url.Part(CURLUPART_USER).value_or("");
        FPassword = url.Part(CURLUPART_PASSWORD).value_or("");
        FPort = port;
        FUrlPath = url.Part(CURLUPART_PATH).value_or("");
        FExtraInfo.clear();
        // Query "a=1" and fragment "x" become "?a=1#x"; either may be missing.
        if (const auto query = url.Part(CURLUPART_QUERY)) FExtraInfo = "?" + *query;
        if (const auto fragment = url.Part(CURLUPART_FRAGMENT)) FExtraInfo += "#" + *fragment;
        return true;
    }

    bool GetUrl(std::string& AUrl) const override {
        TCurlUrl url;
        const std::size_t hash = FExtraInfo.find('#');
        // Splits at the first '#': "?a=1#x" gives query "a=1" and fragment "x"; without '#' the
        // whole text, less a leading '?', is the query.
        std::string query = FExtraInfo.substr(0, hash);
        if (query.starts_with('?')) query.erase(0, 1);
        const std::string fragment = hash == std::string::npos ? "" : FExtraInfo.substr(hash + 1);
        // The calls stop at the first part libcurl refuses; port 0 clears the port so the address
        // names none.
        const bool set = url.SetPart(CURLUPART_SCHEME, FScheme) && url.SetPart(CURLUPART_HOST, FHostName) &&
                         url.SetPart(CURLUPART_USER, FUserName) && url.SetPart(CURLUPART_PASSWORD, FPassword) &&
                         url.SetPart(CURLUPART_PORT, FPort ? std::to_string(FPort) : "") &&
                         url.SetPart(CURLUPART_PATH, FUrlPath) && url.SetPart(CURLUPART_QUERY, query) &&
                         url.SetPart(CURLUPART_FRAGMENT, fragment);
        // An empty scheme or host fails even when libcurl took every part, so components from an
        // address that did not parse never join.
        if (!set || FScheme.empty() || FHostName.empty()) return false;
        const auto text = url.Part(CURLUPART_URL);
        if (!text) return false;
        AUrl = *text;
        return true;
    }

  private:
    std::string FExtraInfo;
    std::string FHostName;
    std::string FPassword;
    std::uint16_t FPort = 0;
    std::string FScheme;
    std::string FUrlPath;
    std::string FUserName;
};

}  // namespace

IVellUrlComponentsPtr CreateUrlComponents(std::string_view AUrl) {
    auto components = std::make_shared<TVellUrlComponents>();
    // SetUrl's result is dropped: a text that is no address gives an object whose parts stay
    // empty.
    components->SetUrl(AUrl);
    return components;
}

}  // namespace lodestar
