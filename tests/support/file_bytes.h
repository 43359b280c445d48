// Whole files as bytes, for tests: read (empty when the file is missing)
// and written (created or replaced), with no line-end translation.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}
