// The packed line list.
#include "common/line_list.h"

#include <algorithm>
#include <limits>

// Offsets and counts are 32-bit: what would carry the text past 4 GiB or
// the count past 2^32 - 1 is not taken.
bool LineList::Fits(size_t textBytes, size_t lines) const
{
    constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
    return textBytes <= kMax - m_Text.size() && lines <= kMax - m_Count;
}

void LineList::Append(std::string_view line)
{
    if (!Fits(line.size(), 1))
        return;
    const uint32_t begin = static_cast<uint32_t>(m_Text.size());
    m_Text.append(line);
    if (!m_Runs.empty() && m_Runs.back().len != kVaried && m_Runs.back().len == line.size()) {
        ++m_Count;  // one more line of the run's length
        return;
    }
    if (m_Runs.empty() || m_Runs.back().len != kVaried)
        m_Runs.push_back({m_Count, begin, kVaried, static_cast<uint32_t>(m_Ends.size())});
    m_Ends.push_back(static_cast<uint32_t>(m_Text.size()));
    ++m_Count;
}

void LineList::AppendPieces(std::string_view text, size_t pieceLen)
{
    if (pieceLen == 0)
        return;
    const size_t whole = text.size() / pieceLen;
    const size_t rest = text.size() % pieceLen;
    if (!Fits(text.size(), whole + (rest ? 1 : 0)) || pieceLen > std::numeric_limits<uint32_t>::max()) {
        for (size_t at = 0; at < text.size(); at += pieceLen)
            Append(text.substr(at, pieceLen));  // up to the limit, one by one
        return;
    }
    if (whole > 0) {
        const uint32_t begin = static_cast<uint32_t>(m_Text.size());
        m_Text.append(text.substr(0, whole * pieceLen));
        if (m_Runs.empty() || m_Runs.back().len != pieceLen)
            m_Runs.push_back({m_Count, begin, static_cast<uint32_t>(pieceLen), 0});
        m_Count += static_cast<uint32_t>(whole);
    }
    if (rest)
        Append(text.substr(whole * pieceLen));
}

std::string_view LineList::At(uint32_t pos) const
{
    if (pos < 1 || pos > m_Count)
        return {};
    const uint32_t index = pos - 1;
    // Mostly the last run; else the run that starts at or before the line.
    auto run = m_Runs.end() - 1;
    if (run->first > index)
        run = std::upper_bound(m_Runs.begin(), m_Runs.end(), index,
                               [](uint32_t i, const Run& r) { return i < r.first; })
            - 1;
    const uint32_t k = index - run->first;
    if (run->len != kVaried)
        return std::string_view(m_Text).substr(run->begin + static_cast<size_t>(k) * run->len, run->len);
    const uint32_t begin = k == 0 ? run->begin : m_Ends[run->endsAt + k - 1];
    return std::string_view(m_Text).substr(begin, m_Ends[run->endsAt + k] - begin);
}

void LineList::Clear()
{
    // Give the memory back, not just the contents.
    std::string().swap(m_Text);
    std::vector<Run>().swap(m_Runs);
    std::vector<uint32_t>().swap(m_Ends);
    m_Count = 0;
}

void ListClear(LineList& list) { list.Clear(); }
