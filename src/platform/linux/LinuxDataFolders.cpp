/*
 * Works out where a Linux process keeps its shared data, its per-user data and autostart entries,
 * and the machine configuration file, and also produces a legacy machine id. ProcessFacts gathers
 * the environment, the effective uid and a passwd lookup into one TProcessFacts, and
 * ChooseDataFolders works only from those facts, so callers can supply facts of their own. A root
 * process started through pkexec or sudo puts its user files under the invoking user's home and
 * records that user's uid and gid as their owner, while a root process with no invoking user uses
 * root's own home.
 */
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <stdlib.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/DataFolders.h"

namespace lodestar {
namespace {

constexpr std::string_view kSharedFolder = "/var/lib/lodestar/";
constexpr std::string_view kMachineConfigFile = "/etc/lodestar/keys.conf";
constexpr std::string_view kMachineAutostartFolder = "/etc/xdg/autostart/";

// Appends '/' unless the string already ends in one, so an empty string becomes "/".
std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Accepts only a whole decimal number: "1000" gives 1000, while "1000x", "-1", "", an absent
// variable or a value beyond unsigned's range give nothing.
std::optional<unsigned> ParseUid(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    unsigned uid = 0;
    const auto* end = text->data() + text->size();
    const auto [ptr, error] = std::from_chars(text->data(), end, uid);
    if (error != std::errc() || ptr != end) return std::nullopt;
    return uid;
}

// The account of the user a root process acts for.
std::optional<TUserAccount> InvokingUser(const TProcessFacts& facts) {
    const auto uid = InvokingUserId(facts);
    return uid ? facts.FindUser(*uid) : std::nullopt;
}

// "$XDG_CONFIG_HOME/" for a user who runs the program, "~/.config/" otherwise; a relative
// XDG_CONFIG_HOME is invalid by the base directory rules and ignored.
std::string ConfigHome(const TProcessFacts& facts, std::optional<TUserAccount>& owner) {
    // As root, HOME and XDG_CONFIG_HOME are not consulted. The home comes from the invoking user's
    // passwd entry, else from the effective uid's entry, else it is /root.
    if (facts.IsRoot) {
        owner = InvokingUser(facts);
        if (owner) return WithSeparator(owner->Home) + ".config/";
        const auto root = facts.FindUser(facts.Uid);
        return WithSeparator(root ? root->Home : "/root") + ".config/";
    }
    const auto xdg = facts.Environment("XDG_CONFIG_HOME");
    if (xdg && xdg->starts_with('/')) return WithSeparator(*xdg);
    auto home = facts.Environment("HOME");
    // An unset or empty HOME falls back to the passwd home. If that lookup fails too, "/" is used,
    // which gives "/.config/".
    if (!home || home->empty()) {
        const auto account = facts.FindUser(facts.Uid);
        if (account) home = account->Home;
    }
    return WithSeparator(home.value_or("/")) + ".config/";
}

std::optional<TUserAccount> FindUserAccount(unsigned uid) {
    // sysconf may report no limit (-1), in which case 16384 bytes are used. A buffer that is too
    // small makes getpwuid_r fail, and the account is then treated as unknown.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
        return std::nullopt;
    return TUserAccount{.Home = found->pw_dir, .Owner = {.Uid = found->pw_uid, .Gid = found->pw_gid}};
}

}  // namespace

std::optional<unsigned> InvokingUserId(const TProcessFacts& facts) {
    // Only a root process has an invoking user. PKEXEC_UID is checked before SUDO_UID and the
    // first one that parses decides, so a value of 0 yields nothing rather than falling through to
    // SUDO_UID.
    if (!facts.IsRoot) return std::nullopt;
    for (const std::string_view variable : {"PKEXEC_UID", "SUDO_UID"}) {
        const auto uid = ParseUid(facts.Environment(variable));
        if (!uid) continue;
        if (*uid == 0) return std::nullopt;
        return uid;
    }
    return std::nullopt;
}

TDataFolders ChooseDataFolders(const TProcessFacts& facts) {
    TDataFolders folders;
    // LODESTAR_SHARED_DIR is honoured only for a process that is not root, and an empty value
    // counts as unset.
    const auto shared = facts.IsRoot ? std::nullopt : facts.Environment("LODESTAR_SHARED_DIR");
    folders.SharedData = shared && !shared->empty() ? WithSeparator(*shared) : std::string(kSharedFolder);
    folders.DefaultBackup = folders.SharedData + "backups/";
    std::optional<TUserAccount> owner;
    const std::string configHome = ConfigHome(facts, owner);
    folders.UserData = configHome + "lodestar/";
    folders.UserAutostart = configHome + "autostart/";
    folders.MachineAutostart = kMachineAutostartFolder;
    folders.MachineConfigFile = kMachineConfigFile;
    // UserFilesOwner stays unset unless ConfigHome found an invoking user.
    if (owner) folders.UserFilesOwner = owner->Owner;
    return folders;
}

TProcessFacts ProcessFacts() {
    return TProcessFacts{
        .Environment = [](std::string_view name) -> std::optional<std::string> {
            // secure_getenv returns null in a secure-execution (for example set-id) process, so
            // such a process sees every variable as unset.
            const char* value = secure_getenv(std::string(name).c_str());
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        .IsRoot = geteuid() == 0,
        .Uid = geteuid(),
        .FindUser = FindUserAccount,
    };
}

std::string ProgramPathOfProcess() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty string when the link cannot be read.
    return error ? std::string() : path.string();
}

std::string LegacySettingsMachineId() {
    struct statvfs info {};
    // The id is the low 32 bits of the root file system's id, as eight uppercase hex digits:
    // 0x1A2B3C4D5E6F7081 gives "5E6F7081". If statvfs fails, the result is an empty string.
    if (statvfs("/", &info) != 0) return {};
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(info.f_fsid & 0xFFFFFFFFu));
    return text;
}

}  // namespace lodestar
