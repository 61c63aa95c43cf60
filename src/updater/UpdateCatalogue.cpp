/*
 * Holds the built-in list of update sources as one fixed table and loads it into an update
 * manager. OfficialUpdateSources builds the table once, on its first call, as a static local
 * array, and returns it by reference; LoadOfficialUpdateSources then empties the manager and adds
 * one source per entry in table order, setting the description and website from the same entry.
 */
#include "updater/UpdateCatalogue.h"

#include "updater/UpdateManager.h"

namespace lodestar {
namespace {

// The optional from Parse is dereferenced directly, so each literal given here must be a GUID text
// Parse accepts.
TGuid Id(const char* AText) {
    return *TGuid::Parse(AText);
}

}  // namespace

const std::array<TOfficialUpdateSource, 8>& OfficialUpdateSources() {
    // A function-local static is built once, on first use, and kept for the rest of the process;
    // callers share the one table.
    static const std::array<TOfficialUpdateSource, 8> catalogue = {{
        {Id("{9C7C5670-36CF-11E1-B86C-0800200C9A66}"), "MVPS Hosts",
         "Blocks ads and domains known to contain malware, hijackers, and unwanted adware/spyware programs.",
         "https://winhelp2002.mvps.org/hosts.zip", "https://winhelp2002.mvps.org/hosts.htm", "",
         {"http://winhelp2002.mvps.org/hosts.zip", "http://www.mvps.org/winhelp2002/hosts.zip"}},
        {Id("{9C7C5671-36CF-11E1-B86C-0800200C9A66}"), "hpHosts",
         "hpHosts is a community managed and maintained hosts file that allows an additional layer of protection "
         "against access to ad, tracking and malicious websites.",
         "https://raw.githubusercontent.com/StevenBlack/hosts/master/hosts", "https://github.com/StevenBlack/hosts", "",
         {"http://hosts-file.net/download/hosts.zip", "http://www.hosts-file.net/download/hosts.zip"}},
        {Id("{9C7C5672-36CF-11E1-B86C-0800200C9A66}"), "hpHosts (Partial)",
         "Only contains domains added to hpHosts database AFTER the last full release of hpHosts.\n\n"
         "Use it only together with the \"hpHosts\" source.",
         "https://raw.githubusercontent.com/FadeMind/hosts.extras/master/add.Spam/hosts",
         "https://github.com/FadeMind/hosts.extras", "",
         {"http://hosts-file.net/hphosts-partial.txt", "http://www.hosts-file.net/hphosts-partial.txt"}},
        {Id("{9C7C5673-36CF-11E1-B86C-0800200C9A66}"), "hpHosts (Ad and tracking servers only)",
         "Only contains ad and tracking servers in the hpHosts database.\n\n"
         "Do not use it together with the two sources above.",
         "https://adaway.org/hosts.txt", "https://adaway.org/", "", {}},
        {Id("{9C7C5674-36CF-11E1-B86C-0800200C9A66}"), "AdServers List", "Blocks domains serving ads.",
         "https://pgl.yoyo.org/adservers/serverlist.php?hostformat=hosts&showintro=0&mimetype=plaintext",
         "https://pgl.yoyo.org/adservers/", "",
         {"http://pgl.yoyo.org/adservers/serverlist.php?hostformat=hosts&showintro=0&mimetype=plaintext",
          "http://pgl.yoyo.org/as/serverlist.php?hostformat=hosts&showintro=0&mimetype=plaintext"}},
        {Id("{9C7C5675-36CF-11E1-B86C-0800200C9A66}"), "Cameleon", "Blocks domains serving ads.",
         "http://sysctl.org/cameleon/hosts", "http://sysctl.org/cameleon/", "", {}},
        {Id("{9C7C5676-36CF-11E1-B86C-0800200C9A66}"), "Malware Domain List",
         "Blocks domains considered to be dangerous.", "https://urlhaus.abuse.ch/downloads/hostfile/",
         "https://urlhaus.abuse.ch/", "",
         {"http://www.malwaredomainlist.com/hostslist/hosts.txt", "http://malwaredomainlist.com/hostslist/hosts.txt"}},
        {Id("{9C7C5700-36CF-11E1-B86C-0800200C9A66}"), "Blocklist hosts file",
         "This hosts file keeps your computer from connecting to selected internet hosts: it helps against "
         "spyware, pop-up traps, tracking and advertising.",
         "https://someonewhocares.org/hosts/zero/hosts", "https://someonewhocares.org/hosts/", "", {}},
    }};
    // The reference stays valid for the whole run, since the array is static.
    return catalogue;
}

void LoadOfficialUpdateSources(TUpdateManager& AManager) {
    // Clear runs first so the manager starts again from the table instead of adding entries to
    // what it already holds.
    AManager.Clear();
    for (const TOfficialUpdateSource& entry : OfficialUpdateSources()) {
        // The entry's ID, name, address and compressed file name go to Add; the description and
        // website are set on the source it returns.
        TUpdateSource* source = AManager.Add(entry.ID, entry.Name, entry.Url, "", true, entry.CompressedFileName);
        source->SetDescription(entry.Description);
        source->SetWebsite(entry.Website);
    }
}

}  // namespace lodestar
