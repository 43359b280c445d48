// The packed line list.
#include "common/line_list.h"

#include <limits>

void LineList::Append(std::string_view line)
{
    // Offsets are 32-bit: a line that would carry the text past 4 GiB is
    // not taken.
    if (line.size() > std::numeric_limits<uint32_t>::max() - m_Text.size() ||
        m_Ends.size() >= std::numeric_limits<uint32_t>::max())
        return;
    m_Text.append(line);
    m_Ends.push_back(static_cast<uint32_t>(m_Text.size()));
}

std::string_view LineList::At(uint32_t pos) const
{
    if (pos < 1 || pos > m_Ends.size())
        return {};
    const uint32_t begin = pos == 1 ? 0 : m_Ends[pos - 2];
    return std::string_view(m_Text).substr(begin, m_Ends[pos - 1] - begin);
}

void LineList::Clear()
{
    // Give the memory back, not just the contents.
    std::string().swap(m_Text);
    std::vector<uint32_t>().swap(m_Ends);
}

void ListClear(LineList& list)
{
    list.Clear();
}
