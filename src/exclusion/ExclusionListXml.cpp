// The XML form of an exclusion list:
//   <ExclusionList version="3.0"><Rules><Rule>*.ads.example</Rule><Rule
//   type="pcre">^ad</Rule></Rules></ExclusionList>
// pugixml never fetches or expands entities and skips any DOCTYPE, so a document cannot pull in
// outside content.

#include <istream>
#include <iterator>
#include <ostream>
#include <pugixml.hpp>

#include "exclusion/ExclusionList.h"
#include "exclusion/ExclusionRegex.h"
#include "lib/base/TextUtils.h"

namespace lodestar {

namespace {

constexpr const char* kRootElement = "ExclusionList";
constexpr const char* kRulesElement = "Rules";
constexpr const char* kRuleElement = "Rule";
constexpr const char* kTypeAttribute = "type";
constexpr const char* kPcreType = "pcre";
// Accepted on load as another name for the wildcard type, but saving never writes it.
constexpr std::string_view kWildcardType = "wldc";

}  // namespace

bool TExclusionList::SaveToStream(std::ostream& AStream) const {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    pugi::xml_node root = document.append_child(kRootElement);
    root.append_attribute("version") = "3.0";
    pugi::xml_node rules = root.append_child(kRulesElement);
    for (const IExclusionItemPtr& item : FList) {
        pugi::xml_node rule = rules.append_child(kRuleElement);
        // Wildcard rules are written without a type attribute, which LoadFromStream reads as a
        // wildcard.
        if (item->GetItemFormat() == eifPcre) rule.append_attribute(kTypeAttribute) = kPcreType;
        // AsString puts the stars back, so SetExclusion on load recovers the same kind of rule.
        rule.text().set(item->AsString().c_str());
    }
    document.save(AStream, "  ", pugi::format_indent, pugi::encoding_utf8);
    AStream.flush();
    // The stream's state after the flush is the only report of a failed write.
    return AStream.good();
}

// Appends without clearing the list. It is false only for empty input, text pugixml cannot parse,
// or no ExclusionList/Rules element, and true even when every rule was skipped.
bool TExclusionList::LoadFromStream(std::istream& AStream) {
    const std::string bytes{std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>()};
    pugi::xml_document document;
    if (bytes.empty() || !document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default)) return false;
    const pugi::xml_node rules = document.child(kRootElement).child(kRulesElement);
    if (!rules) return false;
    for (const pugi::xml_node& rule : rules.children()) {
        // Rule names are compared ignoring ASCII case, so <rule> loads too, whereas the root and
        // Rules names must match exactly.
        if (rule.type() != pugi::node_element || !EqualsIgnoringAsciiCase(rule.name(), kRuleElement))
            continue;
        const std::string_view type = rule.attribute(kTypeAttribute).value();
        const std::string_view text = rule.text().get();
        if (EqualsIgnoringAsciiCase(type, kPcreType)) {
            // The expression must compile as written, before SetExclusion trims it.
            if (TExclusionRegex::Compile(text)) AddExclusion(text, eifPcre);
        } else if (IsBlank(type) || EqualsIgnoringAsciiCase(type, kWildcardType)) {
            // Empty texts and invalid rules are dropped by AddExclusion, and duplicates in the
            // file are all kept.
            AddExclusion(text, eifWildcard);
        }
    }
    return true;
}

}  // namespace lodestar
