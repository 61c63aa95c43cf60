#pragma once

#include <curl/curl.h>

namespace lodestar {

// libcurl's functions this library calls, taken from libcurl loaded on first use: a download, or
// the check of an update source's address (any command that loads the update sources). The
// commands on a hosts file alone never need it, and loading libcurl with the TLS, LDAP and
// Kerberos libraries it pulls in, each bound at once, would cost each of their starts several
// milliseconds.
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
