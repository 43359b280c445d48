// An ordered list of 8-bit text lines, appended at the end, addressed 1..count.
// Stored packed (one text buffer and an offset per line) so that lists of
// millions of short lines stay small and line n is reached directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class LineList {
public:
    void Append(std::string_view line);
    // Appends text cut into lines of pieceLen characters each (a shorter
    // rest is a line of its own): what Append of each piece would give.
    void AppendPieces(std::string_view text, size_t pieceLen);
    uint32_t Count() const { return static_cast<uint32_t>(m_Ends.size()); }
    // Line pos, 1..Count(); the view stays valid until the list changes.
    std::string_view At(uint32_t pos) const;
    void Clear();
    size_t TextBytes() const { return m_Text.size(); }

private:
    std::string m_Text;
    std::vector<uint32_t> m_Ends;  // end offset of each line in m_Text
};

void ListClear(LineList& list);
