#include "cwtrainer/control_file.h"

#include "common/stdio_file.h"
#include "cwtrainer/cw_state.h"

int32_t SentCount = 0;

void LogSentChar(char ch)
{
    StdioFile file;
    if (!file.Open(CW_CTRL_File, StdioFile::Append, true))
        return;
    char single[2] = {ch, 0};
    const char* text = single;
    if (ch == '*')
        text = " ERROR ";
    else if (ch == '#')
        text = " End of work ";

    if (CW_Mode == 1) {
        file.WriteString(text);
        ++SentCount;
        if (SentCount > SentLineMax) {
            file.WriteString("\n");
            SentCount = 0;
        }
    } else if (CW_Mode == 2) {
        file.WriteString(text);
    }
    file.Close();
}

void LogLine(const char* text)
{
    StdioFile file;
    if (!file.Open(CW_CTRL_File, StdioFile::Append, true))
        return;
    file.WriteString(text);
    file.WriteString("\n");
    file.Close();
}
