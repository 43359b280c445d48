// The window tests need the program's own application object.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "terminal/ui/luterm_app.h"
#include "ui_test_support.h"

namespace {
// The application's command line; the application reads it through these.
int qargc = 1;
char* qargv[8] = {};
std::vector<std::string> qargs;
}  // namespace

void SetCommandLine(const std::vector<std::string>& args)
{
    qargs.assign(args.begin(), args.begin() + std::min<size_t>(args.size(), 6));
    for (size_t i = 0; i < qargs.size(); ++i)
        qargv[i + 1] = qargs[i].data();
    qargv[qargs.size() + 1] = nullptr;
    qargc = static_cast<int>(qargs.size()) + 1;
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qargv[0] = argv[0];
    CLuTermApp app(qargc, qargv);
    return RUN_ALL_TESTS();
}
