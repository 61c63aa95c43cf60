/*
 * Checks TIniDocument, which keeps every line of the text it reads and writes it back unchanged
 * apart from the keys it sets. Sections and keys are looked up ignoring case, and values are read
 * with quotes stripped and blanks trimmed. Writes that would add a line or a section to the file
 * are refused, and files are read whole and replaced whole.
 */
#include "lib/ini/IniDocument.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "lib/base/AtomicFile.h"
#include "support/TempFolder.h"

namespace lodestar {
namespace {

// Counts the entries in the folder so the test can show that no temporary file was left behind.
std::size_t EntryCount(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(IniDocument, WritesBackWhatItDoesNotKnow) {
    TIniDocument ini;
    ini.LoadFromText(
        "\xEF\xBB\xBF; written by hand\r\n"
        "orphan=before any section\r\n"
        "[Main]\r\n"
        "x=10\r\n"
        "  ; a comment between keys\r\n"
        "Unknown = kept \r\n"
        "\r\n"
        "[Plugins]\r\n"
        "not a pair\r\n"
        "name=\"quoted\"\r\n");
    EXPECT_TRUE(ini.WriteInteger("main", "X", 25));     // replaces the line, found ignoring case
    EXPECT_TRUE(ini.WriteBool("Main", "OnTop", true));  // a new key follows the section's last key
    EXPECT_TRUE(ini.WriteString("HotKeys", "ShowMainWindow", "Ctrl+Win+M"));  // a new section at the end
    EXPECT_EQ(ini.SaveToText(),
              "\xEF\xBB\xBF; written by hand\r\n"
              "orphan=before any section\r\n"
              "[Main]\r\n"
              "X=25\r\n"
              "  ; a comment between keys\r\n"
              "Unknown = kept \r\n"
              "OnTop=1\r\n"
              "\r\n"
              "[Plugins]\r\n"
              "not a pair\r\n"
              "name=\"quoted\"\r\n"
              "\r\n"
              "[HotKeys]\r\n"
              "ShowMainWindow=Ctrl+Win+M\r\n");
    EXPECT_EQ(ini.ReadValue("Main", "orphan"), std::nullopt);  // keys before any section belong to none

    TIniDocument fresh;
    EXPECT_TRUE(fresh.WriteString("Editor", "x", "1"));
    EXPECT_TRUE(fresh.WriteString("Main", "Tray", "0"));
    // A document that was not loaded from text writes plain \n line ends and a blank line between
    // sections; the loaded one kept its \r\n and byte order mark.
    EXPECT_EQ(fresh.SaveToText(), "[Editor]\nx=1\n\n[Main]\nTray=0\n");
}

TEST(IniDocument, LooksUpIgnoringCaseAndReadsValuesAsWindowsDoes) {
    TIniDocument ini;
    ini.LoadFromText(
        "[Main]\n"
        "CEPath =  /opt/my editor/bin  \n"
        "Quoted=\"  spaced  \"\n"
        "Single=' x '\n"
        "Half=\"open\n"
        "Mixed=\"a'\n"
        "Inner=a \"b\" c\n"
        "Twice=\"\"x\"\"\n"
        "Empty=\n"
        "Dup=first\n"
        "dup=second\n"
        "; Comment=not a key\n"
        "[main]\n"
        "Later=the first section of a name wins\n");
    struct Case {
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"cepath", "/opt/my editor/bin"},
        {"QUOTED", "  spaced  "},
        {"Single", " x "},
        {"Half", "\"open"},
        {"Mixed", "\"a'"},
        {"Inner", "a \"b\" c"},
        {"Twice", "\"x\""},
        {"Empty", ""},
        {"DUP", "first"},
        {"; Comment", std::nullopt},
        {"Later", std::nullopt},
        {"Missing", std::nullopt},
    };
    // "MAIN" finds [Main]. A matching pair of quotes is stripped once, an unmatched quote is kept,
    // the first of two keys that differ only in case wins, and a second section with the same name
    // is not searched.
    for (const auto& c : cases) EXPECT_EQ(ini.ReadValue("MAIN", c.key), c.value) << c.key;
    EXPECT_TRUE(ini.SectionExists("mAIN"));
    EXPECT_FALSE(ini.SectionExists("Editor"));
    EXPECT_TRUE(ini.ValueExists("main", "empty"));
    EXPECT_EQ(ini.ReadString("Main", "Missing", "default"), "default");
    EXPECT_EQ(ini.ReadString("Nowhere", "x", "default"), "default");

    // Values that only quotes keep as they are go out in quotes.
    for (std::string value : {"  spaced  ", "\"quoted\"", "'single'", "", "plain", "a=b;c"}) {
        ASSERT_TRUE(ini.WriteString("Main", "Round", value)) << value;
        TIniDocument reread;
        reread.LoadFromText(ini.SaveToText());
        EXPECT_EQ(reread.ReadValue("Main", "Round"), value);
    }
}

TEST(IniDocument, TypedValues) {
    TIniDocument ini;
    ini.LoadFromText(
        "[T]\na=12\nb=-3\nc=+4\nd= 7 "
        "\ne=0x10\nf=abc\ng=\nh=99999999999\ni=1.5\nj=\"5\"\nk=true\nl=0\nm=-1\n");
    struct Case {
        const char* key;
        int integer;   // read with the fallback 42
        bool boolean;  // read with the fallback true
    } cases[] = {
        {"a", 12, true}, {"b", -3, true}, {"c", 4, true},  {"d", 7, true},     {"e", 42, true},
        {"f", 42, true}, {"g", 42, true}, {"h", 42, true}, {"i", 42, true},    {"j", 5, true},
        {"k", 42, true}, {"l", 0, false}, {"m", -1, true}, {"none", 42, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadInteger("T", c.key, 42), c.integer) << c.key;
        // A boolean is read as an integer: 0 is false, any other number is true, and text that is
        // not a number gives the fallback.
        EXPECT_EQ(ini.ReadBool("T", c.key, true), c.boolean) << c.key;
    }
    EXPECT_FALSE(ini.ReadBool("T", "k", false));  // a word is no integer: the fallback

    // The lowest int is written and read back unchanged.
    ASSERT_TRUE(ini.WriteInteger("T", "a", -2147483647 - 1));
    EXPECT_EQ(ini.ReadInteger("T", "a", 0), -2147483647 - 1);
    ASSERT_TRUE(ini.WriteBool("T", "l", true));
    // true is stored as "1".
    EXPECT_EQ(ini.ReadValue("T", "l"), "1");
}

TEST(IniDocument, RefusesWhatWouldBreakTheFile) {
    TIniDocument ini;
    ini.LoadFromText("[Main]\nx=1\n");
    const std::string before = ini.SaveToText();
    // A line break in the value would start a new section, so the write is refused.
    EXPECT_FALSE(ini.WriteString("Main", "CEPath", "/tmp/a\n[Evil]\nx=2"));
    EXPECT_FALSE(ini.WriteString("Main", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("Main", "", "1"));
    EXPECT_FALSE(ini.WriteString("Main", " x", "1"));
    EXPECT_FALSE(ini.WriteString("Main", "[x", "1"));
    EXPECT_FALSE(ini.WriteString("Main", ";x", "1"));
    EXPECT_FALSE(ini.WriteString("Ma]in", "x", "1"));
    // Section names are read trimmed: one with blanks at its ends would not be found again.
    EXPECT_FALSE(ini.WriteString(" Main", "y", "1"));
    EXPECT_FALSE(ini.WriteString("Other\t", "y", "1"));
    EXPECT_FALSE(ini.WriteString("", "x", "1"));
    // A carriage return inside a value is refused as well.
    EXPECT_FALSE(ini.WriteString("Main", "x", "carriage\rreturn"));
    // None of the refused writes changed the document.
    EXPECT_EQ(ini.SaveToText(), before);

    ini.DeleteKey("MAIN", "X");
    EXPECT_FALSE(ini.ValueExists("Main", "x"));
    // Deleting the only key leaves its section header in place.
    EXPECT_EQ(ini.SaveToText(), "[Main]\n");
}

// Carriage returns at the end of a line belong to its line end, however many there are and
// whatever ends the other lines, so a value never ends in one and reads back the same once saved.
TEST(IniDocument, CarriageReturnsEndingALineAreNoPartOfIt) {
    // Each text has trailing carriage returns at the end of a line, followed by \n or by nothing.
    for (const std::string text : {"[A]\nk=v\r\r", "[A]\r\nk=v\r\r\r\n", "[A]\nk=v\r\n[B]\nj=w\r\r\n"}) {
        TIniDocument ini;
        ini.LoadFromText(text);
        EXPECT_EQ(ini.ReadValue("A", "k"), "v");
        TIniDocument reread;
        reread.LoadFromText(ini.SaveToText());
        EXPECT_EQ(reread.ReadValue("A", "k"), "v");
        EXPECT_EQ(reread.SaveToText(), ini.SaveToText());
    }
}

TEST(IniDocument, FilesAreReadAndReplacedWhole) {
    const TTempFolder folder;
    const auto file = folder.Path() / "lz.ini";
    std::error_code error;

    TIniDocument ini;
    ini.LoadFromText("[Stale]\nx=1\n");
    // Loading a missing file succeeds, reports no error and clears the stale content.
    EXPECT_TRUE(ini.LoadFromFile(file, error)) << "a missing file is an empty document";
    EXPECT_FALSE(error);
    EXPECT_EQ(ini.SaveToText(), "");

    ASSERT_TRUE(ini.WriteString("Main", "CEPath", "/usr/bin/editor"));
    ASSERT_TRUE(ini.SaveToFile(file, error)) << error.message();
    EXPECT_EQ(ReadFileBytes(file), "[Main]\nCEPath=/usr/bin/editor\n");

    // A mode other than the default shows whether replacing the file keeps the old mode.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    TIniDocument reread;
    ASSERT_TRUE(reread.LoadFromFile(file, error));
    EXPECT_EQ(reread.ReadValue("main", "cepath"), "/usr/bin/editor");
    ASSERT_TRUE(reread.WriteInteger("Main", "x", 3));
    ASSERT_TRUE(reread.SaveToFile(file, error));
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u) << "the mode is carried over";
    EXPECT_EQ(EntryCount(folder.Path()), 1u) << "no temporary file is left";

    // A folder where the file should be: reading and writing fail and nothing is left behind.
    const auto blocked = folder.Path() / "blocked.ini";
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(reread.LoadFromFile(blocked, error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(reread.SaveToFile(blocked, error));
    EXPECT_TRUE(error);
    EXPECT_FALSE(reread.SaveToFile(folder.Path() / "missing" / "lz.ini", error));
    // Only lz.ini and the blocked folder remain; saving into a missing folder left nothing behind.
    EXPECT_EQ(EntryCount(folder.Path()), 2u);
}

}  // namespace
}  // namespace lodestar
