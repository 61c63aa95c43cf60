#pragma once
// The value model of the JSON documents: one reference-counted value type that is undefined,
// null, a boolean, a number, a string, an object or an array, and changes type on request.
// Objects keep their members sorted by name, arrays hold each instance at most once, and no
// value is ever added into itself or into a value that holds it, so documents are never cyclic.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lodestar {

enum class TJSONType {
    jvUndefined,
    jvObject,
    jvObjectKeyPair,  // never the type of a value
    jvArray,
    jvString,
    jvNumber,
    jvBoolean,
    jvNull,
};

class IVellJsonValue;
using IVellJsonValuePtr = std::shared_ptr<IVellJsonValue>;

struct TVellJsonObjectKeyPair {
    std::string Name;
    IVellJsonValuePtr Value;
};

// Raised by the path operations for a path that does not follow the path syntax.
class EJsonBadPath : public std::runtime_error {
  public:
    EJsonBadPath() : std::runtime_error("Malformed path.") {}
};

// Walks the elements of an array or the member values of an object (in name order):
// for (auto e = value->GetEnumerator(); e.MoveNext();) use(e.GetCurrent());
class TVellJsonValueEnumerator {
  public:
    explicit TVellJsonValueEnumerator(IVellJsonValuePtr list) : FList(std::move(list)) {}
    bool MoveNext();
    IVellJsonValuePtr GetCurrent() const;

  private:
    IVellJsonValuePtr FList;
    int FIndex = -1;
};

// The pairs of an object in name order, for range-for:
// for (const TVellJsonObjectKeyPair& pair : value->ObjectPairEnumerator()) ...
// It keeps the object alive; changing the object while enumerating ends the enumeration's
// validity, as with any container.
class TVellJsonObjectEnumerator {
  public:
    using const_iterator = std::vector<TVellJsonObjectKeyPair>::const_iterator;
    TVellJsonObjectEnumerator(IVellJsonValuePtr owner, const std::vector<TVellJsonObjectKeyPair>& list)
        : FOwner(std::move(owner)), FList(&list) {}
    const_iterator begin() const { return FList->begin(); }
    const_iterator end() const { return FList->end(); }

  private:
    IVellJsonValuePtr FOwner;  // keeps FList alive
    const std::vector<TVellJsonObjectKeyPair>* FList;
};

// Paths name a value below another: member names separated by '.', each optionally followed by
// array or pair indices in brackets ("a.b[0][1]"). Operations that change a value return the
// value itself, so that calls chain; lookups never fail and give an undefined value for what
// is missing. A missing (null) reference passed as a value is stored as a new undefined value.
class IVellJsonValue {
  public:
    virtual ~IVellJsonValue() = default;

    // Makes this value an array, then appends `value` unless that instance is already an
    // element. Refused, changing nothing, when `value` is this value or holds it.
    virtual IVellJsonValuePtr Add(IVellJsonValuePtr value) = 0;
    // Makes this value an object, then sets the member `name` (a later value replaces an
    // earlier one), keeping the members sorted. Refused like Add(value).
    virtual IVellJsonValuePtr Add(std::string_view name, IVellJsonValuePtr value) = 0;

    // Boolean: its value; number: not 0; else false.
    virtual bool AsBoolean() const = 0;
    virtual bool AsBoolean(bool defaultValue) const = 0;  // the default unless a boolean
    // AsNumber truncated toward zero, saturated to the 32-bit range; not-a-number gives 0.
    virtual int AsInteger() const = 0;
    virtual int AsInteger(int defaultValue) const = 0;  // the default unless a number
    // Number: its value; boolean: 1 or 0; string: its text read as a number, else 0; else 0.
    virtual long double AsNumber() const = 0;
    virtual long double AsNumber(long double defaultValue) const = 0;  // the default unless a number
    // String: its text; number: its text with the user's locale decimal separator; boolean:
    // "True" or "False"; else empty.
    virtual std::string AsString() const = 0;
    virtual std::string AsString(std::string_view defaultValue) const = 0;  // the default unless a string

    // Empties a container, string, number or boolean without changing the type.
    virtual IVellJsonValuePtr Clear() = 0;
    // Whether GetValues(name) is defined.
    virtual bool Contains(std::string_view name) = 0;
    // Members of an object, elements of an array; else 0.
    virtual int Count() const = 0;
    // Removes the value the path names, then every value on the path that this left empty,
    // never this value itself. Raises EJsonBadPath for a malformed path.
    virtual IVellJsonValuePtr Delete(std::string_view path) = 0;
    // The element of an array, the member value at that position of an object; an undefined
    // value returns itself; anything else is a new undefined value.
    virtual IVellJsonValuePtr GetByIndex(int index) = 0;
    virtual TVellJsonValueEnumerator GetEnumerator() = 0;
    // The value the path names or a new undefined value; this value for an empty path or when
    // it is undefined. Raises EJsonBadPath for a malformed path.
    virtual IVellJsonValuePtr GetPathedValue(std::string_view path) = 0;
    // The pair at that position of an object; else a pair without name whose value is this
    // value when it is undefined, else a new undefined value.
    virtual TVellJsonObjectKeyPair GetObjectPairByIndex(int index) = 0;
    // The member of an object (binary search) or a new undefined value, never attached to
    // anything; an undefined value returns itself.
    virtual IVellJsonValuePtr GetValues(std::string_view name) = 0;
    virtual TJSONType GetValueType() const = 0;
    // Makes this value an array and inserts `value` at `index` (clamped to the elements)
    // unless that instance is already an element. Refused like Add(value).
    virtual IVellJsonValuePtr Insert(int index, IVellJsonValuePtr value) = 0;
    // Makes this value an object; replaces the value of the member `name` if there is one,
    // else inserts the pair at `index` (clamped) regardless of the name order, after which
    // lookups by name may miss members. Refused like Add(value).
    virtual IVellJsonValuePtr Insert(int index, std::string_view name, IVellJsonValuePtr value) = 0;

    virtual bool IsArray() const = 0;
    virtual bool IsBoolean() const = 0;
    virtual bool IsNumber() const = 0;
    virtual bool IsNull() const = 0;
    virtual bool IsObject() const = 0;
    virtual bool IsString() const = 0;
    virtual bool IsUndefined() const = 0;

    // The pairs of an object; none for other values.
    virtual TVellJsonObjectEnumerator ObjectPairEnumerator() = 0;
    // Array: removes that instance. Object: removes the first pair holding that instance.
    virtual IVellJsonValuePtr Remove(const IVellJsonValuePtr& value) = 0;
    // Object: removes the first pair of that exact name.
    virtual IVellJsonValuePtr Remove(std::string_view name) = 0;

    virtual IVellJsonValuePtr SetBoolean(bool value) = 0;
    virtual IVellJsonValuePtr SetEmptyArray() = 0;
    virtual IVellJsonValuePtr SetEmptyObject() = 0;
    virtual IVellJsonValuePtr SetNull() = 0;
    virtual IVellJsonValuePtr SetNumber(long double value) = 0;
    // Splits the path at '.' (brackets raise EJsonBadPath, empty names are skipped), walks all
    // names but the last, creating missing members, and adds `value` by the last name.
    virtual IVellJsonValuePtr SetPathedValue(std::string_view path, IVellJsonValuePtr value) = 0;
    virtual IVellJsonValuePtr SetString(std::string_view value) = 0;

    // String: its text; number: its text with '.'; boolean: "true" or "false"; null: "null";
    // else empty.
    virtual std::string ToString() const = 0;
};

class TVellJsonParser;

// The one implementation of IVellJsonValue; always held by std::shared_ptr (see Create).
class TVellJsonValue final : public IVellJsonValue, public std::enable_shared_from_this<TVellJsonValue> {
    struct TCreateKey {
        explicit TCreateKey() = default;
    };

  public:
    // A new undefined value.
    static std::shared_ptr<TVellJsonValue> Create();
    explicit TVellJsonValue(TCreateKey) {}
    // Releases a deep document without recursion.
    ~TVellJsonValue() override;
    TVellJsonValue(const TVellJsonValue&) = delete;
    TVellJsonValue& operator=(const TVellJsonValue&) = delete;

    IVellJsonValuePtr Add(IVellJsonValuePtr value) override;
    IVellJsonValuePtr Add(std::string_view name, IVellJsonValuePtr value) override;
    bool AsBoolean() const override;
    bool AsBoolean(bool defaultValue) const override;
    int AsInteger() const override;
    int AsInteger(int defaultValue) const override;
    long double AsNumber() const override;
    long double AsNumber(long double defaultValue) const override;
    std::string AsString() const override;
    std::string AsString(std::string_view defaultValue) const override;
    IVellJsonValuePtr Clear() override;
    bool Contains(std::string_view name) override;
    int Count() const override;
    IVellJsonValuePtr Delete(std::string_view path) override;
    IVellJsonValuePtr GetByIndex(int index) override;
    TVellJsonValueEnumerator GetEnumerator() override;
    IVellJsonValuePtr GetPathedValue(std::string_view path) override;
    TVellJsonObjectKeyPair GetObjectPairByIndex(int index) override;
    IVellJsonValuePtr GetValues(std::string_view name) override;
    TJSONType GetValueType() const override { return FType; }
    IVellJsonValuePtr Insert(int index, IVellJsonValuePtr value) override;
    IVellJsonValuePtr Insert(int index, std::string_view name, IVellJsonValuePtr value) override;
    bool IsArray() const override { return FType == TJSONType::jvArray; }
    bool IsBoolean() const override { return FType == TJSONType::jvBoolean; }
    bool IsNumber() const override { return FType == TJSONType::jvNumber; }
    bool IsNull() const override { return FType == TJSONType::jvNull; }
    bool IsObject() const override { return FType == TJSONType::jvObject; }
    bool IsString() const override { return FType == TJSONType::jvString; }
    bool IsUndefined() const override { return FType == TJSONType::jvUndefined; }
    TVellJsonObjectEnumerator ObjectPairEnumerator() override;
    IVellJsonValuePtr Remove(const IVellJsonValuePtr& value) override;
    IVellJsonValuePtr Remove(std::string_view name) override;
    IVellJsonValuePtr SetBoolean(bool value) override;
    IVellJsonValuePtr SetEmptyArray() override;
    IVellJsonValuePtr SetEmptyObject() override;
    IVellJsonValuePtr SetNull() override;
    IVellJsonValuePtr SetNumber(long double value) override;
    IVellJsonValuePtr SetPathedValue(std::string_view path, IVellJsonValuePtr value) override;
    IVellJsonValuePtr SetString(std::string_view value) override;
    std::string ToString() const override;

  private:
    friend class TVellJsonParser;
    using TPairs = std::vector<TVellJsonObjectKeyPair>;
    using TElements = std::vector<IVellJsonValuePtr>;

    IVellJsonValuePtr Self() { return shared_from_this(); }
    // Whether `value` is this value or holds it somewhere below.
    bool WouldHoldItself(const IVellJsonValuePtr& value) const;
    TPairs& Pairs();        // makes this value an object first
    TElements& Elements();  // makes this value an array first
    // The parser's append of a value that it just created: no identity or cycle search.
    void AppendNewElement(IVellJsonValuePtr value);
    // Moves the values this container holds to `values`, leaving it empty.
    void MoveChildrenTo(std::vector<IVellJsonValuePtr>& values);

    std::variant<std::monostate, bool, long double, std::string, TPairs, TElements> FValue;
    TJSONType FType = TJSONType::jvUndefined;
};

}  // namespace lodestar
