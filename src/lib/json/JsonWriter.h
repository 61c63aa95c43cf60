#pragma once
// Formats a JSON value as the documents' text: members in name order, one per line, indented
// by a chosen run of spaces and tabs, CR LF line ends, arrays on one line unless asked otherwise.

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/EnumSet.h"
#include "lib/json/JsonValue.h"

namespace lodestar {

enum class TVellJsonWriterOption {
    jwoArraySingleLine,  // arrays written "[ 1, 2 ]" instead of one element per line
};
using TVellJsonWriterOptions = TEnumSet<TVellJsonWriterOption>;

class TVellJsonWriter {
  public:
    void Clear() { FList.clear(); }
    std::string GetIndent(int level) const;

    // Replaces the lines with the text of `root` (none for a missing root). Undefined members
    // are left out, undefined elements and numbers that are not finite are written "null".
    void LoadJSON(const IVellJsonValuePtr& root);
    const std::vector<std::string>& Lines() const { return FList; }

    // Every line followed by CR LF; false when there are no lines. UTF-8 with a byte order mark
    // when `saveAsUtf8`, else without one (UTF-8 is the system's code page here). A file is
    // replaced atomically; false also when it cannot be written.
    bool SaveToFile(const std::filesystem::path& file, bool saveAsUtf8) const;
    bool SaveToStream(std::ostream& stream, bool saveAsUtf8) const;
    bool SaveToString(std::string& text) const;

    const std::string& GetIndentSpace() const { return FIndentSpace; }
    // Taken only when non-empty and made of spaces and tabs; otherwise the old value stays.
    void SetIndentSpace(std::string_view indentSpace);
    TVellJsonWriterOptions GetOptions() const { return FOptions; }
    void SetOptions(TVellJsonWriterOptions options) { FOptions = options; }

  private:
    std::string Text(bool saveAsUtf8) const;

    std::vector<std::string> FList;
    std::string FIndentSpace = "\t";
    TVellJsonWriterOptions FOptions{TVellJsonWriterOption::jwoArraySingleLine};
};

}  // namespace lodestar
