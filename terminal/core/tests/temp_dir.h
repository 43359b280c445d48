// A fresh temporary directory made the settings directory for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/port_map.h"
#include "tests/support/temp_dir.h"

// Points the program's settings directory at a fresh test directory for this object's lifetime and
// restores the previous one when it is destroyed.
class TempSettingsDir {
public:
    TempSettingsDir()
    {
        // The current directory is saved before switching so that the destructor can restore it.
        m_OldDir = plat::SettingsDir();
        plat::SetSettingsDir(m_Path);
    }
    ~TempSettingsDir() { plat::SetSettingsDir(m_OldDir); }
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    void Write(const std::string& name, const std::string& text) const
    {
        // The temporary stream is flushed and closed when this statement ends, so a Read right
        // after sees the text.
        std::ofstream(File(name), std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        // The whole file is read as raw bytes; an unopened stream yields an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    lutest::TempDir m_Dir {"luterm-core"};
    // m_Path is taken from m_Dir, so m_Dir must stay declared before it.
    std::string m_Path = m_Dir.Path(), m_OldDir;
};
