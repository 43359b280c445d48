// Text and binary files the way the programs read and write them: text mode
// reads CR LF as LF and ends at a Ctrl+Z byte; writes turn LF into CR LF on
// every platform, so files move between Windows and Linux stations unchanged.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class StdioFile {
public:
    enum Mode { Read, Write /* create or truncate */, Append /* create if missing */ };
    StdioFile() = default;
    ~StdioFile();
    StdioFile(const StdioFile&) = delete;
    StdioFile& operator=(const StdioFile&) = delete;

    bool Open(const char* path, Mode mode, bool text = true);
    bool IsOpen() const { return m_File != nullptr; }
    // Reads at most n - 1 characters, up to and including the next LF, into
    // buf and terminates it. false at the end of the data (nothing read).
    bool ReadString(char* buf, int n);
    // Reads one whole line, up to and including the next LF, with the same
    // rules; keeps its first keep characters in line and skips the rest.
    // false at the end of the data (nothing read).
    bool ReadLine(std::string& line, size_t keep);
    // Reads up to n bytes (text mode: CR LF as LF, Ctrl+Z ends the data);
    // returns the count, 0 at the end of the data.
    size_t ReadBytes(void* buf, size_t n);
    // Size of the open file in bytes (0 when not open or not a regular file).
    long long Length() const;
    // Writes the text; in text mode each LF goes out as CR LF.
    bool WriteString(const char* text);
    bool WriteBytes(const void* data, size_t n);  // text mode: LF as CR LF too
    // Hands what is buffered to the system (no wait for the disk), so a
    // program that ends abruptly leaves it in the file.
    bool Flush();
    bool Close();  // false if a write failed on the way

private:
    int GetChar();  // one byte by the mode's rules, EOF at the end

    FILE* m_File = nullptr;
    bool m_Text = true;
    bool m_Eof = false;
    bool m_Failed = false;
};

// Writes data to path so that a crash or a full disk never leaves a
// truncated file: a temporary file beside it is written, flushed and renamed
// over path. Returns false (path untouched) on any failure.
bool ReplaceFileContents(const std::string& path, const std::string& data);
