// Entry point of every unit test: runs the tests on the headless display, so
// that no test ever opens a real window, whatever the machine has.
#include <gtest/gtest.h>

#include "plat/testing.h"

int main(int argc, char** argv) {
    plat::testing::UseHeadlessDisplay();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    return RUN_ALL_TESTS();
}
