// The settings-file line list.
#include "common/ini_list.h"

#include <QTimer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <set>
#include <sys/stat.h>

#include "common/msg.h"
#include "common/stdio_file.h"
#include "common/strings.h"

namespace {

// Key comparisons are case-insensitive, because both sides pass through ToUpperChar.
std::string Upper(const char* text, size_t n)
{
    std::string out(text, n);
    for (char& c : out)
        c = ToUpperChar(c);
    return out;
}

// The files that a Load found there but could not read, by full path.
std::mutex g_UnreadMutex;
// This set is accessed only under g_UnreadMutex, from NoteUnread and WasUnread.
std::set<std::string>& UnreadFiles()
{
    static std::set<std::string> files;
    return files;
}

// Keys are absolute, lexically normalised paths, so "dir/../s.ini" and "s.ini" in the working
// directory match. Symbolic links are not resolved. If absolute fails, the path is used as given.
std::string Normal(const char* path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : p.lexically_normal().string();
}

void NoteUnread(const char* path, bool unread)
{
    const std::string key = Normal(path);
    std::lock_guard<std::mutex> lock(g_UnreadMutex);
    if (unread)
        UnreadFiles().insert(key);
    else
        UnreadFiles().erase(key);
}

bool WasUnread(const char* path)
{
    const std::string key = Normal(path);
    std::lock_guard<std::mutex> lock(g_UnreadMutex);
    return UnreadFiles().count(key) != 0;
}

bool HasLineEnd(const char* text) { return text && std::strpbrk(text, "\r\n") != nullptr; }
// Ctrl+Z (26): the reader takes it as the end of the file, so every line
// after it would be lost.
bool HasEndMark(const char* text) { return text && std::strchr(text, '\x1a') != nullptr; }

std::string g_SettingsNotice;

}  // namespace

CIniList::CIniList() = default;

CIniList::~CIniList() { Clear(); }

// Frees each node's text and the node itself, then empties the duplicate set and both refused-key
// lists. It always returns 1.
int CIniList::Clear()
{
    IniListNode* node = first;
    while (node) {
        IniListNode* next = node->next;
        delete[] node->text;
        delete node;
        node = next;
    }
    first = last = nullptr;
    count = 0;
    held.clear();
    refused.clear();
    refusedEndMark.clear();
    return 1;
}

int CIniList::Load(const char* path)
{
    StdioFile file;
    if (!path) {
        loadError = ENOENT;
        return 0;
    }
    if (!file.Open(path, StdioFile::Read)) {
        // EIO is used when errno gives no value, so a failed Load never reports 0.
        loadError = errno != 0 ? errno : EIO;
        // A missing file or a path through a non-directory is not marked unread. Every other
        // failure marks the path, so Save refuses to replace it.
        NoteUnread(path, loadError != ENOENT && loadError != ENOTDIR);
        return 0;
    }
    loadError = 0;
    // A successful open clears the mark, so Save may write the file again.
    NoteUnread(path, false);
    // A line counts with its first 400 characters. The rest of a longer
    // line is no line of its own: whatever it holds never matches a key.
    std::string line;
    while (file.ReadLine(line, 400)) {
        char* text = StrTrimLeading(line.data(), ' ');
        StrCutCrLf(text);
        StrTrimTrailing(text, ' ');
        // Blank lines, ';' comments and '[' section headers are dropped, so a later Save writes
        // none of them.
        if (text[0] == '\0' || text[0] == ';' || text[0] == '[')
            continue;
        const char* eq = std::strchr(text, '=');
        // Lines with no '=' or with an empty value are dropped. A line like "=x" is kept, but
        // FindValue never matches it.
        if (!eq || eq[1] == '\0')
            continue;
        // AddLine also drops a line identical to one already held.
        AddLine(text);
    }
    file.Close();
    return 1;
}

int CIniList::Save(const char* path)
{
    saveError = 0;
    // An empty list, a null path or an unreadable file returns 0 with saveError left at 0.
    if (count == 0 || !path || WasUnread(path))
        return 0;
    std::string data;
    for (const IniListNode* node = first; node; node = node->next) {
        data += node->text;
        data += "\r\n";
    }
    // ReplaceFileContents fills saveError when the write fails.
    return ReplaceFileContents(path, data, &saveError) ? 1 : 0;
}

// The value of the first line whose name matches key and whose value is
// not empty; null when there is none. Lines are compared whole, whatever
// their length.
static const char* FindValue(const IniListNode* node, const char* key)
{
    if (!key)
        return nullptr;
    const std::string wanted = Upper(key, std::strlen(key));
    for (; node; node = node->next) {
        const char* text = node->text;
        if (text[0] == '\0')
            continue;
        const char* eq = std::strchr(text, '=');
        if (!eq || eq == text)
            continue;
        const size_t nameLen = static_cast<size_t>(eq - text);
        // The length check runs first, so names of the wrong length are never uppercased. Example:
        // key "baud" matches "BAUD=9600" and yields "9600".
        if (nameLen != wanted.size() || Upper(text, nameLen) != wanted)
            continue;
        // A matching name with an empty value does not end the search; a later line may supply the
        // value.
        if (eq[1] == '\0')
            continue;
        return eq + 1;
    }
    return nullptr;
}

int CIniList::GetInt(const char* key, int& value)
{
    const char* found = FindValue(first, key);
    if (!found)
        return 0;
    value = CStringToInt(found);
    return 1;
}

int CIniList::GetString(const char* key, char* buf, size_t bufSize)
{
    const char* found = FindValue(first, key);
    if (!found)
        return 0;
    StrCopy(buf, bufSize, found);
    return 1;
}

int CIniList::GetString(const char* key, std::string& value)
{
    const char* found = FindValue(first, key);
    if (!found)
        return 0;
    value = found;
    return 1;
}

int CIniList::FindLine(const char* line)
{
    if (!line)
        return 0;
    // Positions are 1-based, and the compare is exact and case-sensitive. 0 means no such line.
    int pos = 1;
    for (const IniListNode* node = first; node; node = node->next, ++pos)
        if (std::strcmp(node->text, line) == 0)
            return pos;
    return 0;
}

int CIniList::AddLine(const char* line)
{
    // The texts held, by content: a line already held is found at once.
    if (!line || HasLineEnd(line) || HasEndMark(line) || held.find(std::string_view(line)) != held.end())
        return 0;
    const size_t len = std::strlen(line);
    char* text = new (std::nothrow) char[len + 1];
    if (!text)
        return 0;
    std::memcpy(text, line, len + 1);
    // The node is linked at the end, with previous set to the old last node.
    IniListNode* node = new (std::nothrow) IniListNode {text, last, nullptr};
    if (!node) {
        delete[] text;
        return 0;
    }
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    ++count;
    try {
        // The view points into the node's own text, which stays valid until Clear deletes it.
        held.insert(std::string_view(text));
    } catch (const std::bad_alloc&) {
        // The line is held all the same; only its duplicate check is lost.
    }
    return 1;
}

int CIniList::PutInt(const char* key, int value) { return PutString(key, std::to_string(value).c_str()); }

int CIniList::PutString(const char* key, const char* text)
{
    if (HasLineEnd(text)) {
        // A null key is recorded as "". SaveSettingsFile reports these keys later.
        refused.push_back(key ? key : "");
        return 0;
    }
    if (HasEndMark(text)) {
        refusedEndMark.push_back(key ? key : "");
        return 0;
    }
    std::string line = key ? key : "";
    line += '=';
    if (text)
        line += text;
    // Putting a key again with another value adds a second line, and FindValue still returns the
    // first.
    return AddLine(line.c_str());
}

int LoadSettingsFile(CIniList& ini, const char* path)
{
    if (!path)
        return 0;
    // Leftover temporary files are removed before loading.
    RemoveLeftoverTempFiles(path);
    if (ini.Load(path))
        return 1;
    const int err = ini.LoadError();
    // A missing file is a normal first start and leaves no notice.
    if (err != ENOENT && err != ENOTDIR)
        g_SettingsNotice = Normal(path) + " cannot be read:\n" + std::strerror(err)
            + "\nThe program runs on its default settings and will not save them over this file.";
    return 0;
}

std::string TakeSettingsNotice()
{
    std::string text;
    // The swap leaves the stored notice empty, so it is given only once.
    text.swap(g_SettingsNotice);
    return text;
}

void ShowSettingsNoticeLater(QObject* frame, const char* caption)
{
    const std::string text = TakeSettingsNotice();
    if (text.empty())
        return;
    const std::string cap = caption;
    // The text and caption are copied into the lambda because it runs after this call returns.
    // With frame as the context, the box is dropped if the frame is destroyed first.
    QTimer::singleShot(0, frame, [text, cap] { MsgBox(cap.c_str(), text.c_str(), BOX_ERROR); });
}

// The box about a settings file that could not be written.
static std::string SettingsWriteErrorText(const char* path, int err, bool fileThere)
{
    return WriteErrorText(path, err) + "\nThe settings of this session are not saved; "
        + (fileThere ? "the file is as it was." : "no file was made.");
}

int SaveSettingsFile(CIniList& ini, const char* path, const char* caption)
{
    struct stat st;
    // The file's presence is checked before saving, so the box can say whether a file was there.
    const bool there = path && ::stat(path, &st) == 0;
    const int saved = ini.Save(path);
    // A 0 with SaveError 0 means the file was kept on purpose; no write box is shown, but refused
    // keys are still reported.
    if (!saved && ini.SaveError() != 0) {
        MsgBox(caption, SettingsWriteErrorText(path, ini.SaveError(), there).c_str(), BOX_ERROR);
        return saved;
    }
    std::string text;
    const auto name = [&](const std::vector<std::string>& keys, const char* reason) {
        if (keys.empty())
            return;
        if (!text.empty())
            text += "\n\n";
        // Example: "Not saved in /home/u/p.ini, the value holds a line break:" followed by one key
        // per line.
        text += "Not saved in " + Normal(path) + ", the value holds " + reason + ":";
        for (const std::string& key : keys)
            text += "\n" + key;
    };
    name(ini.RefusedKeys(), "a line break");
    name(ini.RefusedEndMarkKeys(), "a Ctrl+Z (the end of a text file)");
    if (!text.empty())
        MsgBox(caption, text.c_str(), BOX_ERROR);
    return saved;
}
