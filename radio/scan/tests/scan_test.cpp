#include <gtest/gtest.h>
TEST(Scan, Stub) {}
