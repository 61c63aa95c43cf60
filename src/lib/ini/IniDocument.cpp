/*
 * Keeps an INI file as sections of its original lines, so that loading and saving writes back
 * every untouched line as it was, along with a leading byte order mark and the line end style of
 * the first line. LoadFromText splits the text into a headerless leading section and one section
 * per bracketed header, marking key=value lines with their trimmed key. Reads look up the first
 * matching header and then the first matching pair, ignoring ASCII case; writes replace such a
 * line or insert a new one, creating the section at the end when needed.
 */
#include "lib/ini/IniDocument.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "lib/base/AtomicFile.h"
#include "lib/base/TextUtils.h"

namespace lodestar {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
    return text;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

bool IsQuoted(std::string_view text) {
    // Both ends must carry the same quote: "a" and 'a' count, a mixed pair or a lone quote does
    // not.
    return text.size() >= 2 && IsQuote(text.front()) && text.back() == text.front();
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The value part of a "key=value" line as the program sees it.
std::string_view ValueOf(std::string_view line) {
    // Example: the line  name = "  x "  gives the value with its inner blanks, since the quotes
    // are stripped only after the outer blanks are trimmed.
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    if (IsQuoted(value)) value = value.substr(1, value.size() - 2);
    return value;
}

bool IsValidKey(std::string_view key) {
    const std::string_view trimmed = Trim(key);
    // Keys are read trimmed and cut at the first '=', and lines starting with '[', ';' or '#' read
    // as headers or comments, so a key breaking any of these rules could not be found again.
    return !trimmed.empty() && trimmed.size() == key.size() && key.find('=') == std::string_view::npos &&
           !HasLineBreak(key) && key.front() != '[' && key.front() != ';' && key.front() != '#';
}

// Appends the pieces one by one (g++ 12 warns falsely about chains of string additions).
std::string Concat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

// Names are read trimmed, so one with blanks at its ends would not be found again.
bool IsValidSectionName(std::string_view name) {
    return !name.empty() && Trim(name).size() == name.size() && name.find(']') == std::string_view::npos &&
           !HasLineBreak(name);
}

}  // namespace

bool TIniDocument::LoadFromFile(const std::filesystem::path& file, std::error_code& error) {
    error.clear();
    LoadFromText({});
    // The document is emptied first, so every failure leaves it empty; a missing file is no error
    // and loads as an empty document.
    if (!std::filesystem::exists(file, error)) return !error;
    if (std::filesystem::is_directory(file, error)) error = std::make_error_code(std::errc::is_a_directory);
    if (error) return false;
    std::ifstream stream(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    // A file that exists but cannot be opened leaves the stream failed without end of file, and is
    // reported as an I/O error.
    if (!stream.good() && !stream.eof()) {
        error = std::make_error_code(std::errc::io_error);
        return false;
    }
    LoadFromText(text);
    return true;
}

void TIniDocument::LoadFromText(std::string_view text) {
    FSections.assign(1, TSection{});
    FByteOrderMark = text.starts_with(kByteOrderMark);
    if (FByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    const std::size_t firstBreak = text.find('\n');
    // The style of the first line break serves the whole document; text without a break gets a
    // plain LF.
    FLineEnd = firstBreak != std::string_view::npos && firstBreak > 0 && text[firstBreak - 1] == '\r' ? "\r\n"
                                                                                                      : "\n";

    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is still read, and a final newline adds no empty line, so
        // "a\nb" and "a\nb\n" both give two lines and both save as "a\nb\n".
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Every CR at the end belongs to the line end ("\r\r\n" from a converted file): kept in
        // the line, it would be written before the line end chosen for the whole document and
        // read back differently.
        while (line.ends_with('\r')) line.remove_suffix(1);

        const std::string_view trimmed = Trim(line);
        if (trimmed.starts_with('[')) {
            // Any trimmed line starting with '[' opens a section and stays as its first line. The
            // name ends at the first ']'; without one, find gives npos and the length clamps, so
            // "[Main" is named Main.
            const std::string_view name = trimmed.substr(1, trimmed.find(']') - 1);
            FSections.push_back({std::string(Trim(name)), true, {{std::string(line), {}, false}}});
            continue;
        }
        TLine entry{std::string(line), {}, false};
        const std::size_t equals = trimmed.find('=');
        // Comment lines never become pairs, nor does a line with nothing before its '=', such as
        // "=x".
        if (equals != std::string_view::npos && !trimmed.starts_with(';') && !trimmed.starts_with('#')) {
            entry.Key = Trim(trimmed.substr(0, equals));
            entry.IsPair = !entry.Key.empty();
        }
        FSections.back().Lines.push_back(std::move(entry));
    }
}

std::string TIniDocument::SaveToText() const {
    std::string text = FByteOrderMark ? std::string(kByteOrderMark) : std::string();
    for (const TSection& section : FSections) {
        for (const TLine& line : section.Lines) {
            text += line.Text;
            text += FLineEnd;
        }
    }
    return text;
}

bool TIniDocument::SaveToFile(const std::filesystem::path& file, std::error_code& error) const {
    return WriteFileAtomically(file, SaveToText(), error);
}

const TIniDocument::TSection* TIniDocument::FindSection(std::string_view name) const {
    const auto found = std::find_if(FSections.begin(), FSections.end(), [&](const TSection& section) {
        // Only sections with a header match, so the leading headerless part is never found, not
        // even by an empty name; of repeated headers the first wins.
        return section.HasHeader && EqualsIgnoringAsciiCase(section.Name, name);
    });
    return found == FSections.end() ? nullptr : &*found;
}

TIniDocument::TSection* TIniDocument::FindSection(std::string_view name) {
    return const_cast<TSection*>(std::as_const(*this).FindSection(name));
}

bool TIniDocument::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

bool TIniDocument::ValueExists(std::string_view section, std::string_view key) const {
    return ReadValue(section, key).has_value();
}

std::optional<std::string> TIniDocument::ReadValue(std::string_view section, std::string_view key) const {
    const TSection* found = FindSection(section);
    if (!found) return std::nullopt;
    for (const TLine& line : found->Lines) {
        if (line.IsPair && EqualsIgnoringAsciiCase(line.Key, key)) return std::string(ValueOf(line.Text));
    }
    return std::nullopt;
}

std::string TIniDocument::ReadString(std::string_view section, std::string_view key,
                                     std::string_view fallback) const {
    return ReadValue(section, key).value_or(std::string(fallback));
}

int TIniDocument::ReadInteger(std::string_view section, std::string_view key, int fallback) const {
    const auto value = ReadValue(section, key);
    if (!value) return fallback;
    std::string_view digits = *value;
    // from_chars takes a leading '-' but not '+', so a '+' is dropped first. Blanks, trailing
    // text, an empty value or a number outside int give the fallback, as "12abc" and "99999999999"
    // do.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int result = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (status != std::errc() || end != digits.data() + digits.size() || digits.empty()) return fallback;
    return result;
}

bool TIniDocument::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    // Any non-zero integer is true; text that is no integer, such as "true", gives the fallback.
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

bool TIniDocument::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // An invalid section name, key or value returns false and leaves the document unchanged.
    if (!IsValidSectionName(section) || !IsValidKey(key) || HasLineBreak(value)) return false;
    // Quotes are added when trimming or quote stripping would change the value on reading: a value
    // of 'x' is written as key="'x'" and reads back as 'x'.
    const bool needsQuotes = Trim(value).size() != value.size() || IsQuoted(value);
    const std::string_view quote = needsQuotes ? "\"" : "";
    TLine line{Concat({key, "=", quote, value, quote}), std::string(key), true};

    TSection* target = FindSection(section);
    if (!target) {
        auto& previous = FSections.back().Lines;
        // A new section goes at the end, after a blank line when the previous section ends in a
        // line that is not blank.
        if (!previous.empty() && !IsBlank(previous.back().Text))
            previous.push_back({});  // as people write them
        FSections.push_back({std::string(section), true, {{Concat({"[", section, "]"}), {}, false}}});
        target = &FSections.back();
    }
    auto& lines = target->Lines;
    const auto existing = std::find_if(lines.begin(), lines.end(), [&](const TLine& candidate) {
        return candidate.IsPair && EqualsIgnoringAsciiCase(candidate.Key, key);
    });
    if (existing != lines.end()) {
        *existing = std::move(line);
        return true;
    }
    const auto lastPair = std::find_if(lines.rbegin(), lines.rend(), [](const TLine& l) { return l.IsPair; });
    // A new key goes right after the section's last pair, leaving any comments or blank lines that
    // follow it below; with no pair it goes right after the header line.
    const auto insertAt = lastPair == lines.rend() ? lines.begin() + 1 : lastPair.base();
    lines.insert(insertAt, std::move(line));
    return true;
}

bool TIniDocument::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool TIniDocument::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}

void TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
    TSection* found = FindSection(section);
    if (!found) return;
    // Every matching pair is removed, not only the first one that reads and writes use; the header
    // stays even when the section becomes empty.
    std::erase_if(found->Lines,
                  [&](const TLine& line) { return line.IsPair && EqualsIgnoringAsciiCase(line.Key, key); });
}

}  // namespace lodestar
