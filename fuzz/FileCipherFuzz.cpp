// Files the program deciphers (the stored exclusion list, "update.cfg", the legacy settings) can
// be damaged or come from elsewhere. Input: a passphrase, FF, the enciphered bytes. Any bytes
// decipher under any passphrase without a fault, to as many bytes, which encipher back to the
// same bytes.

#include <string>

#include "FuzzSupport.h"
#include "lib/crypto/FileCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lodestar;
    const std::string_view input = fuzz::AsText(data, size);
    const std::size_t separator = input.find(fuzz::kPartSeparator);
    if (separator == std::string_view::npos) return 0;
    const TFileCipher cipher(input.substr(0, separator));
    const std::string_view enciphered = input.substr(separator + 1);
    const std::string plain = cipher.Decipher(enciphered);
    fuzz::Require(plain.size() == enciphered.size(), "the plain text is as long as the enciphered");
    fuzz::RequireEqual(cipher.Encipher(plain), enciphered, "the plain text enciphers back to the same bytes");
    return 0;
}
