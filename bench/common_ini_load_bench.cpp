// The settings line list loading long files: 25 000 to 100 000 distinct lines
// and 100 000 lines of which half repeat an earlier one. Prints the load
// time and the time per line; a linear load keeps the time per line flat.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/ini_list.h"

namespace {

double LoadMs(const std::string& path, int& count)
{
    const auto t0 = std::chrono::steady_clock::now();
    CIniList list;
    list.Load(path.c_str());
    count = list.Count();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace

int main()
{
    const std::string path = (std::filesystem::temp_directory_path() / "lu_ini_load_bench.ini").string();
    struct Run {
        int lines;
        int distinct;
    };
    const Run runs[] = {{25000, 25000}, {50000, 50000}, {100000, 100000}, {100000, 50000}};
    for (const Run& r : runs) {
        {
            std::ofstream out(path, std::ios::binary);
            for (int i = 0; i < r.lines; ++i)
                out << "KEY_" << (i % r.distinct) << "=value of line " << (i % r.distinct) << "\r\n";
        }
        int count = 0;
        const double ms = LoadMs(path, count);
        std::printf("load %6d lines (%6d distinct): %8.1f ms, %6.0f ns/line, %d held%s\n", r.lines, r.distinct, ms,
                    ms * 1e6 / r.lines, count,
                    r.lines == 100000 ? (ms < 2000.0 ? "  (within the 2 s bound)" : "  (OVER the 2 s bound)") : "");
    }
    std::filesystem::remove(path);
    return 0;
}
