/*
 * Describes the main menu as two constant tables: the top menus with their names and captions, and
 * the items. Each item gives its own name, its parent's name, a caption and a shortcut text. The
 * accessors return views over the tables in table order, and a lookup finds an item by name.
 */
#include "ui/MainMenu.h"

namespace lodestar {
namespace {

// These names are what the items' parent fields refer to, and "&" in a caption marks the mnemonic
// letter.
constexpr TMainMenu kMenus[] = {
    {"File1", "&Hosts"},
    {"Hosts1", "&Edit"},
    {"ools1", "&Tools"},
    {"Help1", "H&elp"},
};

// A parent may also be another item's name, which nests the item under that entry, as with
// ReplaceIP1 and OpenHostsFolder1.
constexpr TMainMenuItem kItems[] = {
    {"RunasAdministrator1", "File1", "Run as Administrator", ""},
    {"EnableHosts2", "File1", "Enable Hosts", "Ctrl+H", true},
    {"OpenHosts2", "File1", "Open", "Ctrl+O"},
    {"OpenHostswithTextEditor1", "File1", "Open with Text Editor", ""},
    {"CheckforUpdates1", "File1", "Check for Updates", "Ctrl+U", true},
    {"ManageSites1", "File1", "Manage Update Sources...", ""},
    {"ImportHosts1", "File1", "Import Hosts...", "", true},
    {"ExportHosts1", "File1", "Export Hosts...", ""},
    {"CountHostnames1", "File1", "Count Hostnames", "", true},
    {"FileProperties1", "File1", "Properties", ""},
    {"Exit1", "File1", "E&xit", "", true},
    {"ScanHostsfile1", "Hosts1", "Scan Hosts file...", ""},
    {"FindDuplicates1", "Hosts1", "Find Duplicates...", ""},
    {"DeleteComments1", "Hosts1", "Delete Comments...", ""},
    {"ReplaceIP1", "Hosts1", "Replace IP", ""},
    {"N0to127", "ReplaceIP1", "0.0.0.0 -> 127.0.0.1", ""},
    {"N127to0", "ReplaceIP1", "127.0.0.1 -> 0.0.0.0", ""},
    {"Custom1", "ReplaceIP1", "Custom...", "", true},
    {"Optimize1", "Hosts1", "Rearrange Hosts...", ""},
    {"ExclusionList1", "Hosts1", "Exclusion List...", "Ctrl+E", true},
    {"ExcludeItemsFromHostsFile1", "Hosts1", "Exclude Items Now", ""},
    {"Options1", "Hosts1", "Preferences...", "", true},
    {"ManageBackups1", "ools1", "Backup Manager...", "Ctrl+B"},
    {"FlushDNSCache1", "ools1", "Flush DNS Cache", "", true},
    {"DNSClientService1", "ools1", "DNS Client Service...", ""},
    {"OpenHostsFolder1", "ools1", "Open Hosts Folder...", "", true},
    // The system's file manager and terminal take the places of Explorer and the command prompt.
    {"InWindowsExplorer1", "OpenHostsFolder1", "in File Manager", ""},
    {"InCommandPrompt1", "OpenHostsFolder1", "in Terminal", ""},
    {"InPowershell1", "OpenHostsFolder1", "in PowerShell", ""},
    {"InTotalCommander1", "OpenHostsFolder1", "in Total Commander", ""},
    {"ResolveHostName2", "ools1", "Resolve Hostname...", "Ctrl+R"},
    {"LodestarEditor1", "ools1", "Lodestar Editor", "", true},
    {"Parapet1", "ools1", "Parapet", ""},
    {"HelpTopics1", "Help1", "Help Topics", ""},
    {"WhatsNew1", "Help1", "What's New", ""},
    {"VisitWebsite1", "Help1", "Visit Website", "", true},
    {"AdditionalInformation1", "Help1", "Troubleshooting Information", "Ctrl+I", true},
    {"ReportBug1", "Help1", "Report Bug...", ""},
    {"About2", "Help1", "&About Lodestar", "", true},
};

}  // namespace

// The spans cover the whole constant arrays, so they stay valid for the life of the program.
std::span<const TMainMenu> MainMenus() {
    return kMenus;
}

std::span<const TMainMenuItem> MainMenuItems() {
    return kItems;
}

// A linear search over the items only, not the menus, that returns the first exact match or
// nullptr.
const TMainMenuItem* FindMainMenuItem(std::string_view AName) {
    for (const auto& item : kItems)
        if (item.Name == AName) return &item;
    return nullptr;
}

}  // namespace lodestar
