#pragma once
// One main window per user and elevation level, and the relay of a second start's command line
// to it. Each level listens on a Unix domain socket in the user's runtime folder:
//
//   <runtime>/lodestar/Fennick.Lodestar.UserMode    the user's own instance
//   <runtime>/lodestar/Fennick.Lodestar.AdminMode   an instance running as root for the user
//
// <runtime> is $XDG_RUNTIME_DIR, or for a root process started through pkexec or sudo the
// invoking user's /run/user/<uid> (never taken from the environment). "lodestar/" is created
// with mode 0700; both folders must belong to that user and be closed to others, else there is
// no instance check at all. A lock file beside each socket makes "look, then bind" one step, so
// two starts at once end with one instance; a socket that refuses connections is left over from
// a killed instance and is replaced.
//
// Wire format. Each connection carries one frame from the sender, who then closes its sending
// side, and one answer byte from the receiver:
//
//   frame     := tag kind arguments?
//   tag       := the four bytes "LDS1" (kInstanceFrameTag)
//   kind      := 'R' (RESTORE: bring the window forward) | 'A' (RELAY: the arguments follow)
//   arguments := (argument NUL)* NUL     each argument UTF-8, in the order given
//   answer    := 1 (taken) | 0 (foreign tag or malformed frame)
//
// The receiver accepts a peer only with its own uid or root (a root instance also its invoking
// user), as SO_PEERCRED tells before anything is read; reads at most 64 KiB; drops a frame with
// invalid UTF-8 and a peer silent for 2 s; and works on a thread of its own, never the GUI's.
// A sender trusts the admin socket only when its peer is root, gives up after 5 s, and sends an
// empty frame (closing at once) to ask whether an instance answers.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/tasks/TaskDispatcher.h"
#include "platform/DataFolders.h"

namespace lodestar {

inline constexpr std::string_view kInstanceFrameTag = "LDS1";
inline constexpr std::string_view kUserModeSocket = "Fennick.Lodestar.UserMode";
inline constexpr std::string_view kAdminModeSocket = "Fennick.Lodestar.AdminMode";
inline constexpr std::size_t kInstanceFrameLimit = 64 * 1024;

enum class TInstanceLevel { ilUser, ilAdmin };

struct TInstanceMessage {
    bool Restore = false;                // RESTORE; otherwise a RELAY of Arguments
    std::vector<std::string> Arguments;  // the sender's arguments, executable excluded
};

using TInstanceMessageEvent = std::function<void(const TInstanceMessage&)>;

// The running instance's socket, held for the life of the process; its destruction stops
// listening and removes the socket.
class IInstanceListener {
  public:
    virtual ~IInstanceListener() = default;
    // From now on, every message accepted reaches AOnMessage through ADispatcher.
    virtual void Listen(std::shared_ptr<ITaskDispatcher> ADispatcher, TInstanceMessageEvent AOnMessage) = 0;
};

struct TInstanceClaim {
    std::unique_ptr<IInstanceListener> Listener;  // this process is now the instance
    std::optional<TInstanceLevel> Running;        // the level of the instance found instead
    std::string Problem;                          // why there is no instance check, if there is none
};

class ISingleInstance {
  public:
    virtual ~ISingleInstance() = default;
    // Looks for an instance: at user level the admin socket first, then the own level's. When
    // none runs, claims the own level's socket.
    virtual TInstanceClaim Claim(TInstanceLevel ALevel) = 0;
    // Sends the arguments (when there are any) and then RESTORE to the instance at ATarget;
    // true when every frame was answered 1.
    virtual bool Relay(TInstanceLevel ATarget, const std::vector<std::string>& AArguments) = 0;
    // Whether a root instance answers on the admin socket now.
    virtual bool AdminInstanceAnswers() = 0;
};

struct TInstanceFolder {
    std::string Folder;  // "<runtime>/lodestar/", empty when there is none to use
    unsigned Owner = 0;  // the user it must belong to
    std::string Problem;
};

// The runtime folder for these process facts; AExplicitRuntime (a command-line choice, also
// for root) replaces <runtime>.
TInstanceFolder ChooseInstanceFolder(const TProcessFacts& AFacts, const std::string& AExplicitRuntime);

// The Unix socket implementation in AFolder; AOwnUid and AInvokingUid are the peers the
// receiver accepts besides root.
std::unique_ptr<ISingleInstance> MakeSingleInstance(TInstanceFolder AFolder, unsigned AOwnUid,
                                                    std::optional<unsigned> AInvokingUid);

}  // namespace lodestar
