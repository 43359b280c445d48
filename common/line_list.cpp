// The packed line list.
#include "common/line_list.h"

#include <algorithm>
#include <limits>

void LineList::Append(std::string_view line)
{
    // Offsets are 32-bit: a line that would carry the text past 4 GiB is
    // not taken.
    if (line.size() > std::numeric_limits<uint32_t>::max() - m_Text.size()
        || m_Ends.size() >= std::numeric_limits<uint32_t>::max())
        return;
    m_Text.append(line);
    m_Ends.push_back(static_cast<uint32_t>(m_Text.size()));
}

void LineList::AppendPieces(std::string_view text, size_t pieceLen)
{
    if (pieceLen == 0)
        return;
    const size_t lines = (text.size() + pieceLen - 1) / pieceLen;
    if (text.size() > std::numeric_limits<uint32_t>::max() - m_Text.size()
        || lines > std::numeric_limits<uint32_t>::max() - m_Ends.size()) {
        for (size_t at = 0; at < text.size(); at += pieceLen)
            Append(text.substr(at, pieceLen));  // up to the limit, one by one
        return;
    }
    size_t end = m_Text.size();
    m_Text.append(text);
    for (size_t k = 0; k < lines; ++k) {
        end = std::min(end + pieceLen, m_Text.size());
        m_Ends.push_back(static_cast<uint32_t>(end));
    }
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

void ListClear(LineList& list) { list.Clear(); }
