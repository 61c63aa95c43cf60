// The layers of src/ as the build names them: a file may include only from its own folder and
// from the folders of the targets its CMakeLists links (and theirs), and Qt only in ui/ and app/.
// The include root is src/ for every target, so only this test keeps an include from reaching
// past the layers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace lodestar {
namespace {

namespace fs = std::filesystem;

// LODESTAR_SOURCE_DIR must be defined when this test is compiled; every walk below starts at its
// src/ folder.
const fs::path kSourceRoot = fs::path(LODESTAR_SOURCE_DIR) / "src";

// Returns the whole file as text; a file that cannot be opened reads as empty.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every lodestar_ word in order, duplicates kept: "PUBLIC lodestar_core PRIVATE m" gives
// {"lodestar_core"}.
std::vector<std::string> LodestarTargets(const std::string& words) {
    static const std::regex kTarget(R"(\blodestar_\w+)");
    std::vector<std::string> targets;
    for (std::sregex_iterator it(words.begin(), words.end(), kTarget), end; it != end; ++it)
        targets.push_back(it->str());
    return targets;
}

struct TLayers {
    std::map<std::string, std::string> FolderTarget;             // "lib/base" -> "lodestar_lib_base"
    std::map<std::string, std::set<std::string>> TargetDepends;  // the targets each one names

    // Depth-first walk over TargetDepends that includes the start target; the seen set stops
    // cycles, and a target with no entry is a leaf. With core -> {lib_base} and lib_base -> {}, it
    // returns {core, lib_base}.
    std::set<std::string> Closure(const std::string& target) const {
        std::set<std::string> seen{target};
        std::vector<std::string> todo{target};
        while (!todo.empty()) {
            const std::string next = todo.back();
            todo.pop_back();
            const auto found = TargetDepends.find(next);
            if (found == TargetDepends.end()) continue;
            for (const auto& depend : found->second)
                if (seen.insert(depend).second) todo.push_back(depend);
        }
        return seen;
    }
};

// A folder's owner comes from the first of three patterns that matches, each at its first
// occurrence: lodestar_library(name ...) gives "lodestar_" + name, then add_library and
// target_sources give the name as written. A folder with none of them gets no entry. Dependencies
// come from every lodestar_library and target_link_libraries call, up to its first closing
// parenthesis. So "lodestar_library(core lodestar_lib_base)" maps the folder to lodestar_core and
// records lodestar_lib_base as its dependency.
TLayers ReadLayers() {
    static const std::regex kLibrary(R"(lodestar_library\((\w+)([^)]*)\))");
    static const std::regex kAddLibrary(R"(add_library\((lodestar_\w+))");
    static const std::regex kSources(R"(target_sources\((lodestar_\w+))");
    static const std::regex kLinks(R"(target_link_libraries\((lodestar_\w+)([^)]*)\))");
    TLayers layers;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot)) {
        if (entry.path().filename() != "CMakeLists.txt") continue;
        const std::string folder = fs::relative(entry.path().parent_path(), kSourceRoot).string();
        const std::string text = ReadText(entry.path());
        std::smatch match;
        std::string owner;
        for (const auto* pattern : {&kLibrary, &kAddLibrary, &kSources}) {
            if (owner.empty() && std::regex_search(text, match, *pattern))
                owner = pattern == &kLibrary ? "lodestar_" + match[1].str() : match[1].str();
        }
        if (!owner.empty()) layers.FolderTarget[folder] = owner;
        for (std::sregex_iterator it(text.begin(), text.end(), kLibrary), end; it != end; ++it)
            for (const auto& depend : LodestarTargets((*it)[2].str()))
                layers.TargetDepends["lodestar_" + (*it)[1].str()].insert(depend);
        for (std::sregex_iterator it(text.begin(), text.end(), kLinks), end; it != end; ++it)
            for (const auto& depend : LodestarTargets((*it)[2].str())) layers.TargetDepends[(*it)[1].str()].insert(depend);
    }
    return layers;
}

// Matches whole path segments, so "ui" and "ui/x" qualify but "uikit" does not.
bool QtMayAppear(const std::string& folder) {
    return folder == "ui" || folder.starts_with("ui/") || folder == "app" || folder.starts_with("app/");
}

TEST(Layering, IncludesFollowTheTargetsTheBuildNames) {
    const TLayers layers = ReadLayers();
    // A folder may name a target declared elsewhere through target_sources, which is how
    // platform/linux maps to lodestar_platform.
    ASSERT_EQ(layers.FolderTarget.at("core"), "lodestar_core");
    ASSERT_EQ(layers.FolderTarget.at("platform/linux"), "lodestar_platform");
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    // Matches <QString>, <QtCore/QTimer> and <qglobal.h>, but not <queue>, which lacks the .h.
    static const std::regex kQtHeader(R"(^(Q[A-Z]\w*|Qt\w*/.*|q\w+\.h)$)");
    std::vector<std::string> faults;
    for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot)) {
        const auto extension = entry.path().extension();
        if (extension != ".h" && extension != ".cpp") continue;
        // Files directly in src/ look up the folder name ".".
        const std::string folder = fs::relative(entry.path().parent_path(), kSourceRoot).string();
        const std::string file = fs::relative(entry.path(), kSourceRoot).string();
        const auto owner = layers.FolderTarget.find(folder);
        if (owner == layers.FolderTarget.end()) {
            faults.push_back(file + ": its folder builds no target");
            continue;
        }
        // The owner is in its own closure, so a file may include from its own folder and from any
        // other folder built into the same target.
        const std::set<std::string> allowed = layers.Closure(owner->second);
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            if (!std::regex_search(line, match, kInclude)) continue;
            const std::string header = match[2].str();
            // Angle includes are checked only against the Qt rule; they are never mapped to a
            // folder.
            if (match[1].str() == "<") {
                if (std::regex_match(header, kQtHeader) && !QtMayAppear(folder))
                    faults.push_back(file + ": Qt header <" + header + "> outside ui/ and app/");
                continue;
            }
            // Quoted paths are taken from src/: "lib/base/AtomicFile.h" looks up "lib/base", and a
            // bare "Foo.h" looks up an empty folder name.
            const std::string headerFolder = fs::path(header).parent_path().string();
            const auto target = layers.FolderTarget.find(headerFolder);
            if (target == layers.FolderTarget.end()) {
                faults.push_back(file + ": \"" + header + "\" is in no folder of src/");
            } else if (!allowed.contains(target->second)) {
                faults.push_back(file + ": \"" + header + "\" belongs to " + target->second + ", which " +
                                 owner->second + " does not name");
            }
        }
    }
    // Faults are reported one by one as non-fatal failures, so a run lists every bad include
    // rather than stopping at the first.
    for (const auto& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace
}  // namespace lodestar
