#pragma once
// The name=value text of the global settings files: one pair a line, split at the first "=",
// names found ignoring case, the first line of a name wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodestar {

class TKeyValueText {
  public:
    // Lines end at CR LF, LF or CR.
    explicit TKeyValueText(std::string_view AText);

    std::optional<std::string> Value(std::string_view AName) const;
    bool HasLine(std::string_view ALine) const;
    const std::vector<std::string>& Lines() const { return FLines; }

  private:
    std::vector<std::string> FLines;
};

// "true" or "false" in any letter case, or a decimal integer (non-zero is true); nothing else.
std::optional<bool> ReadStrictBool(std::string_view AText);
// A decimal integer with an optional sign and nothing around it.
std::optional<int> ReadInteger(std::string_view AText);

}  // namespace lodestar
