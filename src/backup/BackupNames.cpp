/*
 * Converts between Unix-millisecond times and the local-time text used in backup file names.
 * LocalFields is the shared step that splits a time into local calendar fields. BackupBaseName and
 * FormatLocalTime print those fields in two layouts, and ParseBackupName reads the name layout
 * back through mktime.
 */
#include "backup/BackupNames.h"

#include <cstdio>
#include <ctime>

#include "lib/base/TextUtils.h"
#include "lib/time/VellCalendar.h"

namespace lodestar {

namespace {

std::tm LocalFields(std::int64_t AUnixMilliseconds) {
    // Floor division, so that a time before 1970 keeps its second.
    const std::time_t seconds = static_cast<std::time_t>(
        AUnixMilliseconds >= 0 ? AUnixMilliseconds / 1000 : (AUnixMilliseconds - 999) / 1000);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

// The decimal number of the digits at APos, or -1 when one is no digit.
int Digits(std::string_view AText, std::size_t APos, std::size_t ACount) {
    int value = 0;
    for (std::size_t i = APos; i < APos + ACount; ++i) {
        // Bounds are not checked here; the caller must keep APos + ACount within AText.
        if (AText[i] < '0' || AText[i] > '9') return -1;
        value = value * 10 + (AText[i] - '0');
    }
    return value;
}

}  // namespace

std::string BackupBaseName(std::int64_t AUnixMilliseconds) {
    const std::tm t = LocalFields(AUnixMilliseconds);
    char name[64];
    std::snprintf(name, sizeof name, "hosts_%02d-%02d-%04d_%02d-%02d-%02d", t.tm_mday, t.tm_mon + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

std::string FormatLocalTime(std::int64_t AUnixMilliseconds) {
    const std::tm t = LocalFields(AUnixMilliseconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::optional<TBackupName> ParseBackupName(std::string_view AFileName) {
    // "hosts_DD-MM-YYYY_hh-mm-ss." is 26 characters.
    constexpr std::string_view kShape = "hosts_00-00-0000_00-00-00.";
    if (AFileName.size() < kShape.size()) return std::nullopt;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        // Positions that hold '0' in kShape are skipped here and checked as digits below; every
        // other character must match exactly.
        if (kShape[i] != '0' && AFileName[i] != kShape[i]) return std::nullopt;
    }
    // The offsets follow kShape: day at 6, month at 9, year at 12 to 15, hour at 17, minute at 20
    // and second at 23.
    const int day = Digits(AFileName, 6, 2), month = Digits(AFileName, 9, 2), year = Digits(AFileName, 12, 4);
    const int hour = Digits(AFileName, 17, 2), minute = Digits(AFileName, 20, 2), second = Digits(AFileName, 23, 2);
    if (day < 0 || month < 0 || year < 1 || hour < 0 || minute < 0 || second < 0 || hour > 23 || minute > 59 ||
        second > 59 || !IsValidDate(year, month, day)) {
        return std::nullopt;
    }
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // tm_isdst = -1 lets mktime decide whether daylight saving applies at that local time.
    fields.tm_isdst = -1;
    TBackupName name;
    name.Date = static_cast<std::int64_t>(std::mktime(&fields)) * 1000;
    // Both extensions are seven characters, so one suffix of that length serves both comparisons.
    // Any other extension, ".hbz" included, leaves Type as bakUnsupported.
    const std::string extension = AsciiLower(AFileName.substr(AFileName.size() - kTextBackupExtension.size()));
    if (extension == kTextBackupExtension) name.Type = bakTextFile;
    if (extension == kEncipheredBackupExtension) name.Type = bakEncrypted;
    return name;
}

}  // namespace lodestar
