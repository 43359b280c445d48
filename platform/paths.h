// File names as the system sees them.
#pragma once

#include <string>

namespace plat {

// The working directory as the system names it (its bytes, whatever their
// encoding); empty when it cannot be found.
std::string WorkingDir();

// path as an absolute name: a relative one behind the working directory
// (no "." or ".." is resolved); unchanged when it is absolute or the working
// directory cannot be found.
std::string AbsolutePath(const std::string& path);

}  // namespace plat
