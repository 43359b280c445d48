// Text and binary files with Windows line ends, and whole-file replacement.
#include "common/stdio_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"

namespace {

// The write fault of the tests: bytes still let through (-1: no fault).
std::atomic<long long> g_FaultLeft {-1};
std::atomic<int> g_FaultErr {ENOSPC};

// How many of n bytes may be written; less than n when the fault cuts them.
size_t WriteAllowance(size_t n)
{
    long long left = g_FaultLeft.load();
    while (left >= 0) {
        const long long take = static_cast<long long>(n) < left ? static_cast<long long>(n) : left;
        if (g_FaultLeft.compare_exchange_weak(left, left - take))
            return static_cast<size_t>(take);
    }
    return n;
}

}  // namespace

void SetWriteFault(long long bytes, int err)
{
    g_FaultErr = err;
    g_FaultLeft = bytes < 0 ? -1 : bytes;
}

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
        errno = EISDIR;
    }
    m_Text = text;
    m_Eof = false;
    m_Failed = false;
    m_Error = 0;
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

bool StdioFile::Put(const char* p, size_t n)
{
    if (m_Failed)
        return false;
    const size_t allowed = WriteAllowance(n);
    errno = 0;
    if (allowed > 0 && std::fwrite(p, 1, allowed, m_File) != allowed) {
        m_Failed = true;
        m_Error = errno != 0 ? errno : EIO;
    } else if (allowed < n) {
        m_Failed = true;
        m_Error = g_FaultErr;
    }
    return !m_Failed;
}

bool StdioFile::WriteBytes(const void* data, size_t n)
{
    if (!m_File || m_Failed)
        return false;
    const char* p = static_cast<const char*>(data);
    if (!m_Text)
        return Put(p, n);
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '\n')
            continue;
        if (!Put(p + start, i - start) || !Put("\r\n", 2))
            return false;
        start = i + 1;
    }
    return Put(p + start, n - start);
}

bool StdioFile::WriteString(const char* text) { return WriteBytes(text, std::strlen(text)); }

bool StdioFile::Flush()
{
    if (!m_File)
        return false;
    errno = 0;
    if (!m_Failed && std::fflush(m_File) != 0) {
        m_Failed = true;
        m_Error = errno != 0 ? errno : EIO;
    }
    return !m_Failed;
}

bool StdioFile::Close()
{
    if (!m_File)
        return true;
    errno = 0;
    const bool closed = std::fclose(m_File) == 0;
    if (!closed && !m_Failed) {
        m_Failed = true;
        m_Error = errno != 0 ? errno : EIO;
    }
    m_File = nullptr;
    return !m_Failed;
}

namespace {

bool WriteAll(int fd, const char* p, size_t n)
{
    const size_t allowed = WriteAllowance(n);
    const bool cut = allowed < n;
    n = allowed;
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
    if (cut)
        errno = g_FaultErr;
    return !cut;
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

// A file the user made read-only, or one this user may not write, is not
// replaced by a rename that the directory would allow.
bool ReadOnlyFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// "<name>.~<pid>.<n>": the PID of a temporary file of name, else 0.
long TempFilePid(const std::string& entry, const std::string& name)
{
    const std::string prefix = name + ".~";
    if (entry.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const char* p = entry.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(p, &end, 10);
    if (end == p || *end != '.' || pid <= 0)
        return 0;
    const char* serial = end + 1;
    if (*serial == '\0')
        return 0;
    for (const char* q = serial; *q; ++q)
        if (*q < '0' || *q > '9')
            return 0;
    return pid;
}

}  // namespace

bool ReplaceFileContents(const std::string& pathIn, const std::string& data, int* error)
{
    int ignored = 0;
    int& err = error ? *error : ignored;
    err = 0;
    if (pathIn.empty())
        return false;
    const std::string path = ResolveTarget(pathIn);
    if (ReadOnlyFile(path))
        return false;
    static std::atomic<unsigned> serial {0};
    // The first failure's error, before a later call changes errno.
    const auto fail = [&err](int e) {
        if (err == 0)
            err = e != 0 ? e : EIO;
        return false;
    };

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + ".~" + std::to_string(::getpid()) + "." + std::to_string(serial++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);

    // The new file keeps the permissions of the one it replaces.
    struct stat old;
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);

    // A disk that fills up shows in the write, or only in fsync or close
    // (space taken when the data goes to the disk): each one counts.
    bool ok = WriteAll(fd, data.data(), data.size()) || fail(errno);
    ok = ok && (::fsync(fd) == 0 || fail(errno));
    ok = (::close(fd) == 0 || fail(errno)) && ok;
    ok = ok && (::rename(temp.c_str(), path.c_str()) == 0 || fail(errno));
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

void RemoveLeftoverTempFiles(const std::string& pathIn)
{
    if (pathIn.empty())
        return;
    const std::string path = ResolveTarget(pathIn);
    const std::string dirName = DirectoryOf(path);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(dirName.c_str());
    if (!dir)
        return;
    const long self = static_cast<long>(::getpid());
    while (const dirent* e = ::readdir(dir)) {
        const long pid = TempFilePid(e->d_name, name);
        if (pid == 0 || pid == self)
            continue;
        // A live process may be saving right now; a PID that is taken
        // again by another program keeps its file, which does no harm.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        const std::string file = dirName + "/" + e->d_name;
        struct stat st;
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(file.c_str());
    }
    ::closedir(dir);
}

std::string WriteErrorText(const char* path, int err)
{
    return "Write ERROR: " + plat::AbsolutePath(path ? path : "") + "\n" + std::strerror(err != 0 ? err : EIO);
}

bool AppendToFile(const char* path, const void* data, size_t n, bool text, std::string* failure)
{
    if (failure)
        failure->clear();
    if (!path || *path == '\0')
        return false;
    std::string converted;
    const char* p = static_cast<const char*>(data);
    if (text && std::memchr(p, '\n', n)) {
        converted.reserve(n + n / 16);
        for (size_t i = 0; i < n; ++i) {
            if (p[i] == '\n')
                converted += '\r';
            converted += p[i];
        }
        p = converted.data();
        n = converted.size();
    }
    auto tell = [&](int err) {
        if (failure)
            *failure = WriteErrorText(path, err) + "\nNothing was added; the file is as it was.";
        return false;
    };

    // O_NONBLOCK: a FIFO without a reader is refused instead of waited for.
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
    bool created = true;
    int fd = ::open(path, flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        // There already (or a symbolic link, whose target may be made).
        created = false;
        fd = ::open(path, flags | O_CREAT, 0666);
    }
    if (fd < 0) {
        // A disk too full for the file is told; other reasons are not.
        return (errno == ENOSPC || errno == EDQUOT) ? tell(errno) : false;
    }
    struct stat st;
    const bool plain = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t oldLength = plain ? st.st_size : 0;

    bool ok = WriteAll(fd, p, n);
    int err = ok ? 0 : errno;
    // What part of the record landed goes again.
    if (!ok && plain && !created)
        (void)::ftruncate(fd, oldLength);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
        if (plain && !created)
            (void)::truncate(path, oldLength);
    }
    if (ok)
        return true;
    if (created)
        ::unlink(path);
    return tell(err);
}
