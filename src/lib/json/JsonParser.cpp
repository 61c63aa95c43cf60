#include "lib/json/JsonParser.h"

#include <optional>
#include <vector>

#include "lib/json/JsonNumber.h"

namespace lodestar {

namespace {

// An object or array being read; containers are attached to their parent as soon as they open.
struct TOpenContainer {
    std::shared_ptr<TVellJsonValue> Value;
    std::string MemberName;  // objects: the name of the member whose value is due
};

}  // namespace

TJSONToken TVellJsonParser::NextToken() {
    TJSONToken token;
    do {
        token = FScanner.FetchToken();
    } while (token == TJSONToken::tkWhitespace);
    return token;
}

void TVellJsonParser::Raise(std::string_view message) const {
    throw EJsonScanner("Error at line " + std::to_string(FScanner.CurrentLine()) + ", Pos " +
                       std::to_string(FScanner.CurrentColumn()) + ":" + std::string(message));
}

void TVellJsonParser::RaiseWithToken(std::string_view before, std::string_view after) const {
    const TJSONToken token = FScanner.CurrentToken();
    std::string message(before);
    message += token == TJSONToken::tkString || token == TJSONToken::tkNumber ? FScanner.CurrentTokenString()
                                                                              : TokenDisplayName(token);
    message += after;
    Raise(message);
}

// The recursive grammar (value, array, object) runs as a loop over an explicit stack of the
// open containers, so that the depth of the input never reaches the call stack.
IVellJsonValuePtr TVellJsonParser::Parse() {
    std::vector<TOpenContainer> open;
    IVellJsonValuePtr root;
    TJSONToken token = NextToken();
    if (token == TJSONToken::tkEOF) return nullptr;

    // Checks the name and colon of an object member; the member's value is due next.
    const auto readMemberName = [&](TOpenContainer& object) {
        if (token != TJSONToken::tkString) RaiseWithToken("Expected element name, got token \"", "\"");
        object.MemberName = FScanner.CurrentTokenString();
        token = NextToken();
        if (token != TJSONToken::tkColon) RaiseWithToken("Expected colon (:), got token \"", "\".");
        token = NextToken();
    };

    for (;;) {
        // A value is due and `token` starts it.
        std::shared_ptr<TVellJsonValue> value;
        bool opens = false;
        switch (token) {
            case TJSONToken::tkEOF:
                Raise("Unexpected EOF encountered.");
            case TJSONToken::tkString:
                value = TVellJsonValue::Create();
                value->SetString(FScanner.CurrentTokenString());
                break;
            case TJSONToken::tkNumber: {
                const std::optional<long double> number = ParseJsonNumber(FScanner.CurrentTokenString());
                if (!number) RaiseWithToken("Number is not an integer or real number: ", "");
                value = TVellJsonValue::Create();
                value->SetNumber(*number);
                break;
            }
            case TJSONToken::tkTrue:
            case TJSONToken::tkFalse:
                value = TVellJsonValue::Create();
                value->SetBoolean(token == TJSONToken::tkTrue);
                break;
            case TJSONToken::tkNull:
                value = TVellJsonValue::Create();
                break;
            case TJSONToken::tkCurlyBraceOpen:
            case TJSONToken::tkSquaredBraceOpen:
                if (open.size() == kMaxNesting)
                    Raise("Nesting deeper than " + std::to_string(kMaxNesting) + " levels.");
                value = TVellJsonValue::Create();
                if (token == TJSONToken::tkCurlyBraceOpen) {
                    value->SetEmptyObject();
                } else {
                    value->SetEmptyArray();
                }
                opens = true;
                break;
            case TJSONToken::tkColon:  // yields no value
                break;
            default:
                RaiseWithToken("Unexpected token (", ") encountered.");
        }

        if (open.empty()) {
            root = value;
        } else if (TVellJsonValue& parent = *open.back().Value; parent.IsObject()) {
            parent.Add(open.back().MemberName, value);
        } else if (value) {
            parent.AppendNewElement(value);
        } else if (parent.Count() > 0) {
            Raise("Empty element encountered.");
        }

        if (opens) {
            open.push_back({value, {}});
            token = NextToken();
            const bool closesAtOnce = token == (value->IsObject() ? TJSONToken::tkCurlyBraceClose
                                                                  : TJSONToken::tkSquaredBraceClose);
            if (!closesAtOnce) {
                if (value->IsObject()) readMemberName(open.back());
                continue;
            }
            open.pop_back();
        }

        // A value is complete: read on in the containers it closes, up to the next value due.
        for (;;) {
            if (open.empty()) return root;
            token = NextToken();
            TOpenContainer& container = open.back();
            const bool isObject = container.Value->IsObject();
            const TJSONToken close =
                isObject ? TJSONToken::tkCurlyBraceClose : TJSONToken::tkSquaredBraceClose;
            if (token == close) {
                open.pop_back();
                continue;
            }
            if (token != TJSONToken::tkComma) RaiseWithToken("Expected , or ], got token \"", "\".");
            token = NextToken();
            if (!isObject) {
                if (token == close) RaiseWithToken("Unexpected token (", ") encountered.");
                break;
            }
            if (token == close) {
                open.pop_back();
                continue;
            }
            readMemberName(container);
            break;
        }
    }
}

}  // namespace lodestar
