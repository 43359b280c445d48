// The settings-file line list: the lines of one key=value file in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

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
    int Load(const char* path);
    // Writes every line with CR LF. The file is replaced whole: written
    // under a temporary name beside it, then renamed over it.
    int Save(const char* path);
    int GetInt(const char* key, int& value);
    // Copies the value into buf (cut at bufSize - 1 characters).
    int GetString(const char* key, char* buf, size_t bufSize);
    template <size_t N> int GetString(const char* key, char (&buf)[N]) { return GetString(key, buf, N); }
    int GetString(const char* key, std::string& value);
    int FindLine(const char* line);
    int AddLine(const char* line);
    int PutInt(const char* key, int value);
    int PutString(const char* key, const char* text);

    int Count() const { return count; }
    const IniListNode* First() const { return first; }

private:
    IniListNode* first = nullptr;
    IniListNode* last = nullptr;
    int count = 0;
    std::unordered_set<std::string_view> held;  // views of the node texts
};
