// Files on a full disk, files the user may not read or write, values that
// would break a settings file, and what killed saves leave behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/ini_list.h"
#include "common/msg.h"
#include "common/stdio_file.h"
#include "file_access.h"

namespace {

const char* const kNone = "(none)";

class FileSafety : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    static void WriteRaw(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string ReadRaw(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return kNone;
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    QStringList Entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    void TearDown() override
    {
        SetWriteFault(-1);
        SetMsgBoxHook({});
        TakeSettingsNotice();
    }
};

}  // namespace

TEST_F(FileSafety, AppendLandsWholeOrLeavesTheFileAsItWas)
{
    const struct {
        const char* name;
        const char* before;  // kNone: no file
        std::string record;
        bool text;
        long long room;  // bytes the disk takes; -1 enough
        const char* after;
    } cases[] = {
        {"text record with room", "old\r\n", "a\nb\n", true, -1, "old\r\na\r\nb\r\n"},
        {"binary record with room", "x", "a\nb", false, -1, "xa\nb"},
        {"exactly room for the record", "old\r\n", "line\n", true, 6, "old\r\nline\r\n"},
        {"full at the first byte", "old\r\n", "line\n", true, 0, "old\r\n"},
        {"full in the middle", "old\r\n", "line\n", true, 3, "old\r\n"},
        {"full at the last byte", "old\r\n", "line\n", true, 5, "old\r\n"},
        {"missing file with room", kNone, "line\n", true, -1, "line\r\n"},
        {"missing file, disk full", kNone, "line\n", true, 2, kNone},
        {"empty record makes the file", kNone, "", true, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("LOG.TXT");
        ::unlink(path.c_str());
        if (c.before != kNone)
            WriteRaw(path, c.before);
        SetWriteFault(c.room);
        std::string failure = "stale";
        const bool appended = AppendToFile(path.c_str(), c.record, c.text, &failure);
        SetWriteFault(-1);
        const bool fits = c.room < 0
            || c.room >= static_cast<long long>(std::string(c.after).size())
                    - static_cast<long long>(std::string(c.before).size());
        EXPECT_EQ(appended, c.room < 0 || (fits && c.after != std::string(c.before)));
        EXPECT_EQ(ReadRaw(path), c.after);
        if (appended) {
            EXPECT_EQ(failure, "");
        } else {
            EXPECT_EQ(failure,
                      "Write ERROR: " + path + "\nNo space left on device\nNothing was added; the file is as it was.");
        }
        EXPECT_EQ(Entries().size(), c.after == std::string(kNone) ? 0 : 1);
    }
}

TEST_F(FileSafety, AppendToAFileThatCannotBeOpenedIsPassedOverSilently)
{
    for (const std::string& path : {Path("missing/LOG.TXT"), std::string(), dir.path().toStdString()}) {
        SCOPED_TRACE(path);
        std::string failure = "stale";
        EXPECT_FALSE(AppendToFile(path.c_str(), "x\n", true, &failure));
        EXPECT_EQ(failure, "");
    }
    EXPECT_TRUE(Entries().isEmpty());
}

// The same on a real full disk: a small tmpfs, which only root may mount.
TEST_F(FileSafety, AppendOnARealFullDisk)
{
    const std::string mnt = Path("disk");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
    if (::geteuid() != 0 || ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system to fill (mounting a tmpfs needs root)";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount {mnt};

    const std::string log = mnt + "/LuICOM.LOG";
    WriteRaw(log, "old\r\n");
    {
        // Fill the disk to its last byte.
        std::ofstream filler(mnt + "/filler", std::ios::binary);
        const std::string block(512, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) { }
    }
    // The log's last page has room for 4091 bytes; the record needs more.
    const std::string record(6000, 'r');
    std::string failure;
    EXPECT_FALSE(AppendToFile(log.c_str(), record + "\n", true, &failure));
    EXPECT_EQ(ReadRaw(log), "old\r\n");
    EXPECT_NE(failure.find(log), std::string::npos) << failure;
    EXPECT_NE(failure.find("No space left on device"), std::string::npos) << failure;

    // Room again: the next record lands on a line of its own.
    ASSERT_EQ(::unlink((mnt + "/filler").c_str()), 0);
    EXPECT_TRUE(AppendToFile(log.c_str(), "next\n", true, &failure));
    EXPECT_EQ(ReadRaw(log), "old\r\nnext\r\n");
}

TEST_F(FileSafety, StreamStopsAtItsFirstFailedWrite)
{
    const std::string path = Path("RXREC");
    StdioFile f;
    ASSERT_TRUE(f.Open(path.c_str(), StdioFile::Write, false));
    SetWriteFault(10);
    EXPECT_TRUE(f.WriteBytes("01234567", 8));
    EXPECT_FALSE(f.WriteBytes("89abcdef", 8));
    EXPECT_TRUE(f.Failed());
    EXPECT_EQ(f.Error(), ENOSPC);
    // Room again: nothing more is written, so the file has no gap.
    SetWriteFault(-1);
    EXPECT_FALSE(f.WriteBytes("ghij", 4));
    EXPECT_FALSE(f.Flush());
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(ReadRaw(path), "0123456789");

    // A new file starts clean.
    ASSERT_TRUE(f.Open(path.c_str(), StdioFile::Write, false));
    EXPECT_FALSE(f.Failed());
    EXPECT_TRUE(f.WriteBytes("ok", 2));
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(ReadRaw(path), "ok");
}

TEST_F(FileSafety, WholeFileReplacementKeepsTheOldFile)
{
    const std::string path = Path("SCAN.LIB");
    WriteRaw(path, "OLD=1\r\n");
    SetWriteFault(3);
    EXPECT_FALSE(ReplaceFileContents(path, "NEW=2\r\n"));
    SetWriteFault(-1);
    EXPECT_EQ(ReadRaw(path), "OLD=1\r\n");
    EXPECT_EQ(Entries(), QStringList {"SCAN.LIB"});

    // A read-only file is the user's to change, by every route.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_FALSE(ReplaceFileContents(path, "NEW=2\r\n"));
    EXPECT_EQ(ReadRaw(path), "OLD=1\r\n");
    EXPECT_EQ(Entries(), QStringList {"SCAN.LIB"});
}

// A settings file that is there but cannot be read: the program runs on its
// defaults, is told so once, and never replaces the file, also when it
// became readable in between. As root the file is made unreadable by taking
// root's file capabilities from the test for the while.
TEST_F(FileSafety, UnreadableSettingsFileIsNeverReplaced)
{
    const std::string path = Path("LUTERM.INI");
    WriteRaw(path, "COM_BAUD=11\r\n");
    {
        WithoutFileOverride plainUser;
        if (!MakeUnreadable(path))
            GTEST_SKIP() << "this process reads a file of mode 000 all the same";
        CIniList ini;
        EXPECT_EQ(LoadSettingsFile(ini, path.c_str()), 0);
        EXPECT_EQ(ini.Count(), 0);
        EXPECT_EQ(TakeSettingsNotice(),
                  path
                      + " cannot be read:\nPermission denied\nThe program runs on its default "
                        "settings and will not save them over this file.");
        EXPECT_EQ(TakeSettingsNotice(), "");  // told once

        CIniList defaults;
        defaults.PutInt("COM_BAUD", 8);
        EXPECT_EQ(SaveSettingsFile(defaults, path.c_str(), "LuTerm"), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(SaveSettingsFile(defaults, path.c_str(), "LuTerm"), 0);
    }
    EXPECT_EQ(ReadRaw(path), "COM_BAUD=11\r\n");
    EXPECT_EQ(Entries(), QStringList {"LUTERM.INI"});

    // Read at the next start, it is saved again.
    CIniList ini;
    EXPECT_EQ(LoadSettingsFile(ini, path.c_str()), 1);
    EXPECT_EQ(TakeSettingsNotice(), "");
    EXPECT_EQ(ini.Save(path.c_str()), 1);
}

TEST_F(FileSafety, SettingsFilesThatAreKeptOrNotThere)
{
    // A directory in the file's place.
    const std::string folder = Path("CW.INI");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    CIniList ini;
    EXPECT_EQ(LoadSettingsFile(ini, folder.c_str()), 0);
    EXPECT_NE(TakeSettingsNotice().find(folder + " cannot be read:\nIs a directory\n"), std::string::npos);
    CIniList defaults;
    defaults.PutInt("CW_Speed", 50);
    EXPECT_EQ(defaults.Save(folder.c_str()), 0);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder)).isDir());

    // A read-only file is read and kept as it is, without a word.
    const std::string readOnly = Path("LuICOM.INI");
    WriteRaw(readOnly, "CmdDel=100\r\n");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    EXPECT_EQ(LoadSettingsFile(ini, readOnly.c_str()), 1);
    EXPECT_EQ(TakeSettingsNotice(), "");
    EXPECT_EQ(SaveSettingsFile(defaults, readOnly.c_str(), "LuICOM by Brenk"), 0);
    EXPECT_EQ(ReadRaw(readOnly), "CmdDel=100\r\n");
    struct stat st { };
    ASSERT_EQ(::stat(readOnly.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);

    // A missing file is no problem: defaults, no notice, saved at exit.
    const std::string missing = Path("new/../LUTERM.INI");
    EXPECT_EQ(LoadSettingsFile(ini, missing.c_str()), 0);
    EXPECT_EQ(TakeSettingsNotice(), "");
    EXPECT_EQ(SaveSettingsFile(defaults, Path("LUTERM.INI").c_str(), "LuTerm"), 1);
}

TEST_F(FileSafety, ValueWithALineBreakIsNotWritten)
{
    std::vector<std::string> boxes;
    SetMsgBoxHook([&](const std::string& caption, const std::string& text, int kind) {
        boxes.push_back(caption + "|" + text + "|" + std::to_string(kind));
        return IDOK;
    });
    const std::string path = Path("LUTERM.INI");
    CIniList ini;
    EXPECT_EQ(ini.PutString("TX-File", "/home/op/odd\nCOM_BAUD=0.txt"), 0);
    EXPECT_EQ(ini.PutInt("COM_BAUD", 8), 1);
    EXPECT_EQ(ini.PutString("TX_SC-File", "cr\ronly"), 0);
    EXPECT_EQ(ini.PutString("RX-File", "RX.TXT"), 1);
    EXPECT_EQ(ini.AddLine("A=1\r\nB=2"), 0);
    EXPECT_EQ(ini.RefusedKeys(), (std::vector<std::string> {"TX-File", "TX_SC-File"}));
    EXPECT_EQ(SaveSettingsFile(ini, path.c_str(), "LuTerm"), 1);
    EXPECT_EQ(ReadRaw(path), "COM_BAUD=8\r\nRX-File=RX.TXT\r\n");
    EXPECT_EQ(boxes,
              (std::vector<std::string> {"LuTerm|Not saved in " + path
                                         + ", the value holds a line break:\nTX-File\nTX_SC-File|3"}));

    // Without such a value no box.
    boxes.clear();
    CIniList plain;
    plain.PutString("TX-File", "/home/op/plain.txt");
    EXPECT_EQ(SaveSettingsFile(plain, path.c_str(), "LuTerm"), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FileSafety, ValueWithACtrlZIsNotWrittenAndTheLaterSettingsSurvive)
{
    // Written as it is, the Ctrl+Z would end the file for the next load:
    // RX_DispMode after it would come back as its default.
    std::vector<std::string> boxes;
    SetMsgBoxHook([&](const std::string& caption, const std::string& text, int kind) {
        boxes.push_back(caption + "|" + text + "|" + std::to_string(kind));
        return IDOK;
    });
    const std::string path = Path("LUTERM.INI");
    CIniList ini;
    EXPECT_EQ(ini.PutString("RX-File", "RX\x1a.TXT"), 0);
    EXPECT_EQ(ini.PutString("TX-File", "cut\nhere.txt"), 0);
    EXPECT_EQ(ini.PutString("CW_TX_File", "tx\x1a.txt"), 0);
    EXPECT_EQ(ini.PutInt("RX_DispMode", 5), 1);
    EXPECT_EQ(ini.AddLine("A=\x1a"), 0);
    EXPECT_EQ(ini.RefusedEndMarkKeys(), (std::vector<std::string> {"RX-File", "CW_TX_File"}));
    EXPECT_EQ(SaveSettingsFile(ini, path.c_str(), "LuTerm"), 1);
    EXPECT_EQ(ReadRaw(path), "RX_DispMode=5\r\n");
    EXPECT_EQ(boxes,
              (std::vector<std::string> {"LuTerm|Not saved in " + path
                                         + ", the value holds a line break:\nTX-File\n\nNot saved in " + path
                                         + ", the value holds a Ctrl+Z (the end of a text file):\nRX-File\n"
                                           "CW_TX_File|3"}));

    CIniList back;
    ASSERT_EQ(back.Load(path.c_str()), 1);
    int mode = 0;
    EXPECT_EQ(back.GetInt("RX_DispMode", mode), 1);
    EXPECT_EQ(mode, 5);
}

// A settings file that cannot be written at exit: the old file stays whole
// (or none is made), no temporary file is left, and one box under the
// program's title names the file and the system's reason. On a real full
// disk where this process may mount one, else through the write fault.
TEST_F(FileSafety, SettingsFileThatCannotBeWrittenIsToldAndKeptAsItWas)
{
    const std::string tail = "\nThe settings of this session are not saved; ";
    const std::string kept = tail + "the file is as it was.|3";
    const std::string none = tail + "no file was made.|3";
    const std::string mnt = Path("disk");
    ASSERT_EQ(::mkdir(mnt.c_str(), 0700), 0);
    const bool fullDisk = ::geteuid() == 0 && ::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") == 0;
    struct Unmount {
        std::string at;
        bool mounted;
        ~Unmount()
        {
            if (mounted)
                ::umount2(at.c_str(), MNT_DETACH);
        }
    } unmount {mnt, fullDisk};
    if (fullDisk) {
        WriteRaw(mnt + "/LUTERM.INI", "COM_BAUD=11\r\n");
        std::ofstream filler(mnt + "/filler", std::ios::binary);
        const std::string block(512, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) { }
    }
    // A folder this process may not write into, also as root.
    const std::string locked = Path("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
    bool refuses = false;
    {
        WithoutFileOverride plainUser;
        const int fd = ::open((locked + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        refuses = fd < 0;
        if (fd >= 0)
            ::close(fd);
    }
    ::chmod(locked.c_str(), 0700);
    ::unlink((locked + "/probe").c_str());

    const struct {
        const char* name;
        std::string folder;
        const char* before;  // kNone: no file
        long long room;      // bytes the write fault lets through; -1 no fault
        std::string reason;
        std::string after;  // the end of the box
    } cases[] = {
        {"short write", dir.path().toStdString(), "COM_BAUD=11\r\n", 10, "No space left on device", kept},
        {"full at the first byte", dir.path().toStdString(), "COM_BAUD=11\r\n", 0, "No space left on device", kept},
        {"no file yet, disk full", dir.path().toStdString(), kNone, 0, "No space left on device", none},
        {"folder that refuses the write", locked, "COM_BAUD=11\r\n", -1, "Permission denied", kept},
        {"real full disk", mnt, "COM_BAUD=11\r\n", -1, "No space left on device", kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.folder == mnt && !fullDisk) || (c.folder == locked && !refuses)) {
            std::printf("%s: skipped (mounting a tmpfs needs root; a folder of mode 500 refuses none but root)\n",
                        c.name);
            continue;
        }
        const std::string path = c.folder + "/LUTERM.INI";
        if (c.folder != mnt) {  // the file on the full disk was put there before it filled up
            ::unlink(path.c_str());
            if (c.before != kNone)
                WriteRaw(path, c.before);
        }
        ::chmod(locked.c_str(), 0500);
        std::vector<std::string> boxes;
        SetMsgBoxHook([&](const std::string& caption, const std::string& text, int kind) {
            boxes.push_back(caption + "|" + text + "|" + std::to_string(kind));
            return IDOK;
        });
        CIniList ini;
        ini.PutInt("COM_BAUD", 8);
        ini.PutString("TX-File", "cut\nhere.txt");  // its own box is not shown: nothing was written
        int saved = -1;
        {
            WithoutFileOverride plainUser;  // root too may not write into the locked folder
            ScopedWriteFault fault(c.room);
            saved = SaveSettingsFile(ini, path.c_str(), "LuTerm");
        }
        EXPECT_EQ(saved, 0);
        EXPECT_EQ(ReadRaw(path), c.before);
        EXPECT_EQ(boxes, std::vector<std::string> {"LuTerm|Write ERROR: " + path + "\n" + c.reason + c.after});
        QDir folder(QString::fromStdString(c.folder));
        EXPECT_EQ(folder.entryList({QStringLiteral("LUTERM.INI*")}, QDir::Files | QDir::Hidden).size(),
                  c.before == kNone ? 0 : 1);
    }
    ::chmod(locked.c_str(), 0700);
}

TEST_F(FileSafety, LeftoversOfKilledSavesGoAtStart)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child);
    const std::string live = std::to_string(::getppid());
    const std::string self = std::to_string(::getpid());

    const std::string path = Path("LuICOM.INI");
    WriteRaw(path, "CmdDel=30\r\n");
    const std::vector<std::string> gone = {"LuICOM.INI.~" + dead + ".0", "LuICOM.INI.~" + dead + ".17"};
    const std::vector<std::string> kept = {
        "LuICOM.INI",
        "LuICOM.INI.~" + live + ".0",  // its program may be saving now
        "LuICOM.INI.~" + self + ".3",  // this program's
        "LUTERM.INI.~" + dead + ".0",  // another program's file
        "LuICOM.INI.~" + dead + ".x",
        "LuICOM.INI.~" + dead,
        "LuICOM.INI.bak",
    };
    for (const auto& names : {gone, kept})
        for (const std::string& name : names)
            if (name != "LuICOM.INI")
                WriteRaw(Path(name), "");
    CIniList ini;
    EXPECT_EQ(LoadSettingsFile(ini, path.c_str()), 1);
    QStringList want;
    for (const std::string& name : kept)
        want << QString::fromStdString(name);
    want.sort();
    QStringList got = Entries();
    got.sort();
    EXPECT_EQ(got, want);
}
