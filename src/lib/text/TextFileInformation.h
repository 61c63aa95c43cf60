#pragma once
// What a text file's bytes say about its encoding: the encodings it may be in and whether it
// starts with a byte order mark.

#include <memory>

#include "lib/base/EnumSet.h"

namespace lodestar {

enum class TTextEncoding { teUnknown, teANSI, teUTF8, teUTF16LE, teUTF16BE, teUTF32LE, teUTF32BE };
using TTextEncodings = TEnumSet<TTextEncoding>;

// Every encoding a text can be in, teUnknown excluded.
inline constexpr TTextEncodings kAllTextEncodings{TTextEncoding::teANSI,    TTextEncoding::teUTF8,
                                                  TTextEncoding::teUTF16LE, TTextEncoding::teUTF16BE,
                                                  TTextEncoding::teUTF32LE, TTextEncoding::teUTF32BE};

// The bytes of one code unit: 1 for single-byte text and UTF-8, 2 for UTF-16, 4 for UTF-32.
unsigned CodeUnitSize(TTextEncoding encoding);
bool IsBigEndianEncoding(TTextEncoding encoding);

class IVellTextFileInformation {
  public:
    virtual ~IVellTextFileInformation() = default;
    virtual bool GetContainsBOM() const = 0;
    // The first present of UTF-8, UTF-16LE, UTF-16BE, UTF-32LE, UTF-32BE; else ANSI if present;
    // else teUnknown.
    virtual TTextEncoding GetPreferredTextEncoding() const = 0;
    virtual TTextEncodings GetTextEncodings() const = 0;
};

class TVellTextFileInformation : public IVellTextFileInformation {
  public:
    TVellTextFileInformation(TTextEncodings encodings, bool containsBOM)
        : FEncodings(encodings), FContainsBOM(containsBOM) {}

    bool GetContainsBOM() const override { return FContainsBOM; }
    TTextEncoding GetPreferredTextEncoding() const override;
    TTextEncodings GetTextEncodings() const override { return FEncodings; }

  private:
    TTextEncodings FEncodings;
    bool FContainsBOM;
};

}  // namespace lodestar
