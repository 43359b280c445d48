// An ordered list of 8-bit text lines, appended at the end, addressed 1..count.
// Stored packed so that lists of millions of short lines stay small and line
// n is reached directly: one text buffer, cut into runs of lines. A run of
// lines of one length (what AppendPieces gives) needs nothing per line; other
// lines keep an end offset each.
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
    uint32_t Count() const { return m_Count; }
    // Line pos, 1..Count(); the view stays valid until the list changes.
    std::string_view At(uint32_t pos) const;
    void Clear();
    size_t TextBytes() const { return m_Text.size(); }

private:
    static constexpr uint32_t kVaried = 0;  // Run::len of a run whose lines keep their own ends
    struct Run {
        uint32_t first;   // index (from 0) of the run's first line
        uint32_t begin;   // text offset of its first line
        uint32_t len;     // length of every line of the run, or kVaried
        uint32_t endsAt;  // kVaried: index in m_Ends of its first line's end
    };
    bool Fits(size_t textBytes, size_t lines) const;

    std::string m_Text;
    std::vector<Run> m_Runs;
    std::vector<uint32_t> m_Ends;  // end offsets of the lines of varied runs
    uint32_t m_Count = 0;
};

void ListClear(LineList& list);
