/*
 * Parses one hosts line into an address, an intrusive list of host names, an optional block with
 * the comment and original text, and flag bits, and writes it back with AppendTo. While a line has
 * an owner, its address is registered with the owner's address manager and removed from it when
 * released or when the owner changes. Every removal of a name clears the owner's special list,
 * which holds pointers to names. After names are added or removed, RecomputeFlags derives the
 * localhost and valid-name flags and the error state again.
 */
#include "core/HostsLine.h"

#include "core/HostsItemList.h"
#include "lib/base/SmallObjectPool.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

// Equal only when the flags match and the current address has raw bytes equal to the parsed ones;
// an address without raw bytes never matches, so SetParsedIP replaces it.
bool SameAddress(const IHostsIP& current, const TParsedHostsIP& parsed) {
    const IHostsIPRaw* raw = current.AsRaw();
    const std::uint8_t* bytes = raw ? raw->GetIPPointer() : nullptr;
    return current.GetFlags() == parsed.Flags && bytes &&
           std::equal(bytes, bytes + parsed.Size(), parsed.Bytes.begin());
}

// Frees the names without a word to the owner's special list: for names it never held.
void DestroyHostNames(IntrusiveList<THostName>& names) {
    // The list is reset after the loop, not unlinked name by name, because its names are already
    // destroyed.
    for (THostName* name : names) THostName::Destroy(name);
    names.Reset();
}

}  // namespace

// ParseHostsLine leaves the inclusion flag untouched, so it is cleared here.
THostsLine::THostsLine(std::string_view AHostsLine, THostsItemList* AOwner) : FOwner(AOwner) {
    ParseHostsLine(AHostsLine);
    SetFlag(boIsInInclusionList, false);
}

THostsLine::THostsLine(std::string_view AHostsLine, bool ASaveLine, THostsItemList* AOwner) : FOwner(AOwner) {
    ParseHostsLine(AHostsLine);
    // Saved after parsing, because parsing starts with SetEmpty, which drops the comment block; in
    // fix mode this replaces the trimmed text that parsing stored with the untrimmed one.
    if (ASaveLine) SetOriginalLine(AHostsLine);
    SetFlag(boIsInInclusionList, false);
}

THostsLine::~THostsLine() {
    // The address goes first so the owner's manager is told before the line is gone.
    ReleaseAddress();
    FreeHostNames();
}

void* THostsLine::operator new(std::size_t size) {
    return PoolAllocate(size);
}

void THostsLine::operator delete(void* block, std::size_t size) noexcept {
    PoolFree(block, size);
}

void THostsLine::SetFlag(std::uint32_t flag, bool on) {
    if (on) {
        FBitOptions |= flag;
    } else {
        FBitOptions &= ~flag;
    }
}

void THostsLine::ReleaseAddress() {
    if (!FIPAddr) return;
    // Only a line with an owner got its address from a manager; an ownerless line made its own.
    if (FOwner) FOwner->FIPManager->RemoveIP(FIPAddr.get());
    FIPAddr.reset();
}

void THostsLine::FreeHostNames() {
    if (FHostNames.Empty()) return;
    // The special list is cleared before the names it may point at are freed.
    ForgetSpecialList();
    DestroyHostNames(FHostNames);
}

// The owner's special list refers to names; it goes whenever a name of this line goes.
void THostsLine::ForgetSpecialList() {
    if (FOwner) FOwner->FSpecialList.clear();
}

void THostsLine::ChangeOwner(THostsItemList* newOwner) {
    if (newOwner == FOwner) return;
    if (FIPAddr) {
        if (FOwner) FOwner->FIPManager->RemoveIP(FIPAddr.get());
        // The line then holds what the new manager's AddIP returns; moving to no owner keeps the
        // same address object.
        if (newOwner) FIPAddr = newOwner->FIPManager->AddIP(FIPAddr);
    }
    FOwner = newOwner;
}

bool THostsLine::SetParsedIP(std::string_view trimmedText, const TParsedHostsIP& parsed) {
    // An unchanged address returns false without any remove and add at the manager.
    if (FIPAddr && SameAddress(*FIPAddr, parsed)) return false;
    std::shared_ptr<IHostsIP> ip = FOwner ? FOwner->FIPManager->AddIP(trimmedText, parsed)
                                          : std::make_shared<THostsIP>(trimmedText, parsed);
    ReleaseAddress();
    FIPAddr = std::move(ip);
    return true;
}

bool THostsLine::SetIP(std::string_view Value) {
    const auto parsed = ParseHostsIP(Value);
    // Text that does not parse returns false and leaves the current address as it was; parsed text
    // is stored trimmed of control characters.
    return parsed && SetParsedIP(TrimControl(Value), *parsed);
}

bool THostsLine::SetIP(const std::shared_ptr<IHostsIP>& AIP) {
    if (!AIP || AIP == FIPAddr || AIP->IsEqual(FIPAddr.get())) return false;
    // The manager is told of AIP, but the line keeps AIP itself.
    if (FOwner) FOwner->FIPManager->AddIP(AIP);
    ReleaseAddress();
    FIPAddr = AIP;
    return true;
}

void THostsLine::UpdateAdditionalInfo(std::string_view comment, std::string_view originalLine) {
    // With nothing to keep the block is dropped, so GetComment and GetOriginalLine give empty
    // views again.
    if (comment.empty() && originalLine.empty()) {
        FAdditionalInfo.reset();
        return;
    }
    if (!FAdditionalInfo) FAdditionalInfo = std::make_unique<THostsLineAdditionalInfo>();
    FAdditionalInfo->FComment = comment;
    FAdditionalInfo->FOriginalLine = originalLine;
}

void THostsLine::SetComment(std::string_view Value) {
    // A blank comment is stored as empty; the original line is passed back unchanged.
    UpdateAdditionalInfo(IsBlank(Value) ? std::string_view() : Value, GetOriginalLine());
}

void THostsLine::SetOriginalLine(std::string_view Value) {
    // Clearing an original line on a line without a block has nothing to do.
    if (Value.empty() && !FAdditionalInfo) return;
    // The comment is copied out first so the text passed in is not a view of the field it is
    // written into.
    UpdateAdditionalInfo(std::string(GetComment()), Value);
}

std::string_view THostsLine::GetComment() const {
    return FAdditionalInfo ? std::string_view(FAdditionalInfo->FComment) : std::string_view();
}

std::string_view THostsLine::GetOriginalLine() const {
    return FAdditionalInfo ? std::string_view(FAdditionalInfo->FOriginalLine) : std::string_view();
}

void THostsLine::SetEmpty() {
    // Tag, line number and the inclusion flag survive; everything the text sets is reset.
    FAdditionalInfo.reset();
    FError = false;
    FBitOptions &= ~(boIsComment | boHasLocalhost | boHasValidHostnames);
    ReleaseAddress();
    FreeHostNames();
}

// A line whose text does not read as an entry keeps all of it as its comment, so that writing
// it back loses nothing.
void THostsLine::MakeBroken(std::string_view wholeText) {
    // A line that already began with '#' just keeps its text, without error; any other becomes an
    // error and, outside fix mode, a comment, so "foo bar" is written back as "#foo bar".
    SetComment(wholeText);
    if (IsComment()) return;
    FError = true;
    if (FOwner && FOwner->GetMode() != hlmFix) SetFlag(boIsComment, true);
}

void THostsLine::ParseHostsLine(std::string_view AHostsLine) {
    SetEmpty();
    const std::string_view text = TrimControl(AHostsLine);
    if (text.empty()) return;
    // The comment set later keeps this original line, since SetComment passes it through.
    if (FOwner && FOwner->GetMode() == hlmFix) SetOriginalLine(text);

    std::string_view whole = text;
    std::string_view entry = text;
    std::string_view comment;
    if (text.front() == '#') {
        SetFlag(boIsComment, true);
        whole = text.substr(1);
        // '#' followed by whitespace or nothing is a plain comment; the text after '#' is kept,
        // and AppendTo puts the '#' back.
        if (whole.empty() || WhitespaceLengthAt(whole, 0) > 0) {
            SetComment(whole);
            return;
        }
        entry = whole;
    }
    // The first '#' ends the entry; what follows it, without the '#', becomes the comment.
    if (const std::size_t hash = entry.find('#'); hash != std::string_view::npos) {
        comment = entry.substr(hash + 1);
        entry = TrimControlRight(entry.substr(0, hash));
    }
    // For "##x", whole is "#x" and the entry before its '#' is empty, so "#x" is kept as the
    // comment and "##x" is written back.
    if (entry.empty()) {
        SetComment(whole);
        return;
    }

    TWhitespaceTokens tokens(TrimControl(entry));
    std::string_view address;
    tokens.Next(address);
    const auto parsed = ParseHostsIP(address);
    if (!parsed) {
        MakeBroken(whole);
        return;
    }
    // The names are read once; what they tell of the line counts only if none breaks it.
    bool invalidName = false;
    std::uint32_t nameOptions = 0;
    for (std::string_view host; tokens.Next(host);) {
        const std::string_view trimmed = TrimControl(host);
        // A name made only of control characters cannot be stored; the line is then kept whole.
        if (trimmed.empty()) {
            // These names never reached the special list, so they are freed without clearing it.
            DestroyHostNames(FHostNames);
            MakeBroken(whole);
            return;
        }
        THostName* name = THostName::TryCreate(trimmed, this);
        FHostNames.PushBack(name);
        if (name->GetError()) {
            invalidName = true;
        } else {
            nameOptions |= boHasValidHostnames;
            if (name->GetIsLocalhost()) nameOptions |= boHasLocalhost;
        }
    }
    // The address is set only after every name is read, so a line that turns out broken never
    // registers one with the manager.
    SetParsedIP(address, *parsed);
    FError = FError || invalidName;
    FBitOptions |= nameOptions;
    SetComment(comment);
    if (!IsComment() && FHostNames.Empty()) FError = true;
}

void THostsLine::AppendTo(std::string& out) const {
    if (IsComment()) out += '#';
    // Without a valid address only the comment is written, which is how comment and broken lines
    // come back as they were read.
    if (!HasValidIP()) {
        out += GetComment();
        return;
    }
    out += FIPAddr->ToString();
    for (const THostName* name : FHostNames) {
        out += ' ';
        out += name->GetHost();
    }
    if (const std::string_view comment = GetComment(); !comment.empty()) {
        out += " #";
        out += comment;
    }
}

std::string THostsLine::ToString() const {
    std::string out;
    AppendTo(out);
    return out;
}

void THostsLine::RecomputeFlags() {
    // With no valid address the flags stay as they were and only the error is set.
    if (!HasValidIP()) {
        FError = true;
        return;
    }
    bool anyValid = false;
    bool anyInvalid = false;
    bool localhost = false;
    for (const THostName* name : FHostNames) {
        if (name->GetError()) {
            anyInvalid = true;
        } else {
            anyValid = true;
            localhost = localhost || name->GetIsLocalhost();
        }
    }
    SetFlag(boHasValidHostnames, anyValid);
    SetFlag(boHasLocalhost, localhost);
    // An error when no name is valid or any name is invalid.
    FError = !anyValid || anyInvalid;
}

bool THostsLine::AddHostname(std::string_view AHostname) {
    const std::string_view trimmed = TrimControlRight(AHostname);
    // Blank text and a name the line already holds return false without creating a name.
    if (trimmed.empty() || FindHost(trimmed)) return false;
    THostName* name = THostName::TryCreate(TrimControl(trimmed), this);
    return name && AttachHostname(name);
}

bool THostsLine::AttachHostname(THostName* AHost) {
    // Adds no duplicate check and does not clear the special list, which gains no stale pointer by
    // an addition.
    FHostNames.PushBack(AHost);
    AHost->FOwner = this;
    RecomputeFlags();
    return true;
}

void THostsLine::DetachHostname(THostName* AHost) {
    ForgetSpecialList();
    FHostNames.Unlink(AHost);
    AHost->FOwner = nullptr;
    RecomputeFlags();
}

void THostsLine::DeleteHost(THostName* AHostname) {
    ForgetSpecialList();
    FHostNames.Unlink(AHostname);
    THostName::Destroy(AHostname);
    RecomputeFlags();
}

int THostsLine::DeleteDoomedHosts() {
    int removed = 0;
    // The special list is cleared once, and the flags recomputed, only when some name went.
    for (THostName* name : FHostNames) {
        if (!name->FDoomed) continue;
        FHostNames.Unlink(name);
        THostName::Destroy(name);
        ++removed;
    }
    if (removed > 0) {
        ForgetSpecialList();
        RecomputeFlags();
    }
    return removed;
}

int THostsLine::DeleteLocalhost() {
    int removed = 0;
    for (THostName* name : FHostNames) {
        if (!name->GetIsLocalhost()) continue;
        ForgetSpecialList();
        FHostNames.Unlink(name);
        THostName::Destroy(name);
        ++removed;
    }
    if (removed > 0) RecomputeFlags();
    return removed;
}

// The error state is left as it was until names are added again.
void THostsLine::ClearHostnames() {
    FreeHostNames();
    FBitOptions &= ~(boHasLocalhost | boHasValidHostnames);
}

THostName* THostsLine::FindHost(std::string_view AHost) const {
    // The query is lowercased; stored names are compared as they are.
    const std::string lower = AsciiLower(AHost);
    for (THostName* name : FHostNames) {
        if (name->GetHost() == lower) return name;
    }
    return nullptr;
}

THostName* THostsLine::GetHostnameByIndex(int Index) const {
    if (Index < 0) return nullptr;
    for (THostName* name : FHostNames) {
        // Counts down to zero, so Index 2 gives the third name; past the end gives null.
        if (Index-- == 0) return name;
    }
    return nullptr;
}

int THostsLine::CountHostnames() const {
    int count = 0;
    // Walks the list, so the count costs one step per name.
    for ([[maybe_unused]] const THostName* name : FHostNames) ++count;
    return count;
}

bool THostsLine::CountHostNames(int& AValidCount, int& AInvalidCount) const {
    AValidCount = 0;
    AInvalidCount = 0;
    // Each name counts once, as valid or invalid; true when the line has any name.
    for (const THostName* name : FHostNames) ++(name->GetError() ? AInvalidCount : AValidCount);
    return AValidCount + AInvalidCount > 0;
}

std::string THostsLine::HostnamesString() const {
    std::string out;
    for (const THostName* name : FHostNames) {
        if (!out.empty()) out += ' ';
        out += name->GetHost();
    }
    return out;
}

bool THostsLine::UpdateHostnames(std::string_view AHostnames) {
    if (!IsEntry()) return false;
    bool cleared = false;
    bool result = false;
    TWhitespaceTokens tokens(TrimControl(AHostnames));
    for (std::string_view token; tokens.Next(token);) {
        const std::string host = AsciiLower(token);
        if (FOwner) {
            const THostsLine* holder = FOwner->GetEntryByHost(host);
            // A name held by another entry, enabled or disabled, is skipped.
            if (holder && holder != this && holder->IsEntry()) continue;
        }
        if (!cleared) {
            // The old names go only when the first name passes, so text whose names all belong to
            // other entries leaves the line unchanged; "a b" with b held elsewhere leaves just a.
            ClearHostnames();
            cleared = true;
        }
        // True when any name went in: a repeated last name replaces nothing more.
        result = AddHostname(host) || result;
    }
    return result;
}

void THostsLine::SetLine(std::string_view AIP, std::string_view AHost, std::string_view AComment) {
    SetLine(AIP, std::vector<std::string>{std::string(AHost)}, AComment);
}

void THostsLine::SetLine(std::string_view AIP, const std::vector<std::string>& AHosts,
                         std::string_view AComment) {
    SetEmpty();
    // Text that does not parse leaves no address, yet the names and comment still go in and the
    // line counts as an error.
    SetIP(AIP);
    FillLine(AHosts, AComment);
}

void THostsLine::SetLine(const std::shared_ptr<IHostsIP>& AIP, std::string_view AHost,
                         std::string_view AComment) {
    SetLine(AIP, std::vector<std::string>{std::string(AHost)}, AComment);
}

void THostsLine::SetLine(const std::shared_ptr<IHostsIP>& AIP, const std::vector<std::string>& AHosts,
                         std::string_view AComment) {
    SetEmpty();
    SetIP(AIP);
    FillLine(AHosts, AComment);
}

void THostsLine::FillLine(const std::vector<std::string>& hosts, std::string_view comment) {
    // Blank and repeated names are skipped by AddHostname.
    for (const std::string& host : hosts) AddHostname(host);
    SetComment(comment);
    SetFlag(boIsInInclusionList, false);
}

THostsLine* THostsLine::NextLine() const {
    return IntrusiveList<THostsLine>::Next(this);
}

THostsLine* THostsLine::PreviousLine() const {
    // Next is found from the node alone, but Previous needs the owner's list, so a line without an
    // owner has none.
    return FOwner ? FOwner->FLines.Previous(this) : nullptr;
}

void THostsLine::Disable() {
    // Only entries change; comment and broken lines keep their comment flag.
    if (IsEntry()) SetFlag(boIsComment, true);
}

void THostsLine::Enable() {
    if (IsEntry()) SetFlag(boIsComment, false);
}

bool THostsLine::IsPossibleHijack() const {
    // A line in the inclusion list is never reported as a possible hijack.
    return !IsInInclusionList() && FIPAddr && FIPAddr->GetIsPossibleHijack();
}

}  // namespace lodestar
