/*
 * Turns a JSON value tree into indented text and keeps it as lines in FList, which Lines, Text and
 * the Save methods read back. LoadJSON walks the tree without recursion. writeValue emits a scalar
 * at once, or an object's or array's opening bracket plus an entry on the open stack. The main
 * loop then writes that container's members one at a time until it closes it. GetIndent repeats
 * FIndentSpace once per level, FOptions chooses one-line or multi-line arrays, and the Save
 * methods fail until LoadJSON has produced lines.
 */
#include "lib/json/JsonWriter.h"

#include <cmath>
#include <system_error>

#include "lib/base/AtomicFile.h"
#include "lib/json/JsonNumber.h"
#include "lib/json/JsonScanner.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

// Ends every line, both inside the text LoadJSON builds and after each line that Text joins.
constexpr std::string_view kLineBreak = "\r\n";
// Put in front of the text only when Text is asked for UTF-8.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Escapes only the quote, the backslash and the five named control characters; every other byte,
// non-ASCII included, is copied as it is, so a, tab, b is written as "a\tb" with its quotes.
void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    out += '"';
}

// An object or array being written and the position of its next member.
struct TOpenContainer {
    IVellJsonValuePtr Value;
    // Depth of the container itself; its members are indented one level deeper and its closing
    // bracket at this level.
    int Level;
    // Index of the next member or element to look at, advanced past skipped undefined members too.
    int Next = 0;
    // Whether any object member was written, choosing the comma before the next one and "{ }"
    // versus a closing line; arrays use Next > 0 instead, as no element is skipped.
    bool WroteMember = false;
};

}  // namespace

// Level copies of FIndentSpace: level 0 gives an empty string, level 2 with two spaces gives four.
std::string TVellJsonWriter::GetIndent(int level) const {
    std::string indent;
    for (int i = 0; i < level; ++i) indent += FIndentSpace;
    return indent;
}

void TVellJsonWriter::SetIndentSpace(std::string_view indentSpace) {
    if (!indentSpace.empty() && indentSpace.find_first_not_of(" \t") == std::string_view::npos)
        FIndentSpace = indentSpace;
}

// The nesting of objects and arrays runs as a loop over an explicit stack, so that a document
// built deeper than any parser would read is still written without exhausting the call stack.
void TVellJsonWriter::LoadJSON(const IVellJsonValuePtr& root) {
    // Clearing first means a missing root leaves no lines, so the Save methods then return false.
    Clear();
    if (!root) return;
    const bool singleLine = FOptions.Contains(TVellJsonWriterOption::jwoArraySingleLine);
    std::string out;
    std::vector<TOpenContainer> open;
    // Writes a scalar completely, or only a container's opening bracket and pushes it so the loop
    // below writes its members; the push may move open's storage.
    const auto writeValue = [&](const IVellJsonValuePtr& value, int level) {
        switch (value->GetValueType()) {
            case TJSONType::jvObject:
                out += '{';
                open.push_back({value, level});
                break;
            case TJSONType::jvArray:
                out += '[';
                open.push_back({value, level});
                break;
            case TJSONType::jvString:
                AppendString(out, value->AsString());
                break;
            case TJSONType::jvNumber:
                // NAN and INF would make a document that no parser reads back.
                out += std::isfinite(value->AsNumber()) ? value->ToString() : "null";
                break;
            case TJSONType::jvBoolean:
                out += value->ToString();
                break;
            // Null, undefined and any other type are written as null; an undefined object member
            // is skipped before it gets here.
            default:
                out += "null";
        }
    };
    writeValue(root, 0);
    // For {"a": [1, 2]} with a tab indent and one-line arrays this writes "{", CR LF, tab, "\"a\":
    // [", " 1", ", 2", " ]", CR LF and "}".
    while (!open.empty()) {
        // This reference points into open, so it is used only until writeValue may push; each
        // branch that calls writeValue continues at once and takes the back again.
        TOpenContainer& container = open.back();
        const int level = container.Level;
        const int count = container.Value->Count();
        if (container.Value->IsObject()) {
            TVellJsonObjectKeyPair pair;
            // Passes over undefined members; pair.Value is cleared after each, so when the members
            // run out on an undefined one nothing is written.
            while (container.Next < count) {
                pair = container.Value->GetObjectPairByIndex(container.Next++);
                if (!pair.Value->IsUndefined()) break;
                pair.Value = nullptr;
            }
            if (pair.Value) {
                // The comma goes before every member but the first written, so skipped members
                // leave no stray comma.
                if (container.WroteMember) out += ',';
                container.WroteMember = true;
                out += kLineBreak;
                out += GetIndent(level + 1);
                AppendString(out, pair.Name);
                out += ": ";
                writeValue(pair.Value, level + 1);
                continue;
            }
            if (container.WroteMember) {
                out += kLineBreak;
                out += GetIndent(level);
                out += '}';
            } else {
                // An object with no member written closes on its own line as "{ }".
                out += " }";
            }
        } else {
            if (container.Next < count) {
                if (container.Next > 0) out += ',';
                const IVellJsonValuePtr element = container.Value->GetByIndex(container.Next++);
                if (singleLine) {
                    out += ' ';
                } else {
                    out += kLineBreak;
                    out += GetIndent(level + 1);
                }
                writeValue(element, level + 1);
                continue;
            }
            // With one-line arrays an empty one becomes "[ ]"; otherwise its closing bracket goes
            // on a new line at the array's own indent.
            if (singleLine) {
                out += ' ';
            } else {
                out += kLineBreak;
                out += GetIndent(level);
            }
            out += ']';
        }
        open.pop_back();
    }
    FList = SplitTextLines(out);
}

// Every line, the last included, ends in CR LF; with saveAsUtf8 the byte order mark comes first.
std::string TVellJsonWriter::Text(bool saveAsUtf8) const {
    std::string text = saveAsUtf8 ? std::string(kUtf8Mark) : std::string();
    for (const std::string& line : FList) {
        text += line;
        text += kLineBreak;
    }
    return text;
}

bool TVellJsonWriter::SaveToFile(const std::filesystem::path& file, bool saveAsUtf8) const {
    if (FList.empty()) return false;
    std::error_code error;
    // The error code is dropped; the caller learns only whether the write worked.
    return WriteFileAtomically(file, Text(saveAsUtf8), error);
}

bool TVellJsonWriter::SaveToStream(std::ostream& stream, bool saveAsUtf8) const {
    if (FList.empty()) return false;
    stream << Text(saveAsUtf8);
    // True only when the stream is still good after the write, so a stream that had already failed
    // also gives false.
    return static_cast<bool>(stream);
}

bool TVellJsonWriter::SaveToString(std::string& text) const {
    if (FList.empty()) return false;
    // Always without a byte order mark.
    text = Text(false);
    return true;
}

}  // namespace lodestar
