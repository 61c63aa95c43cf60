// Rearranging: names that share an address are packed onto as few lines as possible. Lines are
// visited once and each address's open line is found through the tracker's hash, so a list of
// a million lines with as many addresses is still handled in one pass.

#include <algorithm>

#include "core/HostsItemList.h"

namespace lodestar {

class THostsItemList::TOptimizer {
  public:
    TOptimizer(THostsItemList& list, bool removeAllComments, int perLine)
        : FList(list), FRemoveAllComments(removeAllComments), FPerLine(perLine > 0 ? perLine : 9) {}

    void Run() {
        for (THostsLine* line : FList.FLines) {  // lines inserted after `line` are not visited
            if (line->IsEntry() && line->IsComment()) {
                if (!FRemoveAllComments) EndPacking();
            } else if (line->IsComment()) {
                if (FRemoveAllComments) {
                    FList.DeleteItem(line);
                } else {
                    EndPacking();
                }
            } else if (!line->IsEntry()) {
                FList.DeleteItem(line);
            } else if (!line->HasLocalhost()) {
                Pack(line);
            }
        }
    }

  private:
    // A comment keeps the entries before and after it apart: the last packed address starts a
    // new line after it. Other addresses keep their open lines.
    void EndPacking() {
        if (FLastPacked) FLastPacked->SetLastItem(nullptr);
    }

    void Pack(THostsLine* line) {
        if (!line->GetComment().empty()) line->SetComment("");
        TIPTrackerItem* item = FTracker.GetItem(line->GetIPAddr());
        FLastPacked = item;
        int count = line->CountHostnames();
        // Fill the address's open line first and split what is left afterwards, so that the
        // names of one address stay in their order.
        if (THostsLine* open = item->GetLastItem()) {
            const int room = FPerLine - open->CountHostnames();
            const int moved = std::min(room, count);
            MoveFrontNames(line, open, moved);
            count -= moved;
            if (count == 0) {
                FList.DeleteItem(line);
                if (moved == room) item->SetLastItem(nullptr);
                return;
            }
        }
        if (count > FPerLine) {
            line = Split(line);
            count = (count - 1) % FPerLine + 1;
        }
        item->SetLastItem(count < FPerLine ? line : nullptr);
    }

    static void MoveFrontNames(THostsLine* from, THostsLine* to, int count) {
        for (; count > 0; --count) {
            THostName* name = from->GetFirstHostName();
            from->FHostNames.Unlink(name);
            to->AttachHostname(name);
        }
        from->RecomputeFlags();
    }

    // Keeps the first names on the line and moves the others, a line's worth at a time, onto
    // new lines of the same address right after it; returns the last of them.
    THostsLine* Split(THostsLine* line) {
        THostsLine* last = line;
        int index = 0;
        for (THostName* name : line->HostNames()) {
            if (index >= FPerLine) {
                if ((index - FPerLine) % FPerLine == 0) {
                    auto piece = std::make_unique<THostsLine>(&FList);
                    piece->SetIP(line->GetIPAddr());
                    last = FList.InsertItemAfter(std::move(piece), last);
                }
                line->FHostNames.Unlink(name);
                last->AttachHostname(name);
            }
            ++index;
        }
        line->RecomputeFlags();
        return last;
    }

    THostsItemList& FList;
    const bool FRemoveAllComments;
    const int FPerLine;
    TIPTracker FTracker;
    TIPTrackerItem* FLastPacked = nullptr;
};

void THostsItemList::Optimize(bool ARemoveAllComments, int AHostNamesPerLine) {
    FSpecialList.clear();  // names change lines, so its order no longer holds
    TOptimizer(*this, ARemoveAllComments, AHostNamesPerLine).Run();
}

}  // namespace lodestar
