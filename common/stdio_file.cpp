// Text and binary files with Windows line ends, and whole-file replacement.
#include "common/stdio_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

StdioFile::~StdioFile() { Close(); }

bool StdioFile::Open(const char* path, Mode mode, bool text)
{
    Close();
    const char* how = mode == Read ? "rb" : mode == Write ? "wb" : "ab";
    m_File = std::fopen(path, how);
    // A directory opens for reading on Linux; as a file it cannot be opened.
    struct stat st;
    if (m_File && ::fstat(::fileno(m_File), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(m_File);
        m_File = nullptr;
    }
    m_Text = text;
    m_Eof = false;
    m_Failed = false;
    return m_File != nullptr;
}

int StdioFile::GetChar()
{
    if (m_Eof)
        return EOF;
    int c = std::getc(m_File);
    if (c == EOF) {
        m_Eof = true;
        return EOF;
    }
    if (m_Text) {
        if (c == 0x1A) {  // Ctrl+Z ends the text
            m_Eof = true;
            return EOF;
        }
        if (c == '\r') {
            const int next = std::getc(m_File);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, m_File);
        }
    }
    return c;
}

bool StdioFile::ReadString(char* buf, int n)
{
    if (!m_File || n <= 0)
        return false;
    int count = 0;
    while (count < n - 1) {
        const int c = GetChar();
        if (c == EOF)
            break;
        buf[count++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buf[count] = '\0';
    return count > 0;
}

bool StdioFile::ReadLine(std::string& line, size_t keep)
{
    line.clear();
    if (!m_File)
        return false;
    bool any = false;
    for (int c; (c = GetChar()) != EOF;) {
        any = true;
        if (line.size() < keep)
            line += static_cast<char>(c);
        if (c == '\n')
            break;
    }
    return any;
}

size_t StdioFile::ReadBytes(void* buf, size_t n)
{
    if (!m_File)
        return 0;
    unsigned char* out = static_cast<unsigned char*>(buf);
    size_t count = 0;
    while (count < n) {
        const int c = GetChar();
        if (c == EOF)
            break;
        out[count++] = static_cast<unsigned char>(c);
    }
    return count;
}

long long StdioFile::Length() const
{
    struct stat st;
    if (!m_File || ::fstat(::fileno(m_File), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<long long>(st.st_size);
}

bool StdioFile::WriteBytes(const void* data, size_t n)
{
    if (!m_File)
        return false;
    const char* p = static_cast<const char*>(data);
    if (!m_Text) {
        if (std::fwrite(p, 1, n, m_File) != n)
            m_Failed = true;
        return !m_Failed;
    }
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '\n')
            continue;
        if (std::fwrite(p + start, 1, i - start, m_File) != i - start || std::fwrite("\r\n", 1, 2, m_File) != 2)
            m_Failed = true;
        start = i + 1;
    }
    if (std::fwrite(p + start, 1, n - start, m_File) != n - start)
        m_Failed = true;
    return !m_Failed;
}

bool StdioFile::WriteString(const char* text) { return WriteBytes(text, std::strlen(text)); }

bool StdioFile::Flush()
{
    if (!m_File)
        return false;
    if (std::fflush(m_File) != 0)
        m_Failed = true;
    return !m_Failed;
}

bool StdioFile::Close()
{
    if (!m_File)
        return true;
    const bool closed = std::fclose(m_File) == 0;
    m_File = nullptr;
    const bool ok = closed && !m_Failed;
    m_Failed = false;
    return ok;
}

namespace {

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// A link named as the target is followed, so the file it points at is replaced.
std::string ResolveTarget(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string out = real;
            std::free(real);
            return out;
        }
    }
    return path;
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool ReplaceFileContents(const std::string& pathIn, const std::string& data)
{
    if (pathIn.empty())
        return false;
    const std::string path = ResolveTarget(pathIn);
    static std::atomic<unsigned> serial {0};

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".~" + std::to_string(::getpid()) + "." + std::to_string(serial++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // The new file keeps the permissions of the one it replaces.
    struct stat old;
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);

    bool ok = WriteAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
