#pragma once
// Readers of the system's own files for the report and the checks. Each takes the file's text and
// gives an empty answer for content it does not understand.

#include <istream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NetworkState.h"  // HasDefaultRoute

namespace lodestar {

// PRETTY_NAME of os-release, unquoted; empty when missing.
std::string OsReleasePrettyName(std::string_view AText);

// "Normal", or "Safe Mode" when the kernel command line boots into single-user, rescue or
// emergency mode; "Unknown" for an empty line.
std::string BootModeOf(std::string_view ACommandLine);

// The file system type of the mount that holds APath (the longest mount point above it), from
// the text of /proc/self/mountinfo; empty when none is found.
std::string FileSystemOf(std::string_view AMountInfo, const std::string& APath);

// The sources of the "hosts:" line of nsswitch.conf, as written (comments removed, blanks
// collapsed); empty when there is no such line.
std::string NsswitchHostsLine(std::string_view AText);
// The services of such a line in order, without the [action] items.
std::vector<std::string> NsswitchServices(std::string_view AHostsLine);

// The last ReadEtcHosts= of a resolved.conf text ("yes", "no", ...), or empty.
std::string ResolvedReadEtcHosts(std::string_view AText);

// host:port of a proxy URL ("http://user:secret@proxy:3128/" → "proxy:3128"): never the
// user name or password. Empty for an empty or unreadable value.
std::string ProxyHostPort(std::string_view AUrl);

// The upstream versions (without epoch and packaging revision) of those of APackages that dpkg's
// status file lists as installed, read line by line (the file is often larger than a megabyte).
std::map<std::string, std::string> DpkgInstalledVersions(std::istream& AStatus, const std::set<std::string>& APackages);

}  // namespace lodestar
