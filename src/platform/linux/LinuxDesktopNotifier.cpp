// Notices through org.freedesktop.Notifications on the session bus, sent from a thread of their
// own so that a missing or hung server never holds the caller.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>
#include <thread>

#include "lib/base/TextUtils.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/SdBus.h"

namespace lodestar {
namespace {

// The longest start of AText that takes at most ALimit UTF-16 units, cut between characters.
std::string CutUtf16(const std::string& AText, std::size_t ALimit) {
    std::size_t pos = 0;
    std::size_t units = 0;
    while (pos < AText.size()) {
        std::size_t next = pos;
        const char32_t c = DecodeUtf8(AText, next);
        const std::size_t width = c > 0xFFFF ? 2 : 1;
        if (units + width > ALimit) break;
        units += width;
        pos = next;
    }
    return AText.substr(0, pos);
}

class TLinuxDesktopNotifier final : public IDesktopNotifier {
  public:
    TLinuxDesktopNotifier(TBusAddress bus, std::ostream& errors) : FBus(std::move(bus)), FErrors(errors) {}

    void Notify(const std::string& ATitle, const std::string& AText, std::function<void(bool)> AShown) override {
        {
            std::lock_guard lock(FLock);
            FQueue.push_back({CutUtf16(ATitle, kNoticeTitleLimit), CutUtf16(AText, kNoticeTextLimit), std::move(AShown)});
            // The thread starts with the first notice: most runs never show one.
            if (!FThread.joinable()) FThread = std::jthread([this](std::stop_token stop) { Run(stop); });
        }
        FWake.notify_all();
    }

  private:
    struct TNotice {
        std::string Title;
        std::string Text;
        std::function<void(bool)> Shown;
    };

    void Run(std::stop_token stop) {
        std::unique_lock lock(FLock);
        while (FWake.wait(lock, stop, [this] { return !FQueue.empty(); })) {
            TNotice notice = std::move(FQueue.front());
            FQueue.pop_front();
            lock.unlock();
            const bool shown = Send(notice);
            if (notice.Shown) notice.Shown(shown);
            lock.lock();
        }
    }

    bool Send(const TNotice& notice) {
        TBusConnection bus(FBus);
        TBusError error;
        TBusMessage reply = bus.Call(
            {"org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
             "Notify"},
            [&](sd_bus_message* m) {
                return sd_bus_message_append(m, "susssasa{sv}i", "Lodestar", FLastId, "dialog-information",
                                             notice.Title.c_str(), notice.Text.c_str(), 0, 0, -1);
            },
            error);
        std::uint32_t id = 0;
        if (reply && sd_bus_message_read(reply.get(), "u", &id) >= 0) {
            FLastId = id;
            return true;
        }
        if (!FWarned) {
            FWarned = true;
            FErrors << "lodestar: desktop notices are not shown: " << (reply ? std::string("unexpected reply") : error.Text())
                    << '\n';
        }
        return false;
    }

    TBusAddress FBus;
    std::ostream& FErrors;
    std::uint32_t FLastId = 0;  // the notice a new one replaces
    bool FWarned = false;
    std::mutex FLock;
    std::condition_variable_any FWake;
    std::deque<TNotice> FQueue;
    std::jthread FThread;  // last: stopped and joined before the rest goes
};

}  // namespace

std::shared_ptr<IDesktopNotifier> MakeLinuxDesktopNotifier(TBusAddress ABus, std::ostream& AErrors) {
    return std::make_shared<TLinuxDesktopNotifier>(std::move(ABus), AErrors);
}

}  // namespace lodestar
