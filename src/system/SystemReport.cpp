#include "system/SystemReport.h"

#include <cstdio>
#include <string_view>

#include "lib/base/TextUtils.h"

namespace lodestar {

const char* SystemReportCategoryWord(TSystemReportCategory ACategory) {
    switch (ACategory) {
        case srcSystem: return "system";
        case srcProgram: return "program";
        case srcNetwork: return "network";
        case srcHosts: return "hosts";
        case srcTcpIp: return "tcpip";
        case srcWebBrowsers: return "browsers";
        case srcAny: break;
    }
    return "";
}

const char* SystemReportCategoryCaption(TSystemReportCategory ACategory) {
    switch (ACategory) {
        case srcSystem: return "System";
        case srcProgram: return "Program";
        case srcNetwork: return "Network";
        case srcHosts: return "Hosts File";
        case srcTcpIp: return "Name Service Switch";
        case srcWebBrowsers: return "Web Browsers";
        case srcAny: break;
    }
    return "";
}

TSystemReportItem::TSystemReportItem(TSystemReportCategory ACategory, std::uint32_t AID, std::string AName,
                                     std::string AValue, bool AIncludeInYamlReport, std::string AYamlName,
                                     std::string AYamlValue)
    : FCategory(ACategory),
      FID(AID),
      FName(std::move(AName)),
      FValue(std::move(AValue)),
      FIncludeYamlReport(AIncludeInYamlReport),
      FYamlName(std::move(AYamlName)),
      FYamlValue(std::move(AYamlValue)) {}

std::string TSystemReportItem::GetYamlName() const {
    if (!FIncludeYamlReport) return {};
    return FYamlName.empty() ? FName : FYamlName;
}

std::string TSystemReportItem::GetYamlValue() const {
    if (!FIncludeYamlReport) return {};
    return FYamlValue.empty() ? FValue : FYamlValue;
}

namespace {

// Whether the text reads back as the same plain scalar in a block mapping's value or key.
bool IsSafePlain(std::string_view text) {
    if (text.empty()) return true;  // "key: " reads as empty (null); the display shows "-"
    if (text.front() == ' ' || text.back() == ' ') return false;
    // Indicators that start something else than a plain scalar.
    if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(text.front()) != std::string_view::npos) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == ':' && (i + 1 == text.size() || text[i + 1] == ' ')) return false;
        if (c == '#' && text[i - 1] == ' ') return false;
    }
    return HasUtf8Shape(text);
}

}  // namespace

std::string YamlScalar(const std::string& AText) {
    if (IsSafePlain(AText)) return AText;
    std::string quoted = "\"";
    for (unsigned char c : AText) {
        switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escape[5];
                    std::snprintf(escape, sizeof(escape), "\\x%02X", c);
                    quoted += escape;
                } else {
                    quoted += static_cast<char>(c);
                }
        }
    }
    return quoted + "\"";
}

bool TSystemReportYamlExporter::ExportReport(std::string& AReport) {
    if (!FReport || FReport->Count() == 0) return false;
    constexpr std::string_view kLineEnd = "\r\n";
    std::string text = "%YAML 1.1 # Lodestar Report v1.0";
    text += kLineEnd;
    text += "---";
    text += kLineEnd;
    bool anyWritten = false;
    TSystemReportCategory last = srcAny;
    bool firstOfCategory = false;
    for (const ISystemReportItemPtr& item : FReport->Items()) {
        const std::string name(TrimControlRight(item->GetYamlName()));
        if (!item->GetIncludeInYamlReport() || name.empty()) continue;
        if (!anyWritten || item->GetCategory() != last) {
            text += SystemReportCategoryWord(item->GetCategory());
            text += ":";
            text += kLineEnd;
            last = item->GetCategory();
            firstOfCategory = true;
            anyWritten = true;
        }
        text += firstOfCategory ? "    - " : "      ";
        firstOfCategory = false;
        text += YamlScalar(name);
        text += ": ";
        text += YamlScalar(item->GetYamlValue());
        text += kLineEnd;
    }
    text += "...";
    AReport = std::move(text);
    return true;
}

}  // namespace lodestar
