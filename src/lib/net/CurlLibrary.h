#pragma once

#include <curl/curl.h>

namespace lodestar {

// libcurl's functions this library calls, taken from libcurl loaded on first use. Most runs of
// the programs never download, and loading libcurl with the TLS, LDAP and Kerberos libraries it
// pulls in, each bound at once, costs every process start several milliseconds.
struct TCurlLibrary {
    decltype(&curl_global_init) GlobalInit;
    decltype(&curl_easy_init) EasyInit;
    decltype(&curl_easy_cleanup) EasyCleanup;
    decltype(&curl_easy_reset) EasyReset;
    decltype(&curl_easy_setopt) EasySetopt;
    decltype(&curl_easy_perform) EasyPerform;
    decltype(&curl_easy_getinfo) EasyGetinfo;
    decltype(&curl_url) Url;
    decltype(&curl_url_cleanup) UrlCleanup;
    decltype(&curl_url_get) UrlGet;
    decltype(&curl_url_set) UrlSet;
    decltype(&curl_free) Free;
};

// Throws std::runtime_error when libcurl cannot be loaded; a later call tries again.
const TCurlLibrary& Curl();

}  // namespace lodestar
