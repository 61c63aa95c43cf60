/*
 * Formats byte and host name counts with the punctuation of a Qt locale, which is the user's
 * default locale when none is given.
 */
#include "ui/ByteSize.h"

#include <QLocale>

#include "lib/base/ByteSize.h"

namespace lodestar {

std::string LocalByteSize(std::int64_t ABytes, const QLocale& ALocale) {
    const TNumberPunctuation punctuation{ALocale.decimalPoint().toStdString(), ALocale.groupSeparator().toStdString()};
    // The byte formatter takes only the locale's decimal point and group separator, and it needs
    // an unsigned count, so negatives are clamped to 0.
    return FormatByteSize(ABytes < 0 ? 0 : static_cast<std::uint64_t>(ABytes), TByteSizeStyle::bssGrouped, punctuation);
}

std::string LocalByteSize(std::int64_t ABytes) {
    return LocalByteSize(ABytes, QLocale());
}

std::string FormatCount(std::int64_t ACount, const QLocale& ALocale) {
    // Qt groups the digits by the locale's rules, so 1234567 in an English locale gives
    // "1,234,567".
    return ALocale.toString(static_cast<qlonglong>(ACount)).toStdString();
}

std::string FormatCount(std::int64_t ACount) {
    return FormatCount(ACount, QLocale());
}

}  // namespace lodestar
