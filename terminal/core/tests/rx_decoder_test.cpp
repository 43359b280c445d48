// The receive decoding without a window: what each display mode lists,
// counts and records, fed in every split into blocks and with every row
// room the view may offer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/stdio_file.h"
#include "temp_dir.h"
#include "terminal/core/rx_decoder.h"
#include "terminal/core/term_lists.h"
#include "terminal/core/term_settings.h"

namespace {

enum class Capture { None, File, FullAfter2 };  // the capture target of a feed

struct RxCase {
    const char* name;
    int mode;
    std::string input;
    std::vector<std::string> list;   // RxList afterwards
    std::string line;                // RxLine afterwards
    int32_t count;                   // RxCount afterwards
    int32_t maxStr = 199;            // RX_MaxStr
    bool keep = true;                // the answer to the line-limit question
    int32_t newMax = 0;              // the limit the answer sets (0: unchanged)
    std::vector<size_t> asked = {};  // input offsets at which the question came
    Capture capture = Capture::None;
    std::string captured = {};  // the capture file afterwards
};

std::string B(const char* s, size_t n) { return std::string(s, n); }

const RxCase kCases[] = {
    {"chars, a byte 0 as a blank", RX_MODE_CHARS, B("A\0\xFF\r", 4), {"A", " ", "\xFF", "\r"}, "", 4},
    {"decimal cells", RX_MODE_DEC_CELLS, B("\0A\xFF\n", 4), {" (000)", "A(065)", "\xFF(255)", "\n(010)"}, "", 4},
    {"hex cells", RX_MODE_HEX_CELLS, B("\0A\xFF\r", 4), {" (00)", "A(41)", "\xFF(FF)", "\r(0D)"}, "", 4},
    {"CR LF ends one line", RX_MODE_LINES, "ab\r\ncd\r\n", {"ab", "cd"}, "", 8},
    {"LF CR ends one line, the next stays open", RX_MODE_LINES, "ab\n\rcd", {"ab"}, "cd", 6},
    {"CR CR CR ends one line", RX_MODE_LINES, "ab\r\r\rcd\r", {"ab", "cd"}, "", 8},
    {"a lone LF ends an empty line", RX_MODE_LINES, "\nab\n\n", {"", "ab"}, "", 5},
    {"a byte 0 in a line as a blank", RX_MODE_LINES, B("a\0b\r", 4), {"a b"}, "", 4},
    {"a line as long as the limit", RX_MODE_LINES, "abc\rde", {"abc"}, "de", 6, 3},
    // The question comes right after the byte that made the line too long;
    // that byte is the line's last, so the CR after it ends an empty line.
    {"one over the limit, kept", RX_MODE_LINES, "abcd\r", {"abcd", ""}, "", 5, 3, true, 0, {4}},
    {"one over the limit, dropped", RX_MODE_LINES, "abcdef\r", {"ef"}, "", 7, 3, false, 0, {4}},
    {"the answer's limit holds from the next byte",
     RX_MODE_LINES,
     "abcdefgh",
     {"abc", "defgh"},
     "",
     8,
     2,
     true,
     4,
     {3, 8}},
    {"count only", RX_MODE_COUNT, B("\0\r\n\xFF", 4), {}, "", 4},
    {"capture",
     RX_MODE_CAPTURE,
     B("\0\x1A\r\n\xFF", 5),
     {},
     "",
     5,
     199,
     true,
     0,
     {},
     Capture::File,
     B("\0\x1A\r\n\xFF", 5)},
    {"capture on a disk that fills",
     RX_MODE_CAPTURE,
     B("\0\x1A\r\n\xFF", 5),
     {},
     "",
     5,
     199,
     true,
     0,
     {},
     Capture::FullAfter2,
     B("\0\x1A", 2)},
    {"capture mode without a file: counted", RX_MODE_CAPTURE, "abc", {}, "", 3},
    {"a mode beyond the table: dropped", kRxDispModes + 1, "ab\r", {}, "", 0},
};

// The input whole, byte by byte, and cut in two at every place.
std::vector<std::vector<std::string>> Splits(const std::string& input)
{
    std::vector<std::vector<std::string>> splits = {{input}, {}};
    for (char c : input)
        splits[1].emplace_back(1, c);
    for (size_t cut = 1; cut < input.size(); ++cut)
        splits.push_back({input.substr(0, cut), input.substr(cut)});
    return splits;
}

struct Fed {
    std::vector<std::string> list;
    std::string line;
    int32_t count = 0;
    std::vector<size_t> asked;
    std::string captured;
};

// Feeds the blocks in order, each step with at most room entries, as the
// receive view does; a block cut short by the question goes on after it.
Fed Feed(const RxCase& c, const std::vector<std::string>& blocks, size_t room, const TempSettingsDir& dir)
{
    ResetRxData();
    RxPrevByte = 0;
    RX_MaxStr = c.maxStr;
    StdioFile file;
    std::optional<ScopedWriteFault> fault;
    if (c.capture != Capture::None) {
        EXPECT_TRUE(file.Open(dir.File("RXREC").c_str(), StdioFile::Write, false));
    }
    if (c.capture == Capture::FullAfter2)
        fault.emplace(2);
    RxDecoder decoder;
    Fed fed;
    size_t offset = 0;
    for (const std::string& block : blocks) {
        const auto* data = reinterpret_cast<const uint8_t*>(block.data());
        for (size_t i = 0; i < block.size();) {
            const RxDecoder::Step s
                = decoder.Next(c.mode, data + i, block.size() - i, room, file.IsOpen() ? &file : nullptr);
            EXPECT_GE(s.taken, 1u);
            EXPECT_LE(s.taken, block.size() - i);
            if (s.kind == RxDecoder::StepKind::Shown || s.kind == RxDecoder::StepKind::LongLine) {
                // The view advances its cursor by one entry per byte taken.
                EXPECT_LE(s.taken, room);
                EXPECT_EQ(s.text.size(), s.taken * static_cast<size_t>(RxEntryLength(c.mode)));
            }
            i += s.taken;
            if (s.kind == RxDecoder::StepKind::LongLine) {
                fed.asked.push_back(offset + i);
                if (c.newMax != 0)
                    RX_MaxStr = c.newMax;
                decoder.EndLongLine(c.keep);
            }
        }
        offset += block.size();
    }
    fault.reset();
    if (file.IsOpen()) {
        file.Close();
        fed.captured = dir.Read("RXREC");
    }
    for (uint32_t i = 1; i <= RxList.Count(); ++i)
        fed.list.emplace_back(RxList.At(i));
    fed.line = RxLine;
    fed.count = RxCount;
    return fed;
}

TEST(RxDecoder, ListsCountsAndCapturesAlikeInEveryBlockSplit)
{
    TempSettingsDir dir;
    for (const RxCase& c : kCases)
        for (const auto& blocks : Splits(c.input))
            for (size_t room : {size_t {1}, size_t {2}, size_t {1000}}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(blocks.size()) + " blocks, first of "
                             + std::to_string(blocks[0].size()) + ", room " + std::to_string(room));
                const Fed got = Feed(c, blocks, room, dir);
                EXPECT_EQ(got.list, c.list);
                EXPECT_EQ(got.line, c.line);
                EXPECT_EQ(got.count, c.count);
                EXPECT_EQ(got.asked, c.asked);
                EXPECT_EQ(got.captured, c.captured);
            }
    ResetTermSettings();
    ResetRxData();
}

// While the question about a long line is up (its dialog runs an event
// loop, and a paint may show the counter), the line holds the byte that
// made it too long, but that byte is neither counted nor the previous byte.
TEST(RxDecoder, ALongLineIsCountedWhenItsQuestionIsAnswered)
{
    ResetRxData();
    RxPrevByte = 0;
    RX_MaxStr = 3;
    RxDecoder decoder;
    const std::string input = "ab\rcdef";
    const auto* data = reinterpret_cast<const uint8_t*>(input.data());
    size_t i = 0;
    RxDecoder::Step s {};
    while (i < input.size()
           && (s = decoder.Next(RX_MODE_LINES, data + i, input.size() - i, 1000, nullptr)).kind
               != RxDecoder::StepKind::LongLine)
        i += s.taken;
    ASSERT_EQ(s.kind, RxDecoder::StepKind::LongLine);
    EXPECT_EQ(i + s.taken, input.size());
    EXPECT_EQ(s.lineLength, 4u);
    EXPECT_EQ(RxLine, "cdef");
    EXPECT_EQ(RxCount, 6);  // "ab\rcde"
    EXPECT_EQ(RxPrevByte, 'e');
    decoder.EndLongLine(false);
    EXPECT_EQ(RxLine, "");
    EXPECT_EQ(RxCount, 7);
    EXPECT_EQ(RxPrevByte, 'f');
    EXPECT_EQ(RxList.Count(), 1u);
    ResetTermSettings();
    ResetRxData();
}

}  // namespace
