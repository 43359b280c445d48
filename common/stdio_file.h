// Text and binary files the way the programs read and write them: text mode
// reads CR LF as LF and ends at a Ctrl+Z byte; writes turn LF into CR LF on
// every platform, so files move between Windows and Linux stations unchanged.
#pragma once

#include <cerrno>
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
    // Writes the text; in text mode each LF goes out as CR LF. After a write
    // that failed nothing more is written, so the file holds the data up to
    // the failure and no later piece behind a gap.
    bool WriteString(const char* text);
    bool WriteBytes(const void* data, size_t n);  // text mode: LF as CR LF too
    // Hands what is buffered to the system (no wait for the disk), so a
    // program that ends abruptly leaves it in the file.
    bool Flush();
    bool Close();                             // false if a write failed on the way
    bool Failed() const { return m_Failed; }  // a write failed since Open
    int Error() const { return m_Error; }     // the system's error of that failure

private:
    int GetChar();                      // one byte by the mode's rules, EOF at the end
    bool Put(const char* p, size_t n);  // n bytes as they stand

    FILE* m_File = nullptr;
    bool m_Text = true;
    bool m_Eof = false;
    bool m_Failed = false;
    int m_Error = 0;
};

// Writes data to path so that a crash or a full disk never leaves a
// truncated file: a temporary file beside it ("<path>.~<pid>.<n>") is
// written, flushed and renamed over path. Returns false (path untouched) on
// any failure, and for a path that is read-only (no write permission bit,
// or none for this user), which is kept as the user made it. error, when
// given, receives the system's error of a failure (the temporary file not
// made, a write, fsync, close or rename that failed), 0 otherwise: also for
// a read-only path and an empty one.
bool ReplaceFileContents(const std::string& path, const std::string& data, int* error = nullptr);

// Removes the temporary files that ReplaceFileContents left beside path
// when its program was killed in the middle of a save, where that program
// no longer runs.
void RemoveLeftoverTempFiles(const std::string& path);

// Appends n bytes (text: each LF as CR LF) at the end of path, created if
// missing, as one record: all of it lands, or the file is left as it was (a
// write that fails part way is cut back to the old length; a file made for
// it is removed again). True when appended. On false, failure receives the
// text of the box the user must see when a write failed or the disk is too
// full to make the file; it stays empty when the file cannot be opened (a
// missing folder, no permission, an empty name), which callers pass over.
bool AppendToFile(const char* path, const void* data, size_t n, bool text, std::string* failure);
inline bool AppendToFile(const char* path, const std::string& data, bool text, std::string* failure)
{
    return AppendToFile(path, data.data(), data.size(), text, failure);
}

// "Write ERROR: <full path>\n<the system's reason>": the first lines of the
// boxes about a failed write.
std::string WriteErrorText(const char* path, int err);

// Tests: the writes of this file's routines fail as on a full disk once
// bytes more bytes have been written (those that fit are written), with
// err as the error. A negative count ends the fault.
void SetWriteFault(long long bytes, int err = ENOSPC);
// The same for the life of the object (a failed test check included).
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(long long bytes, int err = ENOSPC) { SetWriteFault(bytes, err); }
    ~ScopedWriteFault() { SetWriteFault(-1); }
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};
