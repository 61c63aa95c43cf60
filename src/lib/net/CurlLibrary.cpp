/*
 * Loads libcurl at run time and fills a TCurlLibrary with its functions looked up by name. Curl()
 * builds that table once, on the first call, and hands the same one to every later caller.
 */
#include "lib/net/CurlLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace lodestar {
namespace {

constexpr const char* kCurlSoname = "libcurl.so.4";

template <typename TFunction>
void Bind(TFunction& AFunction, void* ALibrary, const char* AName) {
    // A missing function fails the whole load, naming it in the message.
    void* symbol = dlsym(ALibrary, AName);
    if (!symbol) throw std::runtime_error(std::string(kCurlSoname) + " lacks " + AName);
    AFunction = reinterpret_cast<TFunction>(symbol);
}

// Never unloaded: handles made from it live until the process ends.
TCurlLibrary Load() {
    // RTLD_NOW resolves every symbol now, so a broken install fails here rather than at a later
    // call; RTLD_LOCAL keeps libcurl's names out of the global scope.
    void* library = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("libcurl cannot be loaded: ") + dlerror());
    TCurlLibrary curl{};
    Bind(curl.GlobalInit, library, "curl_global_init");
    Bind(curl.EasyInit, library, "curl_easy_init");
    Bind(curl.EasyCleanup, library, "curl_easy_cleanup");
    Bind(curl.EasyReset, library, "curl_easy_reset");
    Bind(curl.EasySetopt, library, "curl_easy_setopt");
    Bind(curl.EasyPerform, library, "curl_easy_perform");
    Bind(curl.EasyGetinfo, library, "curl_easy_getinfo");
    Bind(curl.Url, library, "curl_url");
    Bind(curl.UrlCleanup, library, "curl_url_cleanup");
    Bind(curl.UrlGet, library, "curl_url_get");
    Bind(curl.UrlSet, library, "curl_url_set");
    Bind(curl.Free, library, "curl_free");
    return curl;
}

}  // namespace

const TCurlLibrary& Curl() {
    // A throwing Load leaves this static unset, so the next call tries again; concurrent first
    // calls wait for a single load.
    static const TCurlLibrary library = Load();
    return library;
}

}  // namespace lodestar
