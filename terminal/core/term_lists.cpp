#include "terminal/core/term_lists.h"

#include <cstring>

#include "common/stdio_file.h"

LineList RxList;
LineList TxHistory;
LineList ScriptList;
uint32_t ListCursor = 0;

void ListAdd(LineList& list, std::string_view line) { list.Append(line); }

void ListAddText(LineList& list, const char* text) { list.Append(text ? std::string_view(text) : std::string_view()); }

namespace {

// The line ListGetAt and ListCopyAt pick for n: 1 for n <= 1, the last line
// for n beyond the count (callers never ask for one, but a stale count must
// not read outside the list), 0 for an empty list.
uint32_t PickLine(const LineList& list, int32_t n)
{
    const uint32_t count = list.Count();
    if (count == 0)
        return 0;
    if (n <= 1)
        return 1;
    return static_cast<uint32_t>(n) > count ? count : static_cast<uint32_t>(n);
}

}  // namespace

std::string ListGetAt(const LineList& list, int32_t n)
{
    ListCursor = PickLine(list, n);
    return ListCursor ? std::string(list.At(ListCursor)) : std::string();
}

std::string ListGetNext(const LineList& list)
{
    const uint32_t count = list.Count();
    if (count == 0) {
        ListCursor = 0;
        return std::string();
    }
    ListCursor = (ListCursor >= count) ? 1 : ListCursor + 1;
    return std::string(list.At(ListCursor));
}

void ListCopyAt(const LineList& list, char* dest, size_t destSize, int32_t n)
{
    ListCursor = PickLine(list, n);
    if (!dest || destSize == 0)
        return;
    std::string_view line = ListCursor ? list.At(ListCursor) : std::string_view();
    const size_t len = line.size() < destSize - 1 ? line.size() : destSize - 1;
    if (len)
        std::memcpy(dest, line.data(), len);
    dest[len] = '\0';
}

int32_t ListLoadFile(LineList& list, const char* path)
{
    StdioFile file;
    if (path && file.Open(path, StdioFile::Read, true)) {
        char buf[198];  // each read: at most 197 characters
        while (file.ReadString(buf, sizeof buf)) {
            if (buf[0] == '\0' || buf[0] == ' ' || buf[0] == ';')
                continue;
            ListAdd(list, buf);
        }
        file.Close();
    }
    return static_cast<int32_t>(list.Count());
}
