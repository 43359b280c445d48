/*
 * Makes a relative file name absolute by putting the working directory in front of it.
 */
#include "platform/paths.h"

#include <climits>

#include <unistd.h>

namespace plat {

std::string WorkingDir()
{
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : std::string();
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::string dir = WorkingDir();
    if (dir.empty())
        return path;
    // The root directory "/" already ends in a slash, so no "//" is made.
    if (dir.back() != '/')
        dir += '/';
    return dir + path;
}

}  // namespace plat
