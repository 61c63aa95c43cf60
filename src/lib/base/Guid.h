#pragma once
// A 128-bit identifier as the program shows and stores it: "{9C7C5670-36CF-11E1-B86C-0800200C9A66}".
// Update sources are known by one, and cache files are named after a fresh one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodestar {

class TGuid {
  public:
    TGuid() = default;  // the null identifier

    // A random (version 4) identifier.
    static TGuid Create();
    // Reads the 36-character form, with or without braces, in either letter case; nothing for
    // any other text.
    static std::optional<TGuid> Parse(std::string_view text);

    bool IsNull() const;
    // Upper case, in braces (38 characters).
    std::string ToString() const;
    // Upper case, without braces (36 characters): the form inside cache file names.
    std::string ToBareString() const;

    friend bool operator==(const TGuid&, const TGuid&) = default;

  private:
    std::array<std::uint8_t, 16> FBytes{};
};

}  // namespace lodestar
