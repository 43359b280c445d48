// The settings line list, text files, whole-file replacement and the code page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/ansi.h"
#include "common/ini_list.h"
#include "common/stdio_file.h"

namespace {

// Fixture for the settings-list tests: each test gets its own temporary directory, and files are
// written and read in binary so that CR LF pairs, lone CRs, NUL bytes and Ctrl+Z bytes reach the
// code under test exactly as given.
class IniFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    void WriteRaw(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // A file that cannot be opened reads as an empty string, so a check for a missing file has to
    // test for its existence separately, as with new.ini further down.
    std::string ReadRaw(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Walks the list from First through each node's next pointer, so the result shows order and
    // duplicates exactly as the list holds them.
    static std::vector<std::string> Lines(const CIniList& list)
    {
        std::vector<std::string> out;
        for (const IniListNode* n = list.First(); n; n = n->next)
            out.push_back(n->text);
        return out;
    }
};

}  // namespace

// Load keeps only lines of the form name=value with something after '='. It trims outer blanks,
// drops comments (also indented ones), bracketed lines and blank lines, and ends a line at a lone
// CR ("CUT=ab\rcd" keeps only "CUT=ab"). It stores an exact duplicate line once, and it keeps a
// last line that has no line end.
TEST_F(IniFiles, LoadKeepsOnlyDataLines)
{
    const std::string path = Path("a.ini");
    WriteRaw(path,
             "  KEY=5  \r\n"
             "KEY = 5\r\n"
             "KEY=\r\n"
             "KEY\r\n"
             "=5\r\n"
             ";KEY=5\r\n"
             "  ;KEY=5\r\n"
             "[KEY=5]\r\n"
             "\r\n"
             "   \r\n"
             "LF=only\n"
             "TAB=\tx\t\r\n"
             "CUT=ab\rcd\r\n"
             "A=1\r\n"
             "A=1\r\n"
             "LAST=no line end");
    CIniList list;
    ASSERT_EQ(list.Load(path.c_str()), 1);
    const std::vector<std::string> want
        = {"KEY=5", "KEY = 5", "=5", "LF=only", "TAB=\tx\t", "CUT=ab", "A=1", "LAST=no line end"};
    EXPECT_EQ(Lines(list), want);
    EXPECT_EQ(list.Count(), static_cast<int>(want.size()));

    // Loading the same file again adds nothing.
    ASSERT_EQ(list.Load(path.c_str()), 1);
    // A second Load merges into the same list, and every line already present is refused like the
    // repeated "A=1", so the list is unchanged.
    EXPECT_EQ(Lines(list), want);
}

// Names match without regard to case, also for the accented Windows-1252 letters, but nothing is
// folded beyond case. Blanks around '=' belong to the name and the value, so "KEY " finds " 5",
// and plain "KEY" finds the "key=5" line. Among duplicate names the first line wins, and an empty
// name matches nothing, even with "=9" present.
TEST_F(IniFiles, Lookups)
{
    const std::string path = Path("b.ini");
    WriteRaw(path,
             "KEY = 5\r\n"
             "key=5\r\n"
             "gr\xF6\xDF"
             "e=1\r\n"
             "A=1\r\n"
             "A=2\r\n"
             "N1=12abc\r\n"
             "N2=abc\r\n"
             "N3=  -7\r\n"
             "=9\r\n"
             "S=  leading  and inner  \r\n");
    CIniList list;
    ASSERT_EQ(list.Load(path.c_str()), 1);

    struct Case {
        const char* key;
        int found;
        const char* value;
    } strings[] = {
        {"KEY ", 1, " 5"},
        {"KEY", 1, "5"},
        {"Key", 1, "5"},
        {"key", 1, "5"},
        {"GR\xD6\xDF"
         "E",
         1, "1"},
        {"gr\xF6\xDF"
         "e",
         1, "1"},
        {"GROSSE", 0, nullptr},
        {"A", 1, "1"},
        {"", 0, nullptr},
        {"S", 1, "  leading  and inner"},
        {"MISSING", 0, nullptr},
    };
    for (const Case& c : strings) {
        // Preset so that a miss can be seen to leave the caller's buffer untouched.
        char buf[64] = "default";
        EXPECT_EQ(list.GetString(c.key, buf), c.found) << c.key;
        EXPECT_STREQ(buf, c.found ? c.value : "default") << c.key;
    }

    // GetInt reads the leading number like atoi: "12abc" gives 12, "  -7" gives -7, and "abc"
    // gives 0 yet still reports the name as found.
    struct IntCase {
        const char* key;
        int found;
        int value;
    } ints[] = {
        {"A", 1, 1}, {"N1", 1, 12}, {"N2", 1, 0}, {"N3", 1, -7}, {"MISSING", 0, 99},
    };
    for (const IntCase& c : ints) {
        // 99 survives only for a name that is not found.
        int v = 99;
        EXPECT_EQ(list.GetInt(c.key, v), c.found) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
}

// A missing path and a directory both return 0 without clearing lines that are already in the
// list, so the caller's defaults stay in force.
TEST_F(IniFiles, MissingFileLeavesDefaultsAndList)
{
    CIniList list;
    list.AddLine("X=1");
    EXPECT_EQ(list.Load(Path("none.ini").c_str()), 0);
    EXPECT_EQ(list.Load(dir.path().toStdString().c_str()), 0);  // a directory
    EXPECT_EQ(list.Count(), 1);
    int v = 5;
    EXPECT_EQ(list.GetInt("Y", v), 0);
    EXPECT_EQ(v, 5);
}

TEST_F(IniFiles, LongPhysicalLineCountsWithItsFirst400Characters)
{
    // The rest of a line past its first 400 characters is never a line of
    // its own, whatever it holds; a NUL byte ends a line's text, not the line.
    const std::string p1 = "P1=" + std::string(397, 'a');  // 400 characters
    // "RX-File=/" is 9 characters, so with 391 more the line fills exactly 400. The
    // "RX_DispMode=5" behind it falls past the cut and is lost, and the next physical line gives
    // 0.
    const std::string path391 = "RX-File=/" + std::string(391, 'a');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> lines;
        const char* key;
        int expected;  // value of key, -1: not found
    };
    const Case cases[] = {
        {"piece after 400 characters", p1 + "P2=5\r\n", {p1}, "P2", -1},
        {"saved path followed by a key",
         path391 + "RX_DispMode=5\r\nRX_DispMode=0\r\n",
         {path391.substr(0, 400), "RX_DispMode=0"},
         "RX_DispMode",
         0},
        {"exactly 400 characters", p1 + "\r\nP2=7\r\n", {p1, "P2=7"}, "P2", 7},
        {"keys deep in a long line",
         std::string(1, 'X') + "=" + std::string(398, 'x') + "K=1" + std::string(397, 'y') + "K=2\nK=3\n",
         {"X=" + std::string(398, 'x'), "K=3"},
         "K",
         3},
        {"NUL byte inside a line", std::string("A=1\0B=2\nC=3\n", 12), {"A=1", "C=3"}, "B", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("long.ini");
        WriteRaw(path, c.bytes);
        CIniList list;
        ASSERT_EQ(list.Load(path.c_str()), 1);
        EXPECT_EQ(Lines(list), c.lines);
        // Starting at -1 means a name that is not found leaves the expected -1 in place.
        int v = -1;
        EXPECT_EQ(list.GetInt(c.key, v), c.expected >= 0 ? 1 : 0);
        EXPECT_EQ(v, c.expected);
    }
}

// Lines put through the API are held whole: names of 250 and 199 characters are compared in full,
// and a 350-character value is returned intact.
TEST_F(IniFiles, LongLinesAreHeldWholeForLookups)
{
    CIniList list;
    const std::string longKey(250, 'K');
    const std::string longValue(350, 'v');
    // Names that agree in their first 199 characters must not match each other.
    EXPECT_EQ(list.PutString(longKey.c_str(), "long"), 1);
    EXPECT_EQ(list.PutString(longKey.substr(0, 199).c_str(), "short"), 1);
    EXPECT_EQ(list.PutString("PATH", longValue.c_str()), 1);

    std::string s;
    EXPECT_EQ(list.GetString(longKey.c_str(), s), 1);
    EXPECT_EQ(s, "long");
    EXPECT_EQ(list.GetString(longKey.substr(0, 199).c_str(), s), 1);
    EXPECT_EQ(s, "short");
    // A 200-character prefix of the long name was never put, so no prefix or truncated-name
    // matching takes place.
    EXPECT_EQ(list.GetString(longKey.substr(0, 200).c_str(), s), 0);
    EXPECT_EQ(list.GetString("PATH", s), 1);
    EXPECT_EQ(s, longValue);

    // A fixed buffer gets the value cut at its size, nothing past it.
    char small[8 + 4];
    // The 8-byte limit gives 7 characters plus the terminator, and the four '#' bytes behind it
    // prove that nothing is written past the limit.
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(list.GetString("PATH", small, 8), 1);
    EXPECT_STREQ(small, "vvvvvvv");
    EXPECT_EQ(std::string(small + 8, 4), "####");

    // Saved and loaded again, a line under 400 characters comes back whole.
    const std::string path = Path("whole.ini");
    // "PATH=" plus 350 characters makes 355, under the 400-character load limit, so the value
    // survives the round trip.
    ASSERT_EQ(list.Save(path.c_str()), 1);
    CIniList back;
    ASSERT_EQ(back.Load(path.c_str()), 1);
    EXPECT_EQ(back.GetString("PATH", s), 1);
    EXPECT_EQ(s, longValue);
}

// Put refuses only an identical line and appends a different value under the same name. AddLine
// keeps a bracketed line that Load would drop.
TEST_F(IniFiles, PutsAndAddLine)
{
    CIniList list;
    EXPECT_EQ(list.AddLine("[DIV]"), 1);
    EXPECT_EQ(list.PutInt("A", 1), 1);
    EXPECT_EQ(list.PutInt("A", 1), 0);    // identical line refused
    EXPECT_EQ(list.PutInt("A", -25), 1);  // a second, different value is kept
    EXPECT_EQ(list.PutInt("Z", 0), 1);
    EXPECT_EQ(list.PutString("E", ""), 1);
    EXPECT_EQ(list.PutString("T", "Text with  blanks"), 1);
    EXPECT_EQ(Lines(list), (std::vector<std::string> {"[DIV]", "A=1", "A=-25", "Z=0", "E=", "T=Text with  blanks"}));
    // FindLine counts from 1 and needs an exact, case-sensitive match of the whole line: "[DIV]"
    // is 1 and "A=-25" is 3. A prefix or a different case gives 0.
    EXPECT_EQ(list.FindLine("A=-25"), 3);
    EXPECT_EQ(list.FindLine("a=-25"), 0);
    EXPECT_EQ(list.FindLine("A=-2"), 0);
    int v = 0;
    EXPECT_EQ(list.GetInt("a", v), 1);
    EXPECT_EQ(v, 1);
    // Clear returns 1 also on a list that is already empty, as the second call shows.
    EXPECT_EQ(list.Clear(), 1);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_EQ(list.FindLine("A=1"), 0);
    EXPECT_EQ(list.Clear(), 1);
}

// Save writes every line with CR LF, keeps the file's permission bits, and replaces longer old
// contents completely without leaving a second file behind.
TEST_F(IniFiles, SaveWritesCrLfAndReplacesTheFile)
{
    const std::string path = Path("s.ini");
    WriteRaw(path, "OLD=1\r\nOLDER=2\r\nLONGER CONTENT THAN THE NEW ONE\r\n");
    ::chmod(path.c_str(), 0640);
    CIniList list;
    list.AddLine("[DIV]");
    list.PutInt("X", 3);
    list.PutString("Y", "\xE4\xF6\xFC");
    ASSERT_EQ(list.Save(path.c_str()), 1);
    EXPECT_EQ(ReadRaw(path), "[DIV]\r\nX=3\r\nY=\xE4\xF6\xFC\r\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing but the file itself is left in the directory.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    CIniList back;
    ASSERT_EQ(back.Load(path.c_str()), 1);
    // The reload loses "[DIV]" because Load keeps only name=value lines.
    EXPECT_EQ(Lines(back), (std::vector<std::string> {"X=3", "Y=\xE4\xF6\xFC"}));

    // An empty list writes nothing and leaves the file as it was.
    CIniList empty;
    // An empty list returns 0 and neither truncates an existing file nor creates a new one.
    EXPECT_EQ(empty.Save(path.c_str()), 0);
    EXPECT_EQ(ReadRaw(path), "[DIV]\r\nX=3\r\nY=\xE4\xF6\xFC\r\n");
    EXPECT_EQ(empty.Save(Path("new.ini").c_str()), 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("new.ini"))));

    // A file that cannot be created.
    EXPECT_EQ(list.Save(Path("no/such/dir.ini").c_str()), 0);
}

// Text mode, the default, turns each "\n" into CR LF on writing through both calls. Passing false
// opens in binary mode, so the appended "\nz" stays untranslated.
TEST_F(IniFiles, StdioFileTextAndBinary)
{
    const std::string path = Path("t.txt");
    {
        StdioFile f;
        ASSERT_TRUE(f.Open(path.c_str(), StdioFile::Write));
        EXPECT_TRUE(f.WriteString("one\ntwo\n"));
        EXPECT_TRUE(f.WriteBytes("x\ny", 3));
        EXPECT_TRUE(f.Close());
    }
    EXPECT_EQ(ReadRaw(path), "one\r\ntwo\r\nx\r\ny");
    {
        StdioFile f;
        ASSERT_TRUE(f.Open(path.c_str(), StdioFile::Append, false));
        EXPECT_TRUE(f.WriteString("\nz"));
        EXPECT_TRUE(f.Close());
    }
    EXPECT_EQ(ReadRaw(path), "one\r\ntwo\r\nx\r\ny\nz");

    WriteRaw(path, "ab\r\ncd\nlone\rcr\r\nlast\x1Ahidden");
    StdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), StdioFile::Read));
    char buf[5];
    std::vector<std::string> got;
    // In text mode CR LF reads as "\n", a lone CR stays, and the Ctrl+Z ends the file. The 5-byte
    // buffer holds 4 characters, so "lone\rcr\r\n" comes back as "lone" and then "\rcr\n".
    while (f.ReadString(buf, sizeof buf))
        got.push_back(buf);
    EXPECT_EQ(got, (std::vector<std::string> {"ab\n", "cd\n", "lone", "\rcr\n", "last"}));
    // After the end mark every further read keeps returning false.
    EXPECT_FALSE(f.ReadString(buf, sizeof buf));
    f.Close();

    StdioFile raw;
    // Binary reading keeps the CR LF as it is.
    ASSERT_TRUE(raw.Open(path.c_str(), StdioFile::Read, false));
    char big[64];
    ASSERT_TRUE(raw.ReadString(big, sizeof big));
    EXPECT_STREQ(big, "ab\r\n");

    StdioFile missing;
    EXPECT_FALSE(missing.Open(Path("none").c_str(), StdioFile::Read));
    EXPECT_FALSE(missing.IsOpen());
}

// The contents are written byte for byte, NUL included. A missing directory or a directory in the
// file's place fails without leaving any file behind, so the count stays at the one good file.
TEST_F(IniFiles, ReplaceFileContentsFailsWithoutTouching)
{
    const std::string path = Path("r.dat");
    EXPECT_TRUE(ReplaceFileContents(path, std::string("a\0b", 3)));
    EXPECT_EQ(ReadRaw(path), std::string("a\0b", 3));
    EXPECT_FALSE(ReplaceFileContents(Path("missing/r.dat"), "x"));
    EXPECT_FALSE(ReplaceFileContents(dir.path().toStdString(), "x"));  // a directory
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Every byte from 1 to 255 maps to exactly one character and back. Code points the code page
// leaves undefined, such as 0x81, pass through as the same code point, which keeps the round trip
// lossless.
TEST(Ansi, Windows1252RoundTrip)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    const QString q = AnsiToQString(all);
    ASSERT_EQ(q.size(), 255);
    EXPECT_EQ(QStringToAnsi(q), all);

    struct Case {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {0x80, 0x20AC}, {0x8A, 0x0160}, {0x93, 0x201C}, {0x99, 0x2122}, {0x9F, 0x0178},
        {0x81, 0x0081}, {0xA0, 0x00A0}, {0xE4, 0x00E4}, {0xFF, 0x00FF}, {'A', 'A'},
    };
    for (const Case& c : cases) {
        const std::string one(1, static_cast<char>(c.byte));
        EXPECT_EQ(AnsiToQString(one), QString(QChar(c.unicode))) << int(c.byte);
    }
    // Characters the code page lacks become '?', one per character.
    EXPECT_EQ(QStringToAnsi(QString::fromUtf8("a\u0416b\U0001F600c")), "a?b?c");
    // An embedded NUL does not end the conversion, so all three bytes come through.
    EXPECT_EQ(AnsiToQString(std::string("a\0b", 3)).size(), 3);
}

// Box texts: the program's Windows-1252 text with file names and system
// texts in UTF-8 among it. Each name reads as the system names it, each
// program umlaut as Windows-1252, a byte that begins no well-formed UTF-8
// sequence as Windows-1252.
TEST(Ansi, BoxTextsShowFileNamesAsTheSystemNamesThem)
{
    // Each case is traced byte by byte: a well-formed UTF-8 sequence is decoded as one character.
    // Any byte of an overlong, surrogate, out-of-range, cut-off or unfollowed sequence is taken
    // alone as Windows-1252, as is a lone follower byte.
    const struct {
        const char* name;
        std::string bytes;
        const char* shown;  // UTF-8
    } cases[] = {
        {"program umlaut",
         "ge\xF6"
         "ffnet, \xB1 5\xB0, \x80",
         "ge\u00f6ffnet, \u00b1 5\u00b0, \u20ac"},
        {"start folder", "/tmp/Kan\xC3\xA4le \xC3\xBC/LUTERM.INI cannot be read:",
         "/tmp/Kan\u00e4le \u00fc/LUTERM.INI cannot be read:"},
        {"name inside a program text",
         "Die Datei fehlt \xC3\xA4.scr kann nicht ge\xF6"
         "ffnet werden.",
         "Die Datei fehlt \u00e4.scr kann nicht ge\u00f6ffnet werden."},
        {"beyond Windows-1252", "\xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80", "\u0416 \u20ac \U0001F600"},
        {"name that is no UTF-8", "Kan\xE4le", "Kan\u00e4le"},
        {"overlong", "\xC0\x80 \xE0\x80\xAF", "\u00c0\u20ac \u00e0\u20ac\u00af"},
        {"surrogate", "\xED\xA0\x80", "\u00ed\u00a0\u20ac"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\u00f4\u0090\u20ac\u20ac"},
        {"cut off at the end", "ab\xC3", "ab\u00c3"},
        {"lead without its follower", "\xC3z \xE2\x82z", "\u00c3z \u00e2\u201az"},
        {"follower alone", "\xA4\x93", "\u00a4\u201c"},
    };
    // The same bytes are also checked on the standard-error path, which must show the same
    // characters after re-encoding.
    for (const auto& c : cases) {
        EXPECT_EQ(BoxTextToQString(c.bytes), QString::fromUtf8(c.shown)) << c.name;
        // Standard error gets the same characters in the locale's encoding.
        EXPECT_EQ(BoxTextToLocal(c.bytes), QString::fromUtf8(c.shown).toLocal8Bit().toStdString()) << c.name;
    }
    // The name that is already UTF-8 passes through unchanged, and the single Windows-1252 program
    // byte comes out as its two-byte UTF-8 form.
    EXPECT_EQ(BoxTextToLocal("Kan\xC3\xA4le ge\xF6"
                             "ffnet"),
              "Kan\xC3\xA4le ge\xC3\xB6"
              "ffnet");
}
