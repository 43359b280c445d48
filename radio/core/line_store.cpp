/*
 * Loads text files into a LineList and hands single lines back by 1-based position; ListCopyAt and
 * ListGetAt both find that position through LinePos.
 */
#include "line_store.h"

#include <cstring>

#include "common/stdio_file.h"
#include "common/strings.h"

LineList LineStore;
int32_t ListLineCount = 0;

int ListLoadFile(LineList& list, int filter, const char* path)
{
    StdioFile file;
    if (path && file.Open(path, StdioFile::Read, true)) {
        char buf[498];
        while (file.ReadString(buf, sizeof buf)) {
            StrCutCrLf(buf);
            if (filter == 0)
                list.Append(buf);
            else if (filter == 1 && buf[0] == 'M' && buf[1] == '_')
                list.Append(buf);
        }
        file.Close();
    }
    // Counts the whole list, so a list that already held lines yields 1 even when the file added
    // none.
    return list.Count() > 0 ? 1 : 0;
}

static bool LinePos(const LineList& list, int n, uint32_t& pos)
{
    if (list.Count() == 0)
        return false;
    // With 2 lines, n = 0 or -5 gives position 1, while n = 3 fails.
    pos = n <= 1 ? 1u : static_cast<uint32_t>(n);
    return pos <= list.Count();
}

void ListCopyAt(const LineList& list, char* buf, size_t bufSize, int n)
{
    uint32_t pos;
    if (!buf || bufSize == 0 || !LinePos(list, n, pos))
        return;
    std::string_view line = list.At(pos);
    // Leaves room for the terminator: bufSize 4 with "ABCDEF" copies "ABC".
    size_t len = line.size() < bufSize - 1 ? line.size() : bufSize - 1;
    std::memcpy(buf, line.data(), len);
    buf[len] = '\0';
}

void ListGetAt(const LineList& list, std::string& out, int n)
{
    uint32_t pos;
    if (!LinePos(list, n, pos)) {
        out.clear();
        return;
    }
    out.assign(list.At(pos));
}
