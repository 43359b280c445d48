// Where the programs find their help texts, what they say when no editor
// can show one, and where the tests themselves keep settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <string>
#include <unistd.h>

#include "common/msg.h"
#include "platform/port_map.h"
#include "platform/text_editor.h"

namespace {

namespace fs = std::filesystem;

// /proc/self/exe links to the running executable, so its parent path is the program folder.
std::string ProgramDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

TEST(HelpFiles, StartDirectoryFirstThenTheProgramFolder)
{
    // This program has no application object: the program folder comes
    // from the executable's own path.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    const fs::path start = fs::path(std::getenv("LU_TEST_HOME")) / "start";
    fs::create_directories(start);
    // The start folder under the test home is set as the settings directory, and HelpFilePath
    // looks there first.
    plat::SetSettingsDir(start.string());
    std::ofstream(start / "LUTERM.HLP") << "local help\r\n";
    fs::create_directories(start / "CW.HLP");  // a folder of that name is no help text
    struct Case {
        const char* name;
        std::string expected;
    };
    // A file present in the start folder wins. A missing one falls back to the program folder, and
    // so does a folder that only has the file's name.
    const Case cases[] = {
        {"LUTERM.HLP", (start / "LUTERM.HLP").string()},
        {"LuICOM.TXT", ProgramDir() + "/LuICOM.TXT"},
        {"CW.HLP", ProgramDir() + "/CW.HLP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HelpFilePath(c.name), c.expected);
    }
    // The settings directory is cleared so later tests are not affected.
    plat::SetSettingsDir("");
}

TEST(HelpFiles, ShippedTextsStandBesideThePrograms)
{
    // Windows-1252 text with CR LF line ends, every line.
    for (const char* name : {"LuICOM.TXT", "LUTERM.HLP", "CW.HLP"}) {
        SCOPED_TRACE(name);
        std::ifstream in(ProgramDir() + "/" + name, std::ios::binary);
        ASSERT_TRUE(in.good());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        ASSERT_GT(text.size(), 200u);
        size_t lf = 0;
        // Every LF must follow a CR; lf counts the lines so a failure names the line.
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++lf;
                EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << lf;
            }
        }
        // The last line must also end with CR LF.
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    }
}

TEST(HelpFiles, NoEditorIsReportedOnStandardError)
{
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // PATH pointing nowhere leaves RunNotepad without any editor to start.
    setenv("PATH", "/nonexistent", 1);
    testing::internal::CaptureStderr();
    const int result = RunNotepad("CW.HLP");
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(result, 0);
    // The whole stderr output must be exactly this one line.
    EXPECT_EQ(err, "No text editor found to show CW.HLP\n");
}

TEST(TestHome, SettingsOfTheTestsStayOutOfTheRealHome)
{
    // The real home comes from the password database, independent of HOME, which the tests can
    // redirect.
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    const std::string realConfig = std::string(pw->pw_dir) + "/.config";
    const std::string own = std::getenv("LU_TEST_HOME") ? std::getenv("LU_TEST_HOME") : "";
    ASSERT_FALSE(own.empty());
    const std::string paths[] = {
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString(),
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString(),
        QSettings(QStringLiteral("LuTerm"), QStringLiteral("LuTerm")).fileName().toStdString(),
        QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().toStdString(),
    };
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        // rfind(x, 0) == 0 tests whether the path starts with x.
        EXPECT_EQ(p.rfind(own + "/", 0), 0u);
        EXPECT_NE(p.rfind(realConfig, 0), 0u);
    }
}

}  // namespace
