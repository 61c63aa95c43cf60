#pragma once
// The INI file of the user settings ("lz.ini"), read and written the way the Windows profile
// functions treat it: sections and keys found ignoring case, the first of equal names wins,
// values trimmed and one pair of surrounding quotes removed. Everything the program does not
// know (other sections and keys, comments, blank lines) is written back as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace lodestar {

class TIniDocument {
  public:
    // A missing file gives an empty document and true; a file that cannot be read gives an
    // empty document and false.
    bool LoadFromFile(const std::filesystem::path& file, std::error_code& error);
    void LoadFromText(std::string_view text);

    // The text of the document: the lines as read, with the changes made since. Line ends follow
    // the ones read (LF for a new document); a UTF-8 byte order mark read is kept.
    std::string SaveToText() const;
    // Written through a temporary file in the same folder (see AtomicFile.h).
    bool SaveToFile(const std::filesystem::path& file, std::error_code& error) const;

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // The value, or nothing when the key is missing.
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // A decimal integer (optional sign, nothing else); `fallback` when missing or not one.
    int ReadInteger(std::string_view section, std::string_view key, int fallback) const;
    // Stored as an integer: 0 is false, any other integer true; `fallback` when not an integer.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    // Replaces the first line of the key, or adds it after the section's last key (adding the
    // section at the end when it is missing). A value that would not read back the same (white
    // space or quotes at its ends) is written in quotes. False, changing nothing, for names or
    // values that would break the file: line breaks, a key that is blank, holds "=" or starts
    // like a comment or section, a section name that holds "]" or has blanks at its ends.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

    // Removes every line of the key in the section.
    void DeleteKey(std::string_view section, std::string_view key);

  private:
    struct TLine {
        std::string Text;  // as read or written, without the line end
        std::string Key;   // trimmed; empty for headers, comments and other lines
        bool IsPair = false;
    };
    struct TSection {
        std::string Name;  // empty for the lines before the first header
        bool HasHeader = false;
        std::vector<TLine> Lines;  // the header line first, when there is one
    };

    const TSection* FindSection(std::string_view name) const;
    TSection* FindSection(std::string_view name);

    std::vector<TSection> FSections = std::vector<TSection>(1);
    std::string FLineEnd = "\n";
    bool FByteOrderMark = false;
};

}  // namespace lodestar
