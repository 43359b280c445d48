#include "cwtrainer/control_file.h"

#include <cstdio>
#include <string>

#include "common/msg.h"
#include "common/stdio_file.h"
#include "cwtrainer/cw_state.h"

int32_t SentCount = 0;

namespace {

// Set by a write that failed (a full disk): the rest of the sending run
// writes nothing, so the file holds the run up to that point and no later
// piece of it behind a gap, and the box is shown once per run.
bool g_RunCutOff = false;

// Appends text to the control file whole or not at all. A file that cannot
// be opened is passed over silently.
bool Append(const std::string& text)
{
    if (g_RunCutOff)
        return false;
    std::string failure;
    if (AppendToFile(CW_CTRL_File, text, true, &failure))
        return true;
    if (!failure.empty()) {
        g_RunCutOff = true;
        MsgBox("LuCW", failure.c_str(), BOX_ERROR);
    }
    return false;
}

// The control file holds text whose last line has no line end (a run that
// was stopped in the middle of its line).
bool EndsInOpenLine()
{
    if (CW_CTRL_File[0] == 0)
        return false;
    std::FILE* f = std::fopen(CW_CTRL_File, "rb");
    if (!f)
        return false;
    int last = EOF;
    if (std::fseek(f, -1, SEEK_END) == 0)
        last = std::fgetc(f);
    std::fclose(f);
    return last != EOF && last != '\n';
}

}  // namespace

void LogSentChar(char ch)
{
    std::string text(1, ch);
    if (ch == '*')
        text = " ERROR ";
    else if (ch == '#')
        text = " End of work ";

    if (CW_Mode == CW_MODE_KEYBOARD) {
        // The character and, after the 61st of a line, its line end are one
        // record: a character that is not written is not counted.
        const bool lineFull = SentCount + 1 > SentLineMax;
        if (Append(lineFull ? text + "\n" : text))
            SentCount = lineFull ? 0 : SentCount + 1;
    } else if (CW_Mode == CW_MODE_RANDOM) {
        Append(text);
    } else {
        Append(std::string());  // the file is made, nothing written
    }
}

void LogLine(const char* text) { Append(std::string(text) + "\n"); }

void LogRunStart(const char* header)
{
    g_RunCutOff = false;
    // The header begins a line of its own, also after a run that stopped in
    // the middle of a line.
    Append(std::string(EndsInOpenLine() ? "\n" : "") + header + "\n\n\n");
}
