/*
 * Implements the value model declared in JsonValue.h with one class whose payload is a
 * std::variant and whose FType tag says which alternative is live; a value turns into an object or
 * array the first time it is used as one. Object members stay sorted by CompareNames, so named
 * lookups and Add use partition_point as a binary search. Add and Insert check identity and,
 * through an iterative depth-first walk, refuse any value that already holds this one. Paths are
 * read one step at a time by TPathReader and walked through GetValues and GetByIndex. The
 * destructor and Clear move children onto a work list, so freeing a deep document never recurses
 * once per level.
 */
#include "lib/json/JsonValue.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "lib/json/JsonNumber.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

// The UTF-16 code units of a code point, for comparing names in UTF-16 order.
std::pair<char32_t, char32_t> Utf16Units(char32_t c) {
    // For c below 0x10000 the second unit is 0, so BMP characters compare by their single unit.
    // Worked example for U+1F600: 0x1F600 - 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives 0xD83D,
    // and 0xF600 & 0x3FF = 0x200 gives 0xDE00. U+1F600 therefore sorts before U+E000, because
    // 0xD83D < 0xE000, even though its code point is larger.
    if (c < 0x10000) return {c, 0};
    return {0xD800 + ((c - 0x10000) >> 10), 0xDC00 + ((c - 0x10000) & 0x3FF)};
}

// Ordinal comparison of the UTF-16 forms, the order in which object members are kept. A byte
// outside a well-formed sequence counts as the code point of its value, so a malformed name can
// tie with a well-formed one ("\xC3" and "\xC3\x83"); the bytes then decide, so that only equal
// names compare equal and the sorted members find each name again.
int CompareNames(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // The loop only ends because each DecodeUtf8 call moves its index past the code point it
        // reads.
        const char32_t x = DecodeUtf8(a, i);
        const char32_t y = DecodeUtf8(b, j);
        if (x != y) return Utf16Units(x) < Utf16Units(y) ? -1 : 1;
    }
    // Once one name runs out with all code points equal, it is a prefix of the other and sorts
    // first, so "ab" comes before "abc".
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

IVellJsonValuePtr NewUndefined() {
    return TVellJsonValue::Create();
}

IVellJsonValuePtr OrUndefined(IVellJsonValuePtr value) {
    return value ? std::move(value) : NewUndefined();
}

// An index below 0 becomes 0 and one past the end becomes count. For example, with count 3, -5
// gives 0 and 10 gives 3. This is how Add's INT_MAX turns into an append.
int Clamp(int index, std::size_t count) {
    return std::clamp(index, 0, static_cast<int>(count));
}

bool InRange(int index, std::size_t count) {
    // The sign is tested before the cast, so -1 is out of range rather than becoming a huge
    // size_t.
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// A path read step by step: names and bracketed indices.
class TPathReader {
  public:
    explicit TPathReader(std::string_view path) : FPath(path) {}

    // The next step, false at the end of the path. Raises EJsonBadPath for a stray ']', an
    // index that is not an integer and an index not closed before the end.
    bool Next(std::string& name, int& index, bool& byName) {
        // Trace for "a.b[0][1]". The first call collects "a", consumes the '.', and returns a
        // name. The second collects "b" and stops at '[' without consuming it. The third and
        // fourth return the indices 0 and 1 with name left empty. The fifth returns false. Leading
        // or doubled dots collect no name and are skipped.
        name.clear();
        while (FPos < FPath.size()) {
            const char c = FPath[FPos];
            if (c == ']') throw EJsonBadPath();
            if (c == '.' || c == '[') {
                if (!name.empty()) {
                    if (c == '.') ++FPos;
                    return byName = true;
                }
                ++FPos;
                if (c == '[') {
                    index = ReadIndex();
                    byName = false;
                    return true;
                }
                continue;
            }
            name += c;
            ++FPos;
        }
        // At the end of the path, a name still being collected is the last step; an empty name
        // ends the walk.
        return byName = !name.empty();
    }

  private:
    // Whitespace, an empty "[]", or a number outside the int range (for example "[99999999999]")
    // all raise. "[-1]" is accepted, and the lookups then treat it as out of range.
    int ReadIndex() {
        const std::size_t close = FPath.find(']', FPos);
        if (close == std::string_view::npos) throw EJsonBadPath();
        const std::string_view digits = FPath.substr(FPos, close - FPos);
        FPos = close + 1;
        int index = 0;
        const char* first = digits.data();
        const char* last = digits.data() + digits.size();
        // from_chars takes a '-' but no '+', as the index syntax wants.
        const auto [end, error] = std::from_chars(first, last, index);
        if (digits.empty() || error != std::errc() || end != last) throw EJsonBadPath();
        return index;
    }

    std::string_view FPath;
    std::size_t FPos = 0;
};

// One step of a path walk: the value reached and where it was found.
struct TPathStep {
    // Delete keeps each step's parent and value so that it can prune emptied containers on the way
    // back. Name is meaningful only for named steps, Index only for indexed ones.
    IVellJsonValuePtr Parent;
    IVellJsonValuePtr Value;
    std::string Name;
    int Index = 0;
    bool ByName = true;
};

}  // namespace

bool TVellJsonValueEnumerator::MoveNext() {
    // FIndex starts at -1, so with Count 0 the test is -1 >= -1 and nothing is enumerated. Count
    // is read on every call, so removing elements while enumerating ends the walk earlier.
    if (FIndex >= FList->Count() - 1) return false;
    ++FIndex;
    return true;
}

IVellJsonValuePtr TVellJsonValueEnumerator::GetCurrent() const {
    // Going through GetByIndex means an object yields its member values in stored order.
    return FList->GetByIndex(FIndex);
}

std::shared_ptr<TVellJsonValue> TVellJsonValue::Create() {
    // TCreateKey is private, so only Create can build an instance. That keeps every value owned by
    // a shared_ptr, which Self() needs for shared_from_this.
    return std::make_shared<TVellJsonValue>(TCreateKey());
}

TVellJsonValue::~TVellJsonValue() {
    // Members that only this value holds are emptied before they go, so that releasing a deep
    // document takes a loop instead of one nested destructor call per level.
    std::vector<IVellJsonValuePtr> orphans;
    MoveChildrenTo(orphans);
    while (!orphans.empty()) {
        IVellJsonValuePtr value = std::move(orphans.back());
        orphans.pop_back();
        // A use count of 1 means the work list holds the last reference. Its children are moved
        // out before it is destroyed at the end of the iteration, so its own destructor finds
        // nothing to do. Values still held elsewhere keep their contents.
        if (value.use_count() == 1) {
            if (auto* inner = dynamic_cast<TVellJsonValue*>(value.get())) inner->MoveChildrenTo(orphans);
        }
    }
}

void TVellJsonValue::MoveChildrenTo(std::vector<IVellJsonValuePtr>& values) {
    if (auto* elements = std::get_if<TElements>(&FValue)) {
        // For objects only the member values move; the names are discarded by clear().
        for (auto& element : *elements) values.push_back(std::move(element));
        elements->clear();
    } else if (auto* pairs = std::get_if<TPairs>(&FValue)) {
        for (auto& pair : *pairs) values.push_back(std::move(pair.Value));
        pairs->clear();
    }
}

bool TVellJsonValue::WouldHoldItself(const IVellJsonValuePtr& value) const {
    if (value.get() == this) return true;
    // A scalar or an empty container holds nothing, so the walk is skipped.
    if (!(value->IsArray() || value->IsObject()) || value->Count() == 0) return false;
    // Depth-first over what `value` holds, each shared value visited once.
    std::vector<IVellJsonValue*> pending{value.get()};
    std::unordered_set<const IVellJsonValue*> visited;
    while (!pending.empty()) {
        IVellJsonValue* current = pending.back();
        pending.pop_back();
        if (current == this) return true;
        // The same value may sit in several containers, so visited stops a shared subtree from
        // being walked twice. The walk ends because documents are kept acyclic.
        if (!visited.insert(current).second || !(current->IsArray() || current->IsObject())) continue;
        for (int i = 0; i < current->Count(); ++i) pending.push_back(current->GetByIndex(i).get());
    }
    return false;
}

TVellJsonValue::TPairs& TVellJsonValue::Pairs() {
    // Converting discards the former payload; for example, a string value used as an object
    // becomes an empty object.
    if (FType != TJSONType::jvObject) SetEmptyObject();
    return std::get<TPairs>(FValue);
}

TVellJsonValue::TElements& TVellJsonValue::Elements() {
    if (FType != TJSONType::jvArray) SetEmptyArray();
    return std::get<TElements>(FValue);
}

void TVellJsonValue::AppendNewElement(IVellJsonValuePtr value) {
    Elements().push_back(std::move(value));
}

IVellJsonValuePtr TVellJsonValue::Add(IVellJsonValuePtr value) {
    return Insert(std::numeric_limits<int>::max(), std::move(value));
}

IVellJsonValuePtr TVellJsonValue::Add(std::string_view name, IVellJsonValuePtr value) {
    value = OrUndefined(std::move(value));
    // The check comes before Pairs(), so a refused add leaves this value's type and contents
    // untouched.
    if (WouldHoldItself(value)) return Self();
    TPairs& pairs = Pairs();
    // partition_point gives the first pair not ordered before name. This is valid only while the
    // pairs stay sorted by CompareNames. Because CompareNames returns 0 only for byte-equal names,
    // the == test identifies a replacement, which keeps the member at its position.
    const auto position = std::partition_point(
        pairs.begin(), pairs.end(),
        [&](const TVellJsonObjectKeyPair& pair) { return CompareNames(pair.Name, name) < 0; });
    if (position != pairs.end() && position->Name == name) {
        position->Value = std::move(value);
    } else {
        pairs.insert(position, TVellJsonObjectKeyPair{std::string(name), std::move(value)});
    }
    return Self();
}

bool TVellJsonValue::AsBoolean() const {
    if (FType == TJSONType::jvBoolean) return std::get<bool>(FValue);
    if (FType == TJSONType::jvNumber) return std::get<long double>(FValue) != 0;
    return false;
}

bool TVellJsonValue::AsBoolean(bool defaultValue) const {
    return FType == TJSONType::jvBoolean ? AsBoolean() : defaultValue;
}

int TVellJsonValue::AsInteger() const {
    const long double number = AsNumber();
    if (std::isnan(number)) return 0;
    // 2147483648 is INT_MAX + 1, and infinities also fall into these bounds. For example, 3.9
    // gives 3, -3.9 gives -3, and 1e10 gives INT_MAX. Values between the bounds truncate into the
    // int range.
    if (number >= 2147483648.0L) return std::numeric_limits<int>::max();
    if (number <= -2147483649.0L) return std::numeric_limits<int>::min();
    return static_cast<int>(number);
}

int TVellJsonValue::AsInteger(int defaultValue) const {
    return FType == TJSONType::jvNumber ? AsInteger() : defaultValue;
}

long double TVellJsonValue::AsNumber() const {
    switch (FType) {
        case TJSONType::jvNumber:
            return std::get<long double>(FValue);
        case TJSONType::jvBoolean:
            return std::get<bool>(FValue) ? 1 : 0;
        case TJSONType::jvString:
            // Text that ParseJsonNumber does not accept gives 0.
            return ParseJsonNumber(std::get<std::string>(FValue)).value_or(0);
        default:
            return 0;
    }
}

long double TVellJsonValue::AsNumber(long double defaultValue) const {
    return FType == TJSONType::jvNumber ? AsNumber() : defaultValue;
}

std::string TVellJsonValue::AsString() const {
    switch (FType) {
        case TJSONType::jvString:
            return std::get<std::string>(FValue);
        case TJSONType::jvNumber: {
            std::string text = FormatJsonNumber(std::get<long double>(FValue));
            const std::size_t point = text.find('.');
            // Only the first '.' is replaced. In a locale whose decimal point is ',', a formatted
            // "1.5" becomes "1,5"; under the C locale the text is unchanged.
            if (point != std::string::npos) text.replace(point, 1, std::localeconv()->decimal_point);
            return text;
        }
        case TJSONType::jvBoolean:
            return std::get<bool>(FValue) ? "True" : "False";
        default:
            return {};
    }
}

std::string TVellJsonValue::AsString(std::string_view defaultValue) const {
    return FType == TJSONType::jvString ? AsString() : std::string(defaultValue);
}

IVellJsonValuePtr TVellJsonValue::Clear() {
    switch (FType) {
        case TJSONType::jvObject:
        case TJSONType::jvArray: {
            // The children move into a local vector and are released when it goes out of scope,
            // each through the loop-based destructor.
            std::vector<IVellJsonValuePtr> members;
            MoveChildrenTo(members);
            break;
        }
        case TJSONType::jvString:
            FValue = std::string();
            break;
        case TJSONType::jvNumber:
            FValue = 0.0L;
            break;
        case TJSONType::jvBoolean:
            FValue = false;
            break;
        default:
            break;
    }
    return Self();
}

bool TVellJsonValue::Contains(std::string_view name) {
    // A member whose stored value is undefined, such as one added with a null pointer, counts as
    // absent. Non-objects never contain a name.
    return !GetValues(name)->IsUndefined();
}

int TVellJsonValue::Count() const {
    // The test reads the variant rather than FType; the setters keep the two in step.
    if (const auto* pairs = std::get_if<TPairs>(&FValue)) return static_cast<int>(pairs->size());
    if (const auto* elements = std::get_if<TElements>(&FValue)) return static_cast<int>(elements->size());
    return 0;
}

IVellJsonValuePtr TVellJsonValue::Delete(std::string_view path) {
    if (IsUndefined()) return Self();
    std::vector<TPathStep> steps;
    TPathReader reader(path);
    IVellJsonValuePtr current = Self();
    TPathStep step;
    while (reader.Next(step.Name, step.Index, step.ByName)) {
        step.Parent = current;
        step.Value = step.ByName ? current->GetValues(step.Name) : current->GetByIndex(step.Index);
        // A missing step ends the call with nothing removed.
        if (step.Value->IsUndefined()) return Self();
        current = step.Value;
        steps.push_back(step);
    }
    // The named value goes, then each value on the way that this left empty.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        // The first value visited is the one the path names and is always removed. Every ancestor
        // is removed only if that removal left it empty. Trace for "a.b" on {"a":{"b":1}}: b goes,
        // then a, whose object is now empty. Had a also held c, pruning would stop there. An empty
        // path records no steps, so nothing is removed.
        if (it != steps.rbegin() && it->Value->Count() > 0) break;
        if (it->ByName) {
            it->Parent->Remove(std::string_view(it->Name));
        } else if (it->Parent->IsObject()) {
            // An index step into an object removes by the name at that position; Remove(name)
            // takes the first pair with that name.
            it->Parent->Remove(std::string_view(it->Parent->GetObjectPairByIndex(it->Index).Name));
        } else {
            // Arrays hold each instance only once, so removing by identity takes exactly the
            // element that was reached.
            it->Parent->Remove(it->Value);
        }
    }
    return Self();
}

IVellJsonValuePtr TVellJsonValue::GetByIndex(int index) {
    // Returning this undefined value itself lets chained lookups on something missing stay on one
    // instance instead of allocating at every step.
    if (IsUndefined()) return Self();
    if (const auto* pairs = std::get_if<TPairs>(&FValue); pairs && InRange(index, pairs->size()))
        return (*pairs)[static_cast<std::size_t>(index)].Value;
    if (const auto* elements = std::get_if<TElements>(&FValue); elements && InRange(index, elements->size()))
        return (*elements)[static_cast<std::size_t>(index)];
    return NewUndefined();
}

TVellJsonValueEnumerator TVellJsonValue::GetEnumerator() {
    return TVellJsonValueEnumerator(Self());
}

IVellJsonValuePtr TVellJsonValue::GetPathedValue(std::string_view path) {
    IVellJsonValuePtr current = Self();
    if (IsUndefined()) return current;
    TPathReader reader(path);
    std::string name;
    int index = 0;
    bool byName = true;
    while (reader.Next(name, index, byName))
        current = byName ? current->GetValues(name) : current->GetByIndex(index);
    return current;
}

TVellJsonObjectKeyPair TVellJsonValue::GetObjectPairByIndex(int index) {
    if (const auto* pairs = std::get_if<TPairs>(&FValue); pairs && InRange(index, pairs->size()))
        return (*pairs)[static_cast<std::size_t>(index)];
    // The pair is returned as a copy that shares the value pointer, so changing the value changes
    // the document but renaming the copy does not.
    return {std::string(), IsUndefined() ? Self() : NewUndefined()};
}

IVellJsonValuePtr TVellJsonValue::GetValues(std::string_view name) {
    if (IsUndefined()) return Self();
    if (const auto* pairs = std::get_if<TPairs>(&FValue)) {
        const auto position = std::partition_point(
            pairs->begin(), pairs->end(),
            [&](const TVellJsonObjectKeyPair& pair) { return CompareNames(pair.Name, name) < 0; });
        // The stored pointer is returned, so changes made through it alter this object.
        if (position != pairs->end() && position->Name == name) return position->Value;
    }
    return NewUndefined();
}

IVellJsonValuePtr TVellJsonValue::Insert(int index, IVellJsonValuePtr value) {
    value = OrUndefined(std::move(value));
    // As in Add(name, value), refusal happens before the type changes.
    if (WouldHoldItself(value)) return Self();
    TElements& elements = Elements();
    // Only the same instance counts as a duplicate; a different value with equal content is still
    // inserted.
    if (std::find(elements.begin(), elements.end(), value) == elements.end())
        elements.insert(elements.begin() + Clamp(index, elements.size()), std::move(value));
    return Self();
}

IVellJsonValuePtr TVellJsonValue::Insert(int index, std::string_view name, IVellJsonValuePtr value) {
    value = OrUndefined(std::move(value));
    if (WouldHoldItself(value)) return Self();
    TPairs& pairs = Pairs();
    // A linear search with exact equality finds the name even where an earlier positional insert
    // broke the sort order.
    const auto existing = std::find_if(pairs.begin(), pairs.end(),
                                       [&](const TVellJsonObjectKeyPair& pair) { return pair.Name == name; });
    if (existing != pairs.end()) {
        existing->Value = std::move(value);
    } else {
        pairs.insert(pairs.begin() + Clamp(index, pairs.size()),
                     TVellJsonObjectKeyPair{std::string(name), std::move(value)});
    }
    return Self();
}

TVellJsonObjectEnumerator TVellJsonValue::ObjectPairEnumerator() {
    // The static empty list gives non-objects a valid range to return, while Self() keeps a real
    // object's pairs alive.
    static const TPairs kNoPairs;
    const auto* pairs = std::get_if<TPairs>(&FValue);
    return TVellJsonObjectEnumerator(Self(), pairs ? *pairs : kNoPairs);
}

IVellJsonValuePtr TVellJsonValue::Remove(const IVellJsonValuePtr& value) {
    if (auto* elements = std::get_if<TElements>(&FValue)) {
        const auto position = std::find(elements->begin(), elements->end(), value);
        if (position != elements->end()) elements->erase(position);
    } else if (auto* pairs = std::get_if<TPairs>(&FValue)) {
        const auto position =
            std::find_if(pairs->begin(), pairs->end(),
                         [&](const TVellJsonObjectKeyPair& pair) { return pair.Value == value; });
        if (position != pairs->end()) pairs->erase(position);
    }
    return Self();
}

IVellJsonValuePtr TVellJsonValue::Remove(std::string_view name) {
    if (auto* pairs = std::get_if<TPairs>(&FValue)) {
        const auto position =
            std::find_if(pairs->begin(), pairs->end(),
                         [&](const TVellJsonObjectKeyPair& pair) { return pair.Name == name; });
        if (position != pairs->end()) pairs->erase(position);
    }
    return Self();
}

IVellJsonValuePtr TVellJsonValue::SetBoolean(bool value) {
    FValue = value;
    FType = TJSONType::jvBoolean;
    return Self();
}

IVellJsonValuePtr TVellJsonValue::SetEmptyArray() {
    // An existing array is emptied in place through Clear.
    if (FType == TJSONType::jvArray) return Clear();
    FValue = TElements();
    FType = TJSONType::jvArray;
    return Self();
}

IVellJsonValuePtr TVellJsonValue::SetEmptyObject() {
    if (FType == TJSONType::jvObject) return Clear();
    FValue = TPairs();
    FType = TJSONType::jvObject;
    return Self();
}

IVellJsonValuePtr TVellJsonValue::SetNull() {
    FValue = std::monostate();
    FType = TJSONType::jvNull;
    return Self();
}

IVellJsonValuePtr TVellJsonValue::SetNumber(long double value) {
    FValue = value;
    FType = TJSONType::jvNumber;
    return Self();
}

IVellJsonValuePtr TVellJsonValue::SetPathedValue(std::string_view path, IVellJsonValuePtr value) {
    if (path.find_first_of("[]") != std::string_view::npos) throw EJsonBadPath();
    std::vector<std::string_view> names;
    // Looping while start <= size keeps the last name. Trace for "a..b.": "a" is kept, the empty
    // piece between the dots is skipped, "b" is kept, and the trailing dot gives nothing. An empty
    // path yields no names and changes nothing.
    for (std::size_t start = 0; start <= path.size();) {
        const std::size_t end = std::min(path.find('.', start), path.size());
        if (end > start) names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (names.empty()) return Self();
    IVellJsonValuePtr current = Self();
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        IVellJsonValuePtr next = current->GetValues(names[i]);
        // A missing or undefined member is replaced by a fresh one. The next Add turns it, or any
        // existing scalar, into an object, discarding that scalar's content.
        if (next->IsUndefined()) {
            next = NewUndefined();
            current->Add(names[i], next);
        }
        current = std::move(next);
    }
    // This Add can still be refused when value holds this value; the intermediate objects created
    // above remain.
    current->Add(names.back(), std::move(value));
    return Self();
}

IVellJsonValuePtr TVellJsonValue::SetString(std::string_view value) {
    FValue = std::string(value);
    FType = TJSONType::jvString;
    return Self();
}

std::string TVellJsonValue::ToString() const {
    switch (FType) {
        case TJSONType::jvString:
            return std::get<std::string>(FValue);
        case TJSONType::jvNumber:
            // Unlike AsString, the '.' stays, so this text does not depend on the process locale.
            return FormatJsonNumber(std::get<long double>(FValue));
        case TJSONType::jvBoolean:
            return std::get<bool>(FValue) ? "true" : "false";
        case TJSONType::jvNull:
            return "null";
        default:
            return {};
    }
}

}  // namespace lodestar
