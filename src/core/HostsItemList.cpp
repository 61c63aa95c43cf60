/*
 * Keeps the lines of a hosts file as a linked sequence that it owns, along with an
 * address-interning manager that the lines use and a list of host names that deletions clear. New
 * lines go through Adopt, which gives the list ownership and counts them, and then get linked at a
 * position. Lines leave through Unlink and are deleted, and their addresses are released through
 * the manager. Queries and bulk deletions walk the lines in file order. TIPTracker gives one item
 * per distinct address, keyed by numeric form or by lowercased text.
 */
#include "core/HostsItemList.h"

#include <cstring>

#include "lib/base/MurmurHash2.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

bool SameFamily(const IHostsIP& a, const TParsedHostsIP& b) {
    return a.GetIsIPv6() == b.IsIPv6();
}

}  // namespace

THostsItemList::THostsItemList(THostsItemListMode AMode) : FMode(AMode), FIPManager(CreateHostsIPManager()) {}

THostsItemList::~THostsItemList() {
    ClearAll();
}

void THostsItemList::ClearItems() {
    // The special list holds pointers to host names about to be freed, so it is emptied first.
    FSpecialList.clear();
    FIPManager->Clear();
    for (THostsLine* line : FLines) {
        line->FOwner = nullptr;  // the manager is already empty: nothing to release
        delete line;
    }
    FLines.Reset();
    FCount = 0;
    FFileCount = 0;
}

void THostsItemList::ClearAll() {
    ClearItems();
    ClearSpecialList();
}

THostsLine* THostsItemList::Adopt(std::unique_ptr<THostsLine> line) {
    // The count rises here, before linking. Every caller links the released pointer next, and the
    // list deletes it in DeleteItem or ClearItems.
    line->ChangeOwner(this);
    ++FCount;
    return line.release();
}

void THostsItemList::Unlink(THostsLine* line) {
    FLines.Unlink(line);
    --FCount;
    // Special items may point into the unlinked line.
    FSpecialList.clear();
}

THostsLine* THostsItemList::AddComment(std::string_view aComment) {
    auto line = std::make_unique<THostsLine>(this);
    line->SetComment(aComment);
    line->SetFlag(THostsLine::boIsComment, true);
    return AddItem(std::move(line));
}

THostsLine* THostsItemList::AddItem(std::string_view ALine) {
    // Blank text yields no line and null.
    if (IsBlank(ALine)) return nullptr;
    return AddItem(std::make_unique<THostsLine>(ALine, this));
}

THostsLine* THostsItemList::AddItem(std::unique_ptr<THostsLine> AItem) {
    if (!AItem) return nullptr;
    THostsLine* line = Adopt(std::move(AItem));
    FLines.PushBack(line);
    return line;
}

THostsLine* THostsItemList::AddItem(std::string_view anIP, std::string_view aHost,
                                    std::string_view aComment) {
    if (IsBlank(anIP) || IsBlank(aHost)) return nullptr;
    auto line = std::make_unique<THostsLine>(this);
    line->SetLine(anIP, aHost, aComment);
    // When the parts give no valid address, they are joined and read as one whole line instead.
    // For example, ("bad", "h", "c") becomes "bad h #c", and the line reader then decides what it
    // is.
    if (!line->HasValidIP()) {
        std::string text = std::string(TrimControl(anIP)) + ' ' + std::string(aHost);
        if (!IsBlank(aComment)) text.append(" #").append(aComment);
        line->ParseHostsLine(text);
    }
    return AddItem(std::move(line));
}

THostsLine* THostsItemList::AddItemEx(std::string_view anIP, std::string_view aHost,
                                      std::string_view aComment) {
    const auto parsed = ParseHostsIP(anIP);
    // An unreadable address refuses the whole call before any host is checked.
    if (!parsed) return nullptr;
    std::vector<std::string> accepted;
    TWhitespaceTokens tokens(aHost);
    // Each lowercased host is kept only when no line of the same family already lists it. With an
    // existing IPv4 line for a.com, adding "A.com b.com" to an IPv4 address keeps only b.com,
    // while adding it to an IPv6 address keeps both. Each token scans every line.
    for (std::string_view token; tokens.Next(token);) {
        const std::string host = AsciiLower(token);
        bool taken = false;
        for (const THostsLine* line : FLines) {
            if (line->GetIPAddr() && SameFamily(*line->GetIPAddr(), *parsed) && line->FindHost(host)) {
                taken = true;
                break;
            }
        }
        if (!taken) accepted.push_back(host);
    }
    if (accepted.empty()) return nullptr;
    auto line = std::make_unique<THostsLine>(this);
    line->SetLine(anIP, accepted, aComment);
    return AddItem(std::move(line));
}

THostsLine* THostsItemList::InsertItemBefore(std::unique_ptr<THostsLine> AItem, THostsLine* ATarget) {
    if (!AItem) return nullptr;
    THostsLine* line = Adopt(std::move(AItem));
    // A target not in this list, null included, places the line at the front. InsertItemAfter uses
    // the back instead.
    if (Owns(ATarget)) {
        FLines.InsertBefore(line, ATarget);
    } else {
        FLines.PushFront(line);
    }
    return line;
}

THostsLine* THostsItemList::InsertItemAfter(std::unique_ptr<THostsLine> AItem, THostsLine* ATarget) {
    if (!AItem) return nullptr;
    THostsLine* line = Adopt(std::move(AItem));
    if (Owns(ATarget)) {
        FLines.InsertAfter(line, ATarget);
    } else {
        FLines.PushBack(line);
    }
    return line;
}

THostName* THostsItemList::AddLocalhost(TIPVersion AIPVersion) {
    auto line = std::make_unique<THostsLine>(this);
    line->SetLine(AIPVersion == ipv4 ? "127.0.0.1" : "::1", "localhost", "");
    // On an empty list GetFirstLine gives no owned target, so the line is pushed to the front
    // there as well.
    return InsertItemBefore(std::move(line), GetFirstLine())->GetFirstHostName();
}

THostName* THostsItemList::FindHost(std::string_view AHost) const {
    const std::string host = AsciiLower(AHost);
    for (const THostsLine* line : FLines) {
        for (THostName* name : line->HostNames()) {
            // The query is lowercased and compared exactly, and the first match in line order
            // wins.
            if (name->GetHost() == host) return name;
        }
    }
    return nullptr;
}

THostsLine* THostsItemList::GetEntryByHost(std::string_view AHost) const {
    const THostName* name = FindHost(AHost);
    return name ? name->GetOwner() : nullptr;
}

THostName* THostsItemList::SpecialItems(int Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FSpecialList.size()) return nullptr;
    return FSpecialList[static_cast<std::size_t>(Index)];
}

int THostsItemList::CountHostnames() const {
    int enabled = 0;
    return CountHostnames(enabled);
}

int THostsItemList::CountHostnames(int& EnabledHostnames) const {
    int total = 0;
    EnabledHostnames = 0;
    for (const THostsLine* line : FLines) {
        const int names = line->CountHostnames();
        total += names;
        // The total includes names on comment lines. Only names on entries that are not commented
        // out count as enabled.
        if (line->IsEntry() && !line->IsComment()) EnabledHostnames += names;
    }
    return total;
}

THostsLocalhostInfo THostsItemList::ContainsLocalhost() const {
    THostsLocalhostInfo info;
    for (const THostsLine* line : FLines) {
        // Stops once both families have a localhost name.
        if (info.ContainsIPv4 && info.ContainsIPv6) break;
        if (!line->IsEntry() || line->IsComment()) continue;
        const bool v6 = line->IsIPv6();
        bool& contains = v6 ? info.ContainsIPv6 : info.ContainsIPv4;
        bool& isFirst = v6 ? info.IsFirstIPV6Item : info.IsFirstIPv4Item;
        if (contains) continue;
        for (const THostName* name : line->HostNames()) {
            if (!name->GetIsLocalhost()) {
                isFirst = false;
                continue;
            }
            contains = true;
            // A localhost name on an address that is not localhost also clears isFirst.
            if (!line->GetIPAddr()->GetIsLocalhost()) isFirst = false;
            break;
        }
    }
    return info;
}

void THostsItemList::Move(THostsLine* ItemToMove, THostsLine* NewPosition, bool InsertAfter) {
    // Nothing happens unless both lines belong to this list and differ. The count is left
    // unchanged.
    if (ItemToMove == NewPosition || !Owns(ItemToMove) || !Owns(NewPosition)) return;
    FLines.Unlink(ItemToMove);
    if (InsertAfter) {
        FLines.InsertAfter(ItemToMove, NewPosition);
    } else {
        FLines.InsertBefore(ItemToMove, NewPosition);
    }
}

void THostsItemList::DeleteItem(THostsLine* AHostItem) {
    if (!Owns(AHostItem)) return;
    Unlink(AHostItem);
    delete AHostItem;  // releases its address through this list's manager
}

void THostsItemList::DeleteHost(THostName* AHostname) {
    if (!AHostname || !Owns(AHostname->GetOwner())) return;
    THostsLine* line = AHostname->GetOwner();
    FSpecialList.clear();
    // Removing a line's only name deletes the whole line, so no line is left without names.
    if (line->GetFirstHostName() == AHostname && !AHostname->NextHostName()) {
        DeleteItem(line);
    } else {
        line->DeleteHost(AHostname);
    }
}

int THostsItemList::DeleteHosts(const std::vector<THostName*>& AHostnames) {
    int marked = 0;
    for (THostName* name : AHostnames) {
        // FDoomed stops a name from being counted twice: {a, a, b} marks 2.
        if (!name || name->FDoomed || !Owns(name->GetOwner())) continue;
        name->FDoomed = 1;
        ++marked;
    }
    return DeleteDoomedHosts(marked);
}

int THostsItemList::DeleteDoomedHosts(int ACount) {
    // The lines are visited in their order: deleting a large share of a big list name by name
    // would visit its lines in random order, one cache miss each.
    int deleted = 0;
    for (THostsLine* line : FLines) {
        // Stops as soon as every marked name is gone, leaving the rest of the list unvisited.
        if (deleted == ACount) break;
        const int removed = line->DeleteDoomedHosts();
        deleted += removed;
        // A line that has lost all its names is deleted.
        if (removed > 0 && !line->GetFirstHostName()) DeleteItem(line);
    }
    return deleted;
}

int THostsItemList::DeleteLocalhost(TIPVersions AIPVersions) {
    int removed = 0;
    for (THostsLine* line : FLines) {
        if (!line->IsEntry() || line->IsComment() || !line->HasLocalhost()) continue;
        const IHostsIP& ip = *line->GetIPAddr();
        const bool remove = !ip.GetIsLocalhost() || (ip.GetIsIPv4() && AIPVersions.Contains(ipv4)) ||
                            (ip.GetIsIPv6() && AIPVersions.Contains(ipv6));
        if (!remove) continue;
        removed += line->DeleteLocalhost();
        if (!line->GetFirstHostName()) DeleteItem(line);
    }
    if (removed > 0) FSpecialList.clear();
    return removed;
}

bool THostsItemList::DeleteComments() {
    bool changed = false;
    for (THostsLine* line : FLines) {
        // Entries, commented-out ones included, keep their line and lose only the trailing
        // comment. Pure comment lines are deleted.
        if (line->IsEntry()) {
            if (!line->GetComment().empty()) {
                line->SetComment("");
                changed = true;
            }
        } else if (line->IsComment()) {
            DeleteItem(line);
            changed = true;
        }
    }
    return changed;
}

bool THostsItemList::DeleteLineComments() {
    bool removed = false;
    for (THostsLine* line : FLines) {
        // Commented-out entries are kept; only comment lines that are not entries go.
        if (line->IsComment() && !line->IsEntry()) {
            DeleteItem(line);
            removed = true;
        }
    }
    return removed;
}

void THostsItemList::StripCommentLines() {
    DeleteLineComments();
}

void THostsItemList::DeleteSpecialItem(int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FSpecialList.size()) return;
    // Only the pointer leaves the special list; the host name stays on its line.
    FSpecialList.erase(FSpecialList.begin() + Index);
}

std::size_t TIPTracker::TNumericKeyHash::operator()(const TNumericKey& key) const {
    // The flags are the seed, so equal bytes with different flags hash apart.
    return MurmurHash2(key.Bytes.data(), key.Bytes.size(), key.Flags);
}

TIPTrackerItem* TIPTracker::GetItem(const std::shared_ptr<IHostsIP>& AIP) {
    if (!AIP) return nullptr;
    const IHostsIPRaw* raw = AIP->AsRaw();
    const std::uint8_t* bytes = raw ? raw->GetIPPointer() : nullptr;
    TIPTrackerItem** slot = nullptr;
    // Addresses with bytes are keyed by flags and bytes. Others are keyed by lowercased text, so
    // "Bad" and "bad" share one item.
    if (bytes) {
        TNumericKey key;
        key.Flags = AIP->GetFlags();
        std::memcpy(key.Bytes.data(), bytes, AIP->GetIsIPv6() ? 16 : 4);
        slot = &FByNumber.try_emplace(key, nullptr).first->second;
    } else {
        slot = &FByText.try_emplace(AsciiLower(AIP->GetIP()), nullptr).first->second;
    }
    // A new key gets an item owned by FList, and later calls for an equal address return that same
    // pointer.
    if (!*slot) {
        FList.push_back(std::make_unique<TIPTrackerItem>(AIP));
        *slot = FList.back().get();
    }
    return *slot;
}

}  // namespace lodestar
