#include "ui/ByteSize.h"

#include <QLocale>

namespace lodestar {

std::string FormatByteSize(std::int64_t ABytes, const QLocale& ALocale) {
    if (ABytes <= 0) return "0 bytes";
    if (ABytes == 1) return "1 byte";
    if (ABytes < 1024) return std::to_string(ABytes) + " bytes";
    static constexpr const char* kUnits[] = {" bytes", " KB", " MB", " GB", " TB", " PB"};
    double value = static_cast<double>(ABytes);
    int divisions = 0;
    while (value > 1024 && divisions < 5) {
        value /= 1024;
        ++divisions;
    }
    QString text = ALocale.toString(value, 'f', 2);
    // "#,##0.##": the decimals only as far as they are not zero.
    const QString point = ALocale.decimalPoint();
    if (text.contains(point)) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text.toStdString() + kUnits[divisions];
}

std::string FormatByteSize(std::int64_t ABytes) {
    return FormatByteSize(ABytes, QLocale());
}

std::string FormatCount(std::int64_t ACount, const QLocale& ALocale) {
    return ALocale.toString(static_cast<qlonglong>(ACount)).toStdString();
}

std::string FormatCount(std::int64_t ACount) {
    return FormatCount(ACount, QLocale());
}

}  // namespace lodestar
