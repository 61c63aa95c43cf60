#include "core/HostsMergeSource.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <unordered_map>

#include "core/HostName.h"
#include "core/HostsFileReader.h"
#include "core/HostsScanner.h"
#include "lib/base/FileContent.h"
#include "lib/base/HugePages.h"
#include "lib/base/MurmurHash2.h"
#include "lib/base/TextUtils.h"
#include "lib/text/TextFileAnalysis.h"
#include "lib/text/TextLineScanner.h"

namespace lodestar::merge {
namespace {

constexpr std::string_view kDomainLineAddress = "0.0.0.0";
constexpr std::string_view kLocalhost = "localhost";
// Longer words are never addresses (ParseHostsIP).
constexpr std::size_t kLongestAddress = 64;

unsigned Byte(char c) {
    return static_cast<unsigned char>(c);
}

// White space inside a line of plain ASCII (line breaks end lines before this is asked).
bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

bool IsBlankBytes(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (Byte(text[i]) > 32) return false;
    return true;
}

// Why a list file could not be read, in the words of the merge's messages.
std::string ReadFailureText(std::error_code error) {
    if (error == std::errc::no_such_file_or_directory) return "no such file";
    if (error == std::errc::permission_denied) return "permission denied";
    if (error == std::errc::invalid_argument) return "not a regular file";
    if (error == std::errc::io_error) return TextReadFailureText(TVellTextReadResult::trrReadFailed);
    return error.message();
}

struct TAddressKey {
    std::uint16_t Flags;
    std::array<std::uint8_t, 16> Bytes;
    bool operator==(const TAddressKey&) const = default;
};

struct TAddressKeyHash {
    std::size_t operator()(const TAddressKey& key) const {
        return MurmurHash2(key.Bytes.data(), key.Bytes.size(), key.Flags);
    }
};

struct TTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

class TSourceParser {
  public:
    TSourceParser(const THostsMergeInput& input, const THostsMergeOptions& options, TParsedSource& source)
        : FFilters(FiltersOf(input, options)),
          FDomainLines(options.DomainLines),
          FAsItStands(input.AsItStands),
          FSource(source) {
        FReader.SetImportMode(!FAsItStands)
            .SetImportLocalhost(false)
            .SetImportComments(FFilters.ImportComments)
            .SetImportPossibleHijacks(FFilters.ImportPossibleHijacks)
            .SetDisablePossibleHijacks(FFilters.DisableImportedHijacks);
    }

    void Line(char* text, std::size_t length) {
        if (!ParseCommon(text, length)) ParseByModel({text, length});
    }

  private:
    // A list read as it stands keeps what the default reader keeps: comments, active hijacks.
    static THostsImportFilters FiltersOf(const THostsMergeInput& input, const THostsMergeOptions& options) {
        if (input.AsItStands) return {true, true, false};
        return input.Filters.value_or(THostsImportFilters{options.ImportComments, options.ImportPossibleHijacks,
                                                          options.DisableImportedHijacks});
    }

    // Lines of plain ASCII in the usual shapes: blank, a comment, an entry with valid names, a
    // broken or domain line (as it stands, only comments and entries). False for every other
    // line, left to the model.
    bool ParseCommon(char* text, std::size_t length) {
        std::size_t begin = 0;
        while (begin < length && Byte(text[begin]) <= 32) ++begin;
        while (length > begin && Byte(text[length - 1]) <= 32) --length;
        if (begin == length) return !FAsItStands;  // blank: never imported
        char* const p = text + begin;
        const std::size_t n = length - begin;
        if (p[0] == '#') {
            if (n > 1 && !IsAsciiSpace(p[1])) return false;  // a disabled entry, or a non-ASCII start
            if (FFilters.ImportComments) AddLine({p + 1, n - 1}, kNoAddress, true, NameCount());
            return true;
        }
        const char* hash = static_cast<const char*>(std::memchr(p, '#', n));
        std::size_t entryEnd = hash ? static_cast<std::size_t>(hash - p) : n;
        std::string_view comment;
        if (hash && !IsBlankBytes(hash + 1, n - entryEnd - 1)) comment = {hash + 1, n - entryEnd - 1};
        while (entryEnd > 0 && Byte(p[entryEnd - 1]) <= 32) --entryEnd;
        FTokens.clear();
        for (std::size_t i = 0; i < entryEnd;) {
            if (p[i] == ' ' || p[i] == '\t') {
                ++i;
                continue;
            }
            const std::size_t start = i;
            for (; i < entryEnd && p[i] != ' ' && p[i] != '\t'; ++i)
                if (Byte(p[i]) < 0x21 || Byte(p[i]) > 0x7E) return false;
            FTokens.emplace_back(p + start, i - start);
        }
        std::uint32_t address = AddressOf(FTokens.front());
        std::size_t firstName = 1;
        std::string_view addressText = FTokens.front();
        if (address == kNoAddress) {
            // A domain line's word; any other line without an address is broken and never imported.
            if (FAsItStands) return false;
            if (!FDomainLines || FTokens.size() != 1 || !IsValidHostName(FTokens.front())) return true;
            addressText = kDomainLineAddress;
            address = AddressOf(addressText);
            firstName = 0;
        }
        if (firstName >= FTokens.size()) return !FAsItStands;  // an address without names: broken
        bool disabled = false;
        if ((FSource.Addresses[address].Parsed.Flags & kHostsIPCategoryMask) == ipcPossibleHijack) {
            if (!FFilters.ImportPossibleHijacks) return true;
            disabled = FFilters.DisableImportedHijacks;
        }
        for (std::size_t i = firstName; i < FTokens.size(); ++i) {
            char* name = const_cast<char*>(FTokens[i].data());
            for (std::size_t k = 0; k < FTokens[i].size(); ++k)
                if (name[k] >= 'A' && name[k] <= 'Z') name[k] = static_cast<char>(name[k] - 'A' + 'a');
            if (!IsValidHostName(FTokens[i]) || FTokens[i] == kLocalhost) return false;
        }
        const std::uint32_t first = NameCount();
        for (std::size_t i = firstName; i < FTokens.size(); ++i) AddName(FTokens[i]);
        Keep(address, addressText);
        FSource.Addresses[address].Survives = true;
        AddLine(comment, address, disabled, first);
        return true;
    }

    // One line through the model's own reader and repair, as it would be read among the others.
    void ParseByModel(std::string_view text) {
        std::string line(text);
        // A file taken as it stands keeps a lone word as the broken line it is.
        if (FDomainLines && !FAsItStands)
            if (auto domainLine = DomainLineAsHostsLine(line)) line = std::move(*domainLine);
        FScratch.ClearItems();
        FReader.SetTarget(&FScratch);
        FReader.LoadFromStrings({line});
        const THostsLine* kept = FScratch.GetFirstLine();
        if (!kept) return;
        std::uint32_t address = kNoAddress;
        if (const std::shared_ptr<IHostsIP>& ip = kept->GetIPAddr()) {
            TParsedHostsIP parsed;
            parsed.Flags = ip->GetFlags();
            std::memcpy(parsed.Bytes.data(), ip->AsRaw()->GetIPPointer(), parsed.Size());
            address = AddressOf(parsed);
            if (FSource.Addresses[address].FirstText.empty()) Keep(address, FSource.Texts.emplace_back(ip->GetIP()));
        }
        THostsScanner scanner(&FScratch, heaDelete, {hsoIgnorePossibleHijacks});
        if (scanner.Scan() > 0 && scanner.GetErrorsCount() > 0) scanner.Fix();
        kept = FScratch.GetFirstLine();
        if (!kept) return;
        if (address != kNoAddress) FSource.Addresses[address].Survives = true;
        std::string& names = FSource.Texts.emplace_back();
        for (const THostName* name : kept->HostNames()) names += name->GetHost();
        const std::uint32_t first = NameCount();
        std::size_t offset = 0;
        for (const THostName* name : kept->HostNames()) {
            AddName({names.data() + offset, name->GetHost().size()});
            offset += name->GetHost().size();
        }
        const std::string& comment = FSource.Texts.emplace_back(kept->GetComment());
        AddLine(comment, kept->HasValidIP() ? address : kNoAddress, kept->IsComment(), first);
        FSource.Lines.back().HasLocalhost = kept->HasLocalhost();
    }

    std::uint32_t NameCount() const { return static_cast<std::uint32_t>(FSource.Names.size()); }

    void AddName(std::string_view name) {
        const std::uint32_t hash = MurmurHash2(name.data(), name.size());
        FSource.Names.push_back({name.data(), static_cast<std::uint32_t>(name.size()), hash});
        FSource.DistinctNames.Add(hash);
    }

    void AddLine(std::string_view comment, std::uint32_t address, bool isComment, std::uint32_t firstName) {
        FSource.Lines.push_back({comment.data(), static_cast<std::uint32_t>(comment.size()), firstName,
                                 NameCount() - firstName, address, isComment,
                                 false});
    }

    // A kept line names the address: the first one gives the address its text, which must last.
    void Keep(std::uint32_t address, std::string_view text) {
        TAddress& record = FSource.Addresses[address];
        if (record.FirstText.empty()) record.FirstText = text;
    }

    // The list's address for an address text; kNoAddress when the text is none. Each distinct
    // text is read once.
    std::uint32_t AddressOf(std::string_view text) {
        if (text == FLastText) return FLastAddress;
        if (text.size() > kLongestAddress) return kNoAddress;  // and a word of a huge line is not kept
        auto found = FByText.find(text);
        if (found == FByText.end()) {
            const auto parsed = ParseHostsIP(text);
            found = FByText.emplace(std::string(text), parsed ? AddressOf(*parsed) : kNoAddress).first;
        }
        FLastText = found->first;
        FLastAddress = found->second;
        return FLastAddress;
    }

    std::uint32_t AddressOf(const TParsedHostsIP& parsed) {
        TAddressKey key{parsed.Flags, {}};
        std::memcpy(key.Bytes.data(), parsed.Bytes.data(), parsed.Size());
        const auto [found, added] = FByNumber.try_emplace(key, static_cast<std::uint32_t>(FSource.Addresses.size()));
        if (added) FSource.Addresses.push_back({parsed, {}, false});
        return found->second;
    }

    const THostsImportFilters FFilters;
    const bool FDomainLines;
    const bool FAsItStands;
    TParsedSource& FSource;
    std::vector<std::string_view> FTokens;
    std::unordered_map<std::string, std::uint32_t, TTextHash, std::equal_to<>> FByText;
    std::unordered_map<TAddressKey, std::uint32_t, TAddressKeyHash> FByNumber;
    std::string_view FLastText;
    std::uint32_t FLastAddress = kNoAddress;
    THostsItemList FScratch{hlmImport};
    THostsFileImportReader FReader{&FScratch};
};

constexpr const char* kLineTooLong = "a line too long for a hosts list";

// Text in UTF-8 (marked or well formed) is parsed where it lies, a part [begin, end) at a time.
void ParseUtf8(char* bytes, std::size_t begin, std::size_t end, std::size_t maxLine, TSourceParser& parser,
               TParsedSource& source) {
    TBufferedByteReader reader(std::string_view(bytes, end));
    const TLineScan scan = ScanLines(reader, begin, TTextEncoding::teUTF8, kHostsTextReaderOptions,
                                     [&](const TLineInfo& line) {
                                         if (maxLine > 0 && line.Length > maxLine) {
                                             source.Failure = kLineTooLong;
                                             return false;
                                         }
                                         parser.Line(bytes + line.Offset, line.Length);
                                         return true;
                                     });
    if (scan.StoppedAtZero) source.Failure = TextReadFailureText(TVellTextReadResult::trrStoppedAtZeroCharacter);
}

// Any other encoding is decoded line by line by the text reader first.
void ParseDecoded(const char* bytes, std::size_t size, std::size_t maxLine, TSourceParser& parser,
                  TParsedSource& source) {
    std::istringstream stream(std::string(bytes, size));
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::string& decoded = source.Texts.emplace_back();
    const TVellTextReadResult result =
        TVellTextStreamReader().ReadStream(stream, [&](const std::string& line, bool& continueReading) {
            continueReading = maxLine == 0 || line.size() <= maxLine;
            if (!continueReading) source.Failure = kLineTooLong;
            lines.emplace_back(decoded.size(), line.size());
            decoded += line;
        }, kHostsTextReaderOptions);
    if (!source.Failure.empty()) return;
    if (result != TVellTextReadResult::trrCompleted) {
        source.Failure = TextReadFailureText(result);
        return;
    }
    for (const auto& [offset, length] : lines) parser.Line(decoded.data() + offset, length);
}

// Where the text starts when it is UTF-8: after its mark, or at once when it is well formed.
std::optional<std::size_t> Utf8Begin(const THugeVector<char>& buffer) {
    const std::string_view bytes(buffer.data(), buffer.size());
    for (const TByteOrderMark& mark : kByteOrderMarks) {
        if (!bytes.starts_with(mark.Bytes)) continue;
        if (mark.Encoding == TTextEncoding::teUTF8) return mark.Bytes.size();
        return std::nullopt;
    }
    TBufferedByteReader reader(bytes);
    if (IsWellFormedUtf8(reader)) return 0;
    return std::nullopt;
}

// Moves line `from` to just before (or after) line `to`, as the import reader places a line.
void MoveLine(THugeVector<TLine>& lines, std::size_t from, std::size_t to, bool after) {
    const auto at = lines.begin() + static_cast<std::ptrdiff_t>(to + (after ? 1 : 0));
    const auto line = lines.begin() + static_cast<std::ptrdiff_t>(from);
    std::rotate(at, line, line + 1);
}

// The import reader's placement over a list read as it stands: the first localhost entry of each
// family goes before the first entry (IPv6 after the IPv4 one, where that came first).
void PlaceLocalhostEntries(TParsedSource& source) {
    THugeVector<TLine>& lines = source.Lines;
    std::size_t first = SIZE_MAX;
    bool ipv4 = false, ipv6 = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TLine& line = lines[i];
        if (!line.IsActiveEntry()) continue;
        const bool isIPv6 = source.Addresses[line.Address].Parsed.IsIPv6();
        if (first == SIZE_MAX) {
            first = i;
            if (line.HasLocalhost) (isIPv6 ? ipv6 : ipv4) = true;
            continue;
        }
        if (!line.HasLocalhost) continue;
        if (!isIPv6 && !ipv4) {
            MoveLine(lines, i, first, false);
            ipv4 = true;  // and it is the first entry now, where `first` points
        } else if (isIPv6 && !ipv6) {
            ipv6 = true;
            if (ipv4) {
                MoveLine(lines, i, first, true);
            } else {
                MoveLine(lines, i, first, false);
            }
        }
    }
}

}  // namespace

void ReadSource(const THostsMergeInput& AInput, TParsedSource& ASource) {
    if (AInput.Path.empty()) {
        ASource.Buffer.assign(AInput.Bytes.begin(), AInput.Bytes.end());
    } else {
        // Read, never mapped: a file truncated under a map is a SIGBUS. Huge pages back the
        // buffer, since touching a million fresh small pages costs more than reading.
        std::error_code error;
        auto bytes = ReadLargeFileContent(AInput.Path, error);
        if (!bytes) {
            ASource.Failure = ReadFailureText(error);
            return;
        }
        ASource.Buffer = std::move(*bytes);
    }
    ASource.Utf8Begin = Utf8Begin(ASource.Buffer);
}

bool CanCut(const THostsMergeInput& AInput, const TParsedSource& ASource) {
    constexpr std::size_t kLeastCutSize = 1 << 20;
    return ASource.Utf8Begin && !AInput.AsItStands && ASource.Buffer.size() - *ASource.Utf8Begin >= kLeastCutSize;
}

std::vector<TPart> Parts(const TParsedSource& ASource, bool ACut) {
    const std::size_t size = ASource.Buffer.size();
    if (!ASource.Utf8Begin) return {{0, size}};
    const std::size_t begin = *ASource.Utf8Begin;
    if (!ACut) return {{begin, size}};
    const char* middle = ASource.Buffer.data() + begin + (size - begin) / 2;
    const void* lineBreak = std::memchr(middle, '\n', static_cast<std::size_t>(ASource.Buffer.data() + size - middle));
    if (!lineBreak) return {{begin, size}};
    const auto cut = static_cast<std::size_t>(static_cast<const char*>(lineBreak) + 1 - ASource.Buffer.data());
    return {{begin, cut}, {cut, size}};
}

void ParsePart(const THostsMergeInput& AInput, const THostsMergeOptions& AOptions, char* ABytes, TPart APart,
               bool AUtf8, TParsedSource& ASource) {
    ASource.AsItStands = AInput.AsItStands;
    // Lines of blocklists hold some 27 bytes: room that is never touched costs nothing.
    const std::size_t size = APart.End - APart.Begin;
    ASource.Lines.reserve(size / 16);
    ASource.Names.reserve(size / 16);
    TSourceParser parser(AInput, AOptions, ASource);
    if (AUtf8) {
        ParseUtf8(ABytes, APart.Begin, APart.End, AInput.MaxLineLength, parser, ASource);
    } else {
        ParseDecoded(ABytes, APart.End, AInput.MaxLineLength, parser, ASource);
    }
    if (AInput.AsItStands && ASource.Failure.empty()) PlaceLocalhostEntries(ASource);
}

}  // namespace lodestar::merge
