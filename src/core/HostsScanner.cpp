#include "core/HostsScanner.h"

#include "core/HostsItemList.h"
#include "lib/text/Punycode.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

// A name worth keeping on a repaired line: a valid one, or an international one whose ASCII
// form is a valid name (a label with other faults stays invalid after conversion).
bool KeptName(const THostName& name, std::string& kept) {
    if (!name.GetError()) {
        kept = name.GetHost();
        return true;
    }
    if (!name.GetMayContainIDNChar()) return false;
    kept = HostNameToASCII(name.GetHost());
    return IsValidHostName(kept);
}

// Makes any line a comment line that is written as "#" and its text; the text as read stays.
void CommentOut(THostsLine& line) {
    const std::string original(line.GetOriginalLine());
    std::string text = "#";
    line.AppendTo(text);
    line.ParseHostsLine(text);
    line.SetOriginalLine(original);
}

}  // namespace

THostsScanner::THostsScanner(THostsItemList* AHosts, THostsErrorAction ADefaultAction,
                             THostsScannerOptions AOptions)
    : FDefaultAction(ADefaultAction), FOptions(AOptions), FHosts(AHosts) {}

void THostsScanner::Clear() {
    FReports.clear();
    FErrorsCount = 0;
    FHijacksCount = 0;
}

int THostsScanner::Scan() {
    Clear();
    if (!FHosts) return 0;
    const bool reportHijacks = !FOptions.Contains(hsoIgnorePossibleHijacks);
    for (THostsLine* line : *FHosts) {
        if (line->IsComment()) continue;
        if (!line->HasErrors()) {
            if (!reportHijacks || !line->IsPossibleHijack()) continue;
            auto report = std::make_shared<THostsErrorReport>(line);
            report->SetFix(heaComment);
            FReports.push_back(std::move(report));
            ++FHijacksCount;
            continue;
        }
        ++FErrorsCount;
        if (line->IsPossibleHijack()) ++FHijacksCount;
        auto report = std::make_shared<THostsErrorReport>(line);
        ProposeRepair(*line, *report);
        FReports.push_back(std::move(report));
    }
    return static_cast<int>(FReports.size());
}

void THostsScanner::ProposeRepair(const THostsLine& line, IHostsErrorReport& report) const {
    if (!line.HasValidIP() || HasNameOfUnknownCharacters(line)) {
        report.SetFix(FDefaultAction);
        return;
    }
    // The address, then each kept name after one more space, as the report window shows it.
    std::string changeTo = line.GetIPAddr()->ToString() + ' ';
    bool anyKept = false;
    std::string kept;
    for (const THostName* name : line.HostNames()) {
        if (!KeptName(*name, kept)) continue;
        changeTo += ' ';
        changeTo += kept;
        anyKept = true;
    }
    if (!anyKept) {
        report.SetFix(heaDelete);
        return;
    }
    // The repair mends the names; the line's note stays with it.
    if (const std::string_view comment = line.GetComment(); !comment.empty()) {
        changeTo += " #";
        changeTo += comment;
    }
    report.SetFix(heaChange);
    report.SetNewLine(changeTo);
}

// A file that is not UTF-8 is kept byte for byte, each byte read as one character: a name of
// other characters there (UTF-8 amid one stray byte, or another code page) reads as something
// else, and its ASCII form would name another domain.
bool THostsScanner::HasNameOfUnknownCharacters(const THostsLine& line) const {
    if (FHosts->GetEncoding() != TFileEncoding::feLatin1) return false;
    for (const THostName* name : line.HostNames())
        if (name->GetError() && name->GetMayContainIDNChar()) return true;
    return false;
}

bool THostsScanner::Fix() {
    if (!FHosts || FReports.empty()) return false;
    bool changed = false;
    for (const auto& report : FReports) {
        THostsLine* line = report->GetItem();
        if (!line) continue;
        THostsErrorAction action = report->GetFix();
        if (action == heaChange && IsBlank(report->GetNewLine())) action = heaDelete;
        switch (action) {
            case heaIgnore:
                break;
            case heaComment:
                if (line->IsComment()) break;
                CommentOut(*line);
                changed = true;
                break;
            case heaDelete:
                FHosts->DeleteItem(line);
                report->SetItem(nullptr);
                changed = true;
                break;
            case heaChange:
                line->ParseHostsLine(report->GetNewLine());
                changed = true;
                break;
        }
    }
    std::erase_if(FReports, [](const auto& report) { return !report->GetItem(); });
    // A reparsed line has new names: a special list made before would point at freed ones.
    if (changed) FHosts->ClearSpecialList();
    return changed;
}

}  // namespace lodestar
