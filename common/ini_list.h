// The settings-file line list: the lines of one key=value file in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class QObject;

struct IniListNode {
    char* text;  // heap copy of the line, owned by the node
    IniListNode* previous;
    IniListNode* next;
};

class CIniList {
public:
    CIniList();
    ~CIniList();
    CIniList(const CIniList&) = delete;
    CIniList& operator=(const CIniList&) = delete;

    int Clear();
    // A file that is there but cannot be read (no permission, a directory)
    // is never replaced by a later Save of any list, until a Load reads it:
    // its content, unknown here, is the user's.
    int Load(const char* path);
    // The system's error of the last Load: 0 read, ENOENT or ENOTDIR missing.
    int LoadError() const { return loadError; }
    // Writes every line with CR LF. The file is replaced whole: written
    // under a temporary name beside it, then renamed over it. 0, the file
    // untouched, also for a read-only file and one that Load could not read.
    int Save(const char* path);
    // The system's error of the last Save that could not write the file (no
    // room on the disk, a folder that refuses it); 0 after a Save that wrote
    // it or kept it on purpose (an empty list, a read-only file, one that
    // Load could not read).
    int SaveError() const { return saveError; }
    int GetInt(const char* key, int& value);
    // Copies the value into buf (cut at bufSize - 1 characters).
    int GetString(const char* key, char* buf, size_t bufSize);
    template <size_t N> int GetString(const char* key, char (&buf)[N]) { return GetString(key, buf, N); }
    int GetString(const char* key, std::string& value);
    int FindLine(const char* line);
    // A line with a CR or LF in it is refused (0): written, it would break
    // into lines that a load reads as other keys. So is one with a Ctrl+Z
    // (26): a load takes it as the end of the file and loses every line
    // after it.
    int AddLine(const char* line);
    int PutInt(const char* key, int value);
    // A text with a CR, LF or Ctrl+Z is refused (0) and its key noted.
    int PutString(const char* key, const char* text);
    // The keys whose values PutString refused for a line break, in order.
    const std::vector<std::string>& RefusedKeys() const { return refused; }
    // The keys whose values PutString refused for a Ctrl+Z, in order.
    const std::vector<std::string>& RefusedEndMarkKeys() const { return refusedEndMark; }

    int Count() const { return count; }
    const IniListNode* First() const { return first; }

private:
    IniListNode* first = nullptr;
    IniListNode* last = nullptr;
    int count = 0;
    int loadError = 0;
    int saveError = 0;
    std::unordered_set<std::string_view> held;  // views of the node texts
    std::vector<std::string> refused;
    std::vector<std::string> refusedEndMark;
};

// A program's settings file at start: the temporary files of saves that
// were cut off (the program killed) are removed, then the file is loaded.
// A file that is there but cannot be read leaves the list empty, is not
// replaced by a save, and leaves the notice that TakeSettingsNotice gives.
int LoadSettingsFile(CIniList& ini, const char* path);
// The text of the box about an unreadable settings file, once; empty when
// there is none.
std::string TakeSettingsNotice();
// A main frame at start: that box under caption, from the event loop once
// it runs (the frame is built by then), if there is one to show.
void ShowSettingsNoticeLater(QObject* frame, const char* caption);
// Saves a program's settings. A file that cannot be written (a full disk)
// is told in a box under caption that names it and the system's reason;
// otherwise values refused for a line break or a Ctrl+Z are named in one
// box. While the program ends on a signal the box's text goes to standard
// error (MsgBox). Returns Save's result.
int SaveSettingsFile(CIniList& ini, const char* path, const char* caption);
