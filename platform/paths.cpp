#include "platform/paths.h"

#include <climits>

#include <unistd.h>

namespace plat {

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return path;
    std::string dir = cwd;
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + path;
}

}  // namespace plat
